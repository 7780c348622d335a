#include "settings/SetupItems.h"

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// Steps over one line end, taking CR LF as one.
size_t SkipLineEnd(std::string_view text, size_t pos)
{
    if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n')
        return pos + 2;
    return pos + 1;
}

size_t FindItemEnd(std::string_view text, size_t pos)
{
    while (pos < text.size() && text[pos] != ',' && !IsLineEnd(text[pos]))
        ++pos;
    return pos;
}
} // namespace

std::vector<std::string> ReadSetupItems(std::string_view text)
{
    std::vector<std::string> items;
    size_t pos = 0;
    while (pos < text.size())
    {
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
        std::string item;
        if (pos < text.size() && text[pos] == '"')
        {
            size_t close = text.find('"', pos + 1);
            if (close == std::string_view::npos)
                close = text.size();
            item = text.substr(pos + 1, close - pos - 1);
            pos = FindItemEnd(text, close < text.size() ? close + 1 : close);
        }
        else
        {
            size_t end = FindItemEnd(text, pos);
            item = text.substr(pos, end - pos);
            pos = end;
        }
        items.push_back(std::move(item));
        if (pos >= text.size())
            break;
        // A comma before the end of a line starts another item of the same line, which may be
        // empty; a line end after the last item of a line starts nothing by itself.
        pos = text[pos] == ',' ? pos + 1 : SkipLineEnd(text, pos);
        if (pos >= text.size() && text[pos - 1] == ',')
            items.emplace_back();
    }
    return items;
}

bool TakeByteOrderMark(std::string_view& text)
{
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    if (text.substr(0, kMark.size()) != kMark)
        return false;
    text.remove_prefix(kMark.size());
    return true;
}
