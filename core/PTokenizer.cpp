#include "core/PTokenizer.h"

#include <cstring>

namespace
{
inline std::string_view Trimmed(const char* first, const char* last)
{
    while (first < last && IsSpace(*first))
        ++first;
    while (last > first && IsSpace(last[-1]))
        --last;
    return std::string_view(first, static_cast<size_t>(last - first));
}

void TrimInPlace(std::string& field)
{
    const std::string_view kept = Trimmed(field.data(), field.data() + field.size());
    if (kept.size() == field.size())
        return;
    const size_t lead = static_cast<size_t>(kept.data() - field.data());
    field.resize(lead + kept.size());
    if (lead > 0)
        field.erase(0, lead);
}

void TrimField(std::string& field)
{
    if (field != " ")
        TrimInPlace(field);
}

alignas(16) constexpr char kQuotePattern[16] = {'"', '"', '"', '"', '"', '"', '"', '"',
                                                '"', '"', '"', '"', '"', '"', '"', '"'};
} // namespace

CPTokenizer::CPTokenizer(std::string_view source, std::string_view delim, bool useQuotes)
    : quotes(useQuotes)
{
    SetDelimiter(delim);
    Store(Trimmed(source.data(), source.data() + source.size()));
}

CPTokenizer::CPTokenizer(const CPTokenizer& other)
    : position(other.position), quotes(other.quotes)
{
    SetDelimiter(other.singleDelimiter ? std::string_view(&other.delimiterChar, 1)
                                       : std::string_view(other.delimiter));
    Store(std::string_view(other.text, other.size));
}

CPTokenizer& CPTokenizer::operator=(const CPTokenizer& other)
{
    if (this != &other)
    {
        quotes = other.quotes;
        SetDelimiter(other.singleDelimiter ? std::string_view(&other.delimiterChar, 1)
                                           : std::string_view(other.delimiter));
        Store(std::string_view(other.text, other.size));
        position = other.position;
    }
    return *this;
}

inline void CPTokenizer::SetDelimiter(std::string_view delim)
{
    singleDelimiter = delim.size() == 1 && delim[0] != '\0' && !(quotes && delim[0] == '"');
    delimiterChar = delim.empty() ? '\0' : delim[0];
    if (singleDelimiter)
        delimiter.clear();
    else
        delimiter.assign(delim.data(), delim.size());
    std::memset(delimiterPattern, delimiterChar, sizeof(delimiterPattern));
    std::memset(stopPattern, quotes ? '"' : delimiterChar, sizeof(stopPattern));
}

inline void CPTokenizer::Store(std::string_view trimmedText)
{
    size = trimmedText.size();
    if (size + kPadding > sizeof(local))
    {
        spill.assign(size + kPadding, '\0');
        std::memcpy(spill.data(), trimmedText.data(), size);
        text = spill.data();
        return;
    }
    spill.clear();
    text = local;
    if (singleDelimiter)
    {
        CopyMarkingStops(trimmedText.data());
        return;
    }
    std::memset(local + size, 0, kPadding);
    if (size > 0)
        std::memcpy(local, trimmedText.data(), size);
}

// Copies the text into local and marks its stops from the source's bytes, a 64-bit word of
// marks at a time: reading them back from the copy just written would wait on its stores.
void CPTokenizer::CopyMarkingStops(const char* source)
{
    aheadFrom = sizeof(local);
    const size_t count = size;
#ifdef BRELOCK_TOKENIZER_SSE2
    if (count >= 16)
    {
        const __m128i delimiters =
            _mm_load_si128(reinterpret_cast<const __m128i*>(delimiterPattern));
        const __m128i stops = _mm_load_si128(reinterpret_cast<const __m128i*>(stopPattern));
        const auto marksOf = [&](__m128i block)
        {
            return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(block, delimiters), _mm_cmpeq_epi8(block, stops)))));
        };
        uint64_t word = 0;
        size_t at = 0;
        for (; at + 16 <= count; at += 16)
        {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + at));
            _mm_store_si128(reinterpret_cast<__m128i*>(local + at), block);
            word |= marksOf(block) << (at % 64);
            if (at % 64 == 48)
            {
                stopMarks[at / 64] = word;
                word = 0;
            }
        }
        if (const size_t rest = count - at)
        {
            // The text's last 16 bytes, partly copied already; only the rest's marks are new.
            const __m128i block =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + count - 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(local + count - 16), block);
            word |= (marksOf(block) >> (16 - rest)) << (at % 64);
        }
        if (at % 64 != 0 || count % 16 != 0)
            stopMarks[at / 64] = word;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(local + count), _mm_setzero_si128());
        return;
    }
