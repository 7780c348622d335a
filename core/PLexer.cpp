#include "core/PLexer.h"

#include "core/PStringUtil.h"

#include <cstring>

#if defined(__SSE2__) && !defined(BRELOCK_NO_SIMD)
#include <emmintrin.h>
#define BRELOCK_LEXER_SSE2 1
#endif

namespace
{
// First line feed or zero byte in [p, end), or end. Every comment marker holds a
// slash, so the same pass notes whether one occurs before the line's end: most lines
// then need no comment search at all.
const char* FindRawLineEnd(const char* p, const char* end, bool& hasSlash)
{
#ifdef BRELOCK_LEXER_SSE2
    const __m128i feed = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    const __m128i slash = _mm_set1_epi8('/');
    const auto stopsIn = [&](__m128i block)
    {
        return static_cast<uint32_t>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(block, feed), _mm_cmpeq_epi8(block, zero))));
    };
    const auto slashesIn = [&](__m128i block)
    { return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, slash))); };
    // Whole 32-byte steps only: the buffer is not ours, so nothing past its end is read.
    // Most lines end within their second step, so the loop's exit is well predicted.
    while (end - p >= 32)
    {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        const uint32_t stops = stopsIn(low) | stopsIn(high) << 16;
        const uint32_t slashes = slashesIn(low) | slashesIn(high) << 16;
        if (stops)
        {
            const unsigned at = static_cast<unsigned>(__builtin_ctz(stops));
            hasSlash = hasSlash || (slashes & ((uint32_t{1} << at) - 1u)) != 0;
            return p + at;
        }
        hasSlash = hasSlash || slashes != 0;
        p += 32;
    }
#endif
    for (; p < end; ++p)
    {
        if (*p == '\n' || *p == '\0')
            return p;
        hasSlash = hasSlash || *p == '/';
    }
    return end;
}
} // namespace

CPLexer::CPLexer(const char* text, int32_t textSize)
    : data(text), size(text && textSize > 0 ? textSize : 0)
{
}

// Applies the comment rules to a raw line holding a slash; true when the line survives them.
bool CPLexer::KeepRawLine(std::string_view raw)
{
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
    line = {};
    const char* end = data + size;
    while (position < size)
    {
        const char* first = data + position;
        bool hasSlash = false;
        const char* last = FindRawLineEnd(first, end, hasSlash);
        // The line feed or zero byte that ends a raw line is consumed, not kept.
        if (last < end)
        {
            lineCount += *last == '\n' ? 1 : 0;
            position = static_cast<int32_t>(last - data) + 1;
        }
        else
            position = size;

        // Without a slash the line holds no comment marker: only an open block drops it.
        const bool keep = hasSlash
                              ? KeepRawLine(std::string_view(first, static_cast<size_t>(last - first)))
                              : !inCommentBlock;
        if (!keep)
            continue;
        while (first < last && IsSpace(*first))
            ++first;
        while (last > first && IsSpace(last[-1]))
            --last;
        if (first != last)
        {
            line = std::string_view(first, static_cast<size_t>(last - first));
            break;
        }
    }

    const bool section = line.size() >= 2 && line.front() == '[' && line.back() == ']';
    if (section)
        line = line.substr(1, line.size() - 2);
    valueLine = section ? 0 : 1;
    return !line.empty();
}

bool CPLexer::ReadLine(std::string& out)
{
    const bool produced = NextLine();
    // The size is taken from the line, not from the call's argument: GCC 12's library hands
    // the operation the grown capacity there, not the size asked for.
    out.resize_and_overwrite(line.size(), [this](char* into, size_t)
    {
        if (!line.empty())
            std::memcpy(into, line.data(), line.size());
        return line.size();
    });
    return produced;
}
