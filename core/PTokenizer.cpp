#include "core/PTokenizer.h"

#include "core/PStringUtil.h"

#include <cstring>

CPTokenizer::CPTokenizer(const std::string& source, const std::string& delim, bool useQuotes)
    : text(source), delimiter(delim), quotes(useQuotes)
{
    Trim(text);
}

namespace
{
void TrimField(std::string& field)
{
    if (field != " ")
        Trim(field);
}
} // namespace

// The common case, a one-character delimiter and no quote before it, without a
// character-by-character copy.
bool CPTokenizer::TakeFastField(std::string& out)
{
    if (delimiter.size() != 1)
        return false;
    const char* first = text.data() + position;
    const size_t left = text.size() - static_cast<size_t>(position);
    const char* end = static_cast<const char*>(std::memchr(first, delimiter[0], left));
    const size_t span = end ? static_cast<size_t>(end - first) : left;
    if (quotes && std::memchr(first, '"', span))
        return false;
    out.assign(first, span);
    position += static_cast<int32_t>(span + (end ? 1 : 0));
    return true;
}

bool CPTokenizer::NextToken(std::string& out)
{
    out.clear();
    if (text.empty() || position >= static_cast<int32_t>(text.size()))
        return false;
    if (TakeFastField(out))
    {
        TrimField(out);
        return true;
    }

    const int32_t end = static_cast<int32_t>(text.size());
    const int32_t delimiterSize = static_cast<int32_t>(delimiter.size());
    int32_t matched = 0;
    bool inQuotes = false;
    while (position < end)
    {
        const char c = text[position++];
        if (inQuotes)
        {
            if (c != '"')
                out.push_back(c);
            else if (position < end && text[position] == '"')
                out.push_back(text[position++]);
            else
                inQuotes = false;
            continue;
        }
        if (quotes && c == '"')
        {
            out.append(delimiter, 0, static_cast<size_t>(matched));
            matched = 0;
            inQuotes = true;
            continue;
        }
        if (matched < delimiterSize && c == delimiter[matched])
        {
            if (++matched == delimiterSize)
                break;
            continue;
        }
        out.append(delimiter, 0, static_cast<size_t>(matched));
        matched = 0;
        out.push_back(c);
    }
    if (matched < delimiterSize)
        out.append(delimiter, 0, static_cast<size_t>(matched));
    TrimField(out);
    return true;
}
