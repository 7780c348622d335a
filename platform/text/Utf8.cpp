/*
 * Decodes one character by classifying its lead byte, folding in the continuation bytes and then
 * checking the range, so a scanning caller can always advance by the returned length.
 */
#include "platform/text/Utf8.h"

#include <cstdint>

namespace plat
{
Utf8Character ReadUtf8Character(std::string_view text, size_t at)
{
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    const size_t length = lead < 0x80           ? 1
                          : (lead >> 5) == 0x6  ? 2
                          : (lead >> 4) == 0xE  ? 3
                          : (lead >> 3) == 0x1E ? 4
                                                : 0;
    // The default result has length 1, so a bad lead byte still moves the caller on.
    if (length == 0)
        return {};
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i)
    {
        // A sequence cut short, by the end or by another lead, ends before that byte.
        if (at + i >= text.size() || (byte(at + i) & 0xC0) != 0x80)
            return {std::nullopt, i};
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    static const char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 folds to 0, below the two-byte minimum 0x80, so both bytes are rejected together.
    if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {std::nullopt, length};
    return {code, length};
}
} // namespace plat
