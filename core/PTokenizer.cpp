#include "core/PTokenizer.h"

#include "core/PStringUtil.h"

#include <cstring>
#include <string_view>

namespace
{
// Same set as IsSpace, kept inline here: it runs for every field of every text file.
inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view Trimmed(const char* first, const char* last)
{
    while (first < last && IsBlank(*first))
        ++first;
    while (last > first && IsBlank(last[-1]))
        --last;
    return std::string_view(first, static_cast<size_t>(last - first));
}

void TrimField(std::string& field)
{
    if (field != " ")
        Trim(field);
}
} // namespace

CPTokenizer::CPTokenizer(const std::string& source, const std::string& delim, bool useQuotes)
    : text(Trimmed(source.data(), source.data() + source.size())), delimiter(delim),
      quotes(useQuotes)
{
    FindFirstQuote();
}

void CPTokenizer::FindFirstQuote()
{
    const size_t from = static_cast<size_t>(position);
    const size_t at = quotes ? text.find('"', from) : std::string::npos;
    firstQuote =
        at == std::string::npos ? static_cast<int32_t>(text.size()) : static_cast<int32_t>(at);
}

bool CPTokenizer::NextToken(std::string& out)
{
    out.clear();
    if (position >= static_cast<int32_t>(text.size()))
        return false;
    if (!TakePlainField(out))
    {
        TakeField(out);
        TrimField(out);
        FindFirstQuote();
    }
    return true;
}

// The common case: a one-character delimiter and no quote before it. The field is
// copied once, already trimmed.
bool CPTokenizer::TakePlainField(std::string& out)
{
    if (delimiter.size() != 1)
        return false;
    const char d = delimiter[0];
    const char* first = text.data() + position;
    const char* end = text.data() + text.size();
    // Fields are short: a plain loop beats a library search call here.
    const char* p = first;
    while (p < end && *p != d)
        ++p;
    if (quotes && firstQuote < p - text.data())
        return false;
    if (p - first == 1 && *first == ' ')
        out.push_back(' ');
    else
        out.append(Trimmed(first, p)); // out is empty: append skips assign's overlap checks
    position = static_cast<int32_t>(p - text.data()) + (p < end ? 1 : 0);
    return true;
}

// Inside quotes everything up to the closing quote is kept; "" stands for one quote.
void CPTokenizer::TakeQuotedRun(std::string& out)
{
    const int32_t end = static_cast<int32_t>(text.size());
    while (position < end)
    {
        const char* from = text.data() + position;
        const void* quote = std::memchr(from, '"', static_cast<size_t>(end - position));
        if (!quote)
        {
            out.append(from, static_cast<size_t>(end - position));
            position = end;
            return;
        }
        const int32_t at = static_cast<int32_t>(static_cast<const char*>(quote) - text.data());
        out.append(from, static_cast<size_t>(at - position));
        position = at + 1;
        if (position >= end || text[position] != '"')
            return;
        out.push_back('"');
        ++position;
    }
}

// Any delimiter length, quotes included. A partial delimiter match that breaks off is
// kept as field text.
void CPTokenizer::TakeField(std::string& out)
{
    const int32_t end = static_cast<int32_t>(text.size());
    const int32_t delimiterSize = static_cast<int32_t>(delimiter.size());
    int32_t matched = 0;
    while (position < end)
    {
        const char c = text[position++];
        if (quotes && c == '"')
        {
            out.append(delimiter, 0, static_cast<size_t>(matched));
            matched = 0;
            TakeQuotedRun(out);
            continue;
        }
        if (matched < delimiterSize && c == delimiter[matched])
        {
            if (++matched == delimiterSize)
                return;
            continue;
        }
        out.append(delimiter, 0, static_cast<size_t>(matched));
        matched = 0;
        out.push_back(c);
    }
    out.append(delimiter, 0, static_cast<size_t>(matched));
}
