#include "core/PLexer.h"

#include <cstring>
#include <string_view>

namespace
{
// Same set as IsSpace, kept inline here: it runs for every line of every text file.
inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
} // namespace

CPLexer::CPLexer(const char* text, int32_t textSize)
    : data(text), size(text && textSize > 0 ? textSize : 0)
{
}

// A raw line ends at a line feed or a zero byte, both consumed and not kept.
void CPLexer::TakeRawLine(const char*& first, const char*& last)
{
    first = data + position;
    const size_t left = static_cast<size_t>(size - position);
    const char* feed = static_cast<const char*>(std::memchr(first, '\n', left));
    const size_t span = feed ? static_cast<size_t>(feed - first) : left;
    const char* zero = static_cast<const char*>(std::memchr(first, '\0', span));
    last = zero ? zero : first + span;
    if (!zero && feed)
        ++lineCount;
    position += static_cast<int32_t>(last - first) + (last < data + size ? 1 : 0);
}

// Applies the comment rules to a raw line; true when the line survives them.
bool CPLexer::KeepRawLine(const char* first, const char* last)
{
    const size_t length = static_cast<size_t>(last - first);
    // Every marker holds a slash, so most lines are settled by one scan.
    if (!std::memchr(first, '/', length))
        return !inCommentBlock;
    const std::string_view raw(first, length);
    if (raw.find("//") != std::string_view::npos)
        return false;
    if (raw.find("/*") != std::string_view::npos)
        inCommentBlock = true;
    if (raw.find("*/") != std::string_view::npos)
    {
        inCommentBlock = false;
        return false;
    }
    return !inCommentBlock;
}

bool CPLexer::NextLine()
{
    line.clear();
    while (position < size)
    {
        const char* first = nullptr;
        const char* last = nullptr;
        TakeRawLine(first, last);
        if (!KeepRawLine(first, last))
            continue;
        while (first < last && IsBlank(*first))
            ++first;
        while (last > first && IsBlank(last[-1]))
            --last;
        if (first != last)
        {
            line.append(first, last);
            break;
        }
    }

    const bool section = line.size() >= 2 && line.front() == '[' && line.back() == ']';
    if (section)
    {
        line.pop_back();
        line.erase(0, 1);
    }
    valueLine = section ? 0 : 1;
    return !line.empty();
}

bool CPLexer::ReadLine(std::string& out)
{
    const bool produced = NextLine();
    out = line;
    return produced;
}