#endif
    std::memset(local + count, 0, kPadding);
    uint64_t word = 0;
    for (size_t at = 0; at < count; ++at)
    {
        const char c = source[at];
        local[at] = c;
        word |= uint64_t{c == delimiterChar || c == stopPattern[0]} << (at % 64);
        if (at % 64 == 63)
        {
            stopMarks[at / 64] = word;
            word = 0;
        }
    }
    if (count % 64 != 0)
        stopMarks[count / 64] = word;
}

// A field holding a quote; quote is the first. The usual form, only blanks before the
// opening quote, no doubled quote inside and the delimiter or the end right after the
// closing quote, is one stretch of the text: it is trimmed where it stands and copied
// once. Any other form is assembled a stretch at a time.
void CPTokenizer::TakeQuotedField(const char* first, const char* quote, std::string& out)
{
    const char* end = text + size;
    const char* close = FindEither(quote + 1, end, kQuotePattern, kQuotePattern);
    if (close == end || (close + 1 != end && close[1] != delimiterChar))
    {
        TakeStretchedQuotedField(first, quote, out);
        return;
    }
    const char* blank = first;
    while (blank < quote && IsSpace(*blank))
        ++blank;
    if (blank != quote)
    {
        TakeStretchedQuotedField(first, quote, out);
        return;
    }

    position = static_cast<size_t>(close + 1 - text) + 1;
    const std::string_view inside(quote + 1, static_cast<size_t>(close - quote - 1));
    // Same outcome as the general path: a field of exactly one space survives trimming,
    // whether it is the blank before an empty quote or the quoted text itself.
    if (inside.empty())
    {
        if (quote - first == 1 && *first == ' ')
            out.push_back(' ');
        return;
    }
    const std::string_view kept =
        first == quote && inside == " " ? inside : Trimmed(inside.data(), close);
    if (!kept.empty())
        AppendFromText(out, kept.data(), kept.size());
}

// A quoted field in any other form; stop is its first quote.
void CPTokenizer::TakeStretchedQuotedField(const char* first, const char* stop, std::string& out)
{
    const char* end = text + size;
    // Blanks before the first quote would be trimmed anyway: skipping them now saves
    // moving the field afterwards. Only a field of exactly one space keeps them.
    const char* const fieldStart = first;
    while (first < stop && IsSpace(*first))
        ++first;
    const bool skippedOneSpace = first - fieldStart == 1 && *fieldStart == ' ';
    const bool skippedNone = first == fieldStart;
    for (;;)
    {
        if (stop != first)
            out.append(first, static_cast<size_t>(stop - first));
        if (stop == end || *stop == delimiterChar)
            break;
        first = AppendQuotedRun(stop + 1, end, out);
        // A closing quote is mostly followed by the delimiter or the end.
        stop = first == end || *first == delimiterChar
                   ? first
                   : FindEither(first, end, delimiterPattern, stopPattern);
    }
    position = static_cast<size_t>(stop - text) + 1;
    if (out.empty() && skippedOneSpace)
        out.push_back(' ');
    else if (!skippedNone || out != " ")
        TrimInPlace(out);
}

// Appends a quoted run that starts at p (just past its opening quote); "" stands for
// one quote. Answers where reading goes on: past the closing quote, or end when the
// run is never closed.
const char* CPTokenizer::AppendQuotedRun(const char* p, const char* end, std::string& out)
{
    for (;;)
    {
        const char* quote = FindEither(p, end, kQuotePattern, kQuotePattern);
        if (quote != p)
            out.append(p, static_cast<size_t>(quote - p));
        if (quote == end)
            return end;
        if (quote + 1 == end || quote[1] != '"')
            return quote + 1;
        out.push_back('"');
        p = quote + 2;
    }
}

// Any delimiter, quotes included. A partial delimiter match that breaks off is kept
// as field text.
void CPTokenizer::TakeFieldAtAnyDelimiter(std::string& out)
{
    const size_t delimiterSize = delimiter.size();
    size_t matched = 0;
    while (position < size)
    {
        const char c = text[position++];
        if (quotes && c == '"')
        {
            out.append(delimiter, 0, matched);
            matched = 0;
            position = static_cast<size_t>(AppendQuotedRun(text + position, text + size, out) - text);
            continue;
        }
        if (matched < delimiterSize && c == delimiter[matched])
        {
            if (++matched == delimiterSize)
                break;
            continue;
        }
        out.append(delimiter, 0, matched);
        matched = 0;
        out.push_back(c);
    }
    if (matched < delimiterSize)
        out.append(delimiter, 0, matched);
    TrimField(out);
}
