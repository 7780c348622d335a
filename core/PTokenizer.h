#pragma once

#include "core/PStringUtil.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__) && !defined(BRELOCK_NO_SIMD)
#include <emmintrin.h>
#define BRELOCK_TOKENIZER_SSE2 1
#endif

// Splits a text into fields at a delimiter. With quotes on, double quotes group
// characters (delimiters included) into one field and "" inside them stands for one
// double quote. Fields are trimmed, except a field that is exactly one space.
// The text is copied, so the caller's string may change or go away afterwards.
class CPTokenizer
{
  public:
    CPTokenizer(std::string_view text, std::string_view delimiter, bool quotes = true);
    CPTokenizer(const CPTokenizer& other);
    CPTokenizer& operator=(const CPTokenizer& other);
    virtual ~CPTokenizer() = default;

    // True when a field (possibly empty) was produced; false once the text is used up.
    // A field without a quote at a one-character delimiter, nearly every field read,
    // is taken here without a call.
    __attribute__((always_inline)) bool NextToken(std::string& out)
    {
        out.clear();
        if (position >= size)
            return false;
        if (singleDelimiter)
            TakeField(out);
        else
            TakeFieldAtAnyDelimiter(out);
        return true;
    }

  private:
    // Zero bytes kept past the end of the text, so a whole block can be read anywhere in it.
    static constexpr size_t kPadding = 16;

    static const char* FindEither(const char* p, const char* end, const char* patternA,
                                  const char* patternB);
    const char* FindStop(const char* p, const char* end);
    const char* FindMarked(const char* p, const char* end) const;
    void CopyMarkingStops(const char* source);
    static void AppendFromText(std::string& out, const char* first, size_t count);
    static const char* AppendQuotedRun(const char* p, const char* end, std::string& out);
    void TakeField(std::string& out);

    void SetDelimiter(std::string_view delim);
    void Store(std::string_view trimmedText);
    void TakeQuotedField(const char* first, const char* quote, std::string& out);
    void TakeStretchedQuotedField(const char* first, const char* stop, std::string& out);
    void TakeFieldAtAnyDelimiter(std::string& out);

    // Lines of text files fit here, so making a tokenizer per line allocates nothing.
    alignas(16) char local[256];
    // For a text kept in local with a one-character delimiter, one bit a byte: where it
    // holds the delimiter or the stop character. They are marked while the text is copied,
    // so finding a field never reads back the copy just written, and one field's search
    // does not wait on the last one's loads.
    uint64_t stopMarks[sizeof(local) / 64];
    // The stop marks from aheadFrom to the end of its 64-bit word. The next search
    // mostly starts right past the stop just found, and then begins from these.
    uint64_t ahead = 0;
    size_t aheadFrom = sizeof(local);
    std::string spill; // the text and its padding when they do not fit in local
    const char* text = local;
    size_t size = 0;
    size_t position = 0;
    bool quotes = true;

    // A delimiter of one character other than the quote and the zero byte (every
    // delimiter the data files use) takes the fast path; any other is kept whole.
    bool singleDelimiter = false;
    std::string delimiter;
    char delimiterChar = '\0';
    alignas(16) char delimiterPattern[16];
    alignas(16) char stopPattern[16]; // the quote, or the delimiter again when quotes are off
};

// First byte in [p, end) equal to one of the two patterns' byte, or end. The text's
// zero padding makes whole-block reads safe; neither byte is zero, so a hit inside
// the padding cannot happen.
inline const char* CPTokenizer::FindEither(const char* p, const char* end, const char* patternA,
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

// The first delimiter or stop character in [p, end), or end; p lies before end.
__attribute__((always_inline)) inline const char* CPTokenizer::FindStop(const char* p,
                                                                        const char* end)
{
    if (text != local)
        return FindEither(p, end, delimiterPattern, stopPattern);
    const size_t at = static_cast<size_t>(p - local);
    uint64_t marks = ahead;
    if (__builtin_expect(at != aheadFrom, 0))
        marks = stopMarks[at / 64] >> (at % 64);
    if (!marks)
    {
        aheadFrom = sizeof(local);
        return FindMarked(p, end);
    }
    const auto skip = static_cast<unsigned>(__builtin_ctzll(marks));
    ahead = marks >> skip >> 1;
    aheadFrom = at + skip + 1;
    return p + skip;
}

// The first marked byte in [p, end) of a text kept in local, or end; p lies before end. Only
// the words that hold the text are made, and nothing past the text is marked.
__attribute__((always_inline)) inline const char* CPTokenizer::FindMarked(const char* p,
                                                                          const char* end) const
{
    const size_t at = static_cast<size_t>(p - local);
    size_t word = at / 64;
    if (const uint64_t rest = stopMarks[word] >> (at % 64))
        return p + __builtin_ctzll(rest);
    for (++word; word * 64 < size; ++word)
    {
        if (stopMarks[word])
            return local + word * 64 + __builtin_ctzll(stopMarks[word]);
    }
    return end;
}

// Copies a field of the text into the empty out. Most fields are short: they are moved
// as one fixed-size block (the text's padding makes reading past the field safe) and cut
// to length, which spares a library copy call. Every string has room for 15 characters,
// so the block never makes out grow.
__attribute__((always_inline)) inline void CPTokenizer::AppendFromText(std::string& out,
                                                                       const char* first,
                                                                       size_t count)
{
    if (count <= 15)
    {
        out.resize_and_overwrite(15, [first, count](char* into, size_t)
        {
            std::memcpy(into, first, 15);
            return count;
        });
    }
    else
        out.append(first, count);
}

// The field up to the next delimiter, trimmed, when it holds no quote.
__attribute__((always_inline)) inline void CPTokenizer::TakeField(std::string& out)
{
    const char* first = text + position;
    const char* end = text + size;
    const char* stop = FindStop(first, end);
    if (stop != end && *stop != delimiterChar)
    {
        TakeQuotedField(first, stop, out);
        return;
    }
    position = static_cast<size_t>(stop - text) + 1;
    const char* kept = first;
    while (kept < stop && IsSpace(*kept))
        ++kept;
    const char* last = stop;
    while (last > kept && IsSpace(last[-1]))
        --last;
    if (kept != last)
        AppendFromText(out, kept, static_cast<size_t>(last - kept));
    else if (stop - first == 1 && *first == ' ')
        out.push_back(' '); // a field of exactly one space is kept
}
