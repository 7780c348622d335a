#include "core/PTokenizer.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(BRELOCK_NO_SIMD)
#include <emmintrin.h>
#define BRELOCK_TOKENIZER_SSE2 1
#endif

namespace
{
// Same set as IsSpace, kept inline here: it runs for every field of every text file.
inline bool IsBlank(char c)
{
    constexpr uint64_t kBlanks = (1ull << ' ') | (1ull << '\t') | (1ull << '\n') | (1ull << '\r');
    const unsigned char u = static_cast<unsigned char>(c);
    return u <= ' ' && ((kBlanks >> u) & 1u) != 0;
}

inline std::string_view Trimmed(const char* first, const char* last)
{
    while (first < last && IsBlank(*first))
        ++first;
    while (last > first && IsBlank(last[-1]))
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

// First byte in [p, end) equal to one of the two patterns' byte, or end. The text's
// zero padding makes whole-block reads safe; neither byte is zero, so a hit inside
// the padding cannot happen.
inline const char* FindEither(const char* p, const char* end, const char* patternA,
                              const char* patternB)
{
#ifdef BRELOCK_TOKENIZER_SSE2
    const __m128i wantA = _mm_load_si128(reinterpret_cast<const __m128i*>(patternA));
    const __m128i wantB = _mm_load_si128(reinterpret_cast<const __m128i*>(patternB));
    for (; p < end; p += 16)
    {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(block, wantA), _mm_cmpeq_epi8(block, wantB))));
        if (hits)
            return p + __builtin_ctz(hits);
    }
    return end;
#else
    while (p < end && *p != *patternA && *p != *patternB)
        ++p;
    return p;
#endif
}

// Copies a field of the text into the empty out. Most fields are short: they are
// moved as one fixed-size block (the text's padding makes reading past the field
// safe) and cut to length, which spares a library copy call per field. The block
// never makes out grow beyond what the field itself needs.
__attribute__((always_inline)) inline void AppendFromText(std::string& out, const char* first, size_t count)
{
    if (count <= 8)
    {
        out.append(first, 8); // fits every string's built-in room
        out.resize(count);
    }
    else if (count <= 16 && out.capacity() >= 16)
    {
        out.append(first, 16);
        out.resize(count);
    }
    else
        out.append(first, count);
}

alignas(16) constexpr char kQuotePattern[16] = {'"', '"', '"', '"', '"', '"', '"', '"',
                                                '"', '"', '"', '"', '"', '"', '"', '"'};

// Appends a quoted run that starts at p (just past its opening quote); "" stands for
// one quote. Answers where reading goes on: past the closing quote, or end when the
// run is never closed.
const char* AppendQuotedRun(const char* p, const char* end, std::string& out)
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
    Store(std::string_view(other.Text(), other.size));
}

CPTokenizer& CPTokenizer::operator=(const CPTokenizer& other)
{
    if (this != &other)
    {
        quotes = other.quotes;
        SetDelimiter(other.singleDelimiter ? std::string_view(&other.delimiterChar, 1)
                                           : std::string_view(other.delimiter));
        Store(std::string_view(other.Text(), other.size));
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
    char* base = local;
    if (size + kPadding > sizeof(local))
    {
        spill.assign(size + kPadding, '\0');
        base = spill.data();
    }
    else
    {
        spill.clear();
        std::memset(base + size, 0, kPadding);
    }
    if (size > 0)
        std::memcpy(base, trimmedText.data(), size);
}

bool CPTokenizer::NextToken(std::string& out)
{
    out.clear();
    if (position >= size)
        return false;
    const char* base = Text();
    if (!singleDelimiter)
    {
        TakeField(base, out);
        TrimField(out);
        return true;
    }

    // The common case: the field is found in one search and, when it holds no quote,
    // copied once, already trimmed.
    const char* first = base + position;
    const char* end = base + size;
    const char* stop = FindEither(first, end, delimiterPattern, stopPattern);
    if (stop != end && *stop != delimiterChar)
    {
        if (!TakeWholeQuotedField(base, first, stop, out))
            TakeQuotedField(base, first, stop, out);
        return true;
    }
    position = static_cast<size_t>(stop - base) + 1;
    const std::string_view field = Trimmed(first, stop);
    if (!field.empty())
        AppendFromText(out, field.data(), field.size());
    else if (stop - first == 1 && *first == ' ')
        out.push_back(' '); // a field of exactly one space is kept
    return true;
}

// The usual quoted field: only blanks before the opening quote, no doubled quote inside,
// and the delimiter or the end right after the closing quote. Its text is one stretch,
// so it is trimmed where it stands and copied once; false leaves out untouched for the
// general path.
bool CPTokenizer::TakeWholeQuotedField(const char* base, const char* first, const char* quote,
                                       std::string& out)
{
    const char* end = base + size;
    const char* close = FindEither(quote + 1, end, kQuotePattern, kQuotePattern);
    if (close == end || (close + 1 != end && close[1] != delimiterChar))
        return false;
    const char* blank = first;
    while (blank < quote && IsBlank(*blank))
        ++blank;
    if (blank != quote)
        return false;

    position = static_cast<size_t>(close + 1 - base) + 1;
    const std::string_view inside(quote + 1, static_cast<size_t>(close - quote - 1));
    // Same outcome as the general path: a field of exactly one space survives trimming,
    // whether it is the blank before an empty quote or the quoted text itself.
    if (inside.empty())
    {
        if (quote - first == 1 && *first == ' ')
            out.push_back(' ');
        return true;
    }
    const std::string_view kept =
        first == quote && inside == " " ? inside : Trimmed(inside.data(), close);
    if (!kept.empty())
        AppendFromText(out, kept.data(), kept.size());
    return true;
}

// A field holding a quote, assembled a stretch at a time; stop is its first quote.
void CPTokenizer::TakeQuotedField(const char* base, const char* first, const char* stop,
                                  std::string& out)
{
    const char* end = base + size;
    // Blanks before the first quote would be trimmed anyway: skipping them now saves
    // moving the field afterwards. Only a field of exactly one space keeps them.
    const char* const fieldStart = first;
    while (first < stop && IsBlank(*first))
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
    position = static_cast<size_t>(stop - base) + 1;
    if (out.empty() && skippedOneSpace)
        out.push_back(' ');
    else if (!skippedNone || out != " ")
        TrimInPlace(out);
}

// Any delimiter, quotes included. A partial delimiter match that breaks off is kept
// as field text.
void CPTokenizer::TakeField(const char* base, std::string& out)
{
    const size_t delimiterSize = delimiter.size();
    size_t matched = 0;
    while (position < size)
    {
        const char c = base[position++];
        if (quotes && c == '"')
        {
            out.append(delimiter, 0, matched);
            matched = 0;
            position = static_cast<size_t>(AppendQuotedRun(base + position, base + size, out) - base);
            continue;
        }
        if (matched < delimiterSize && c == delimiter[matched])
        {
            if (++matched == delimiterSize)
                return;
            continue;
        }
        out.append(delimiter, 0, matched);
        matched = 0;
        out.push_back(c);
    }
    out.append(delimiter, 0, matched);
}
