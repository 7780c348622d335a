#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace plat
{
// One character of UTF-8 text: its code point, or none when the bytes there form no valid
// sequence (a stray continuation or lead byte, a sequence cut short by the end or by another
// lead, an overlong form, a surrogate, a code point beyond U+10FFFF); and the bytes it takes,
// at least one and never past the text's end.
struct Utf8Character
{
    std::optional<char32_t> code;
    size_t length = 1;
};

// The character that starts at byte `at`, which lies inside the text.
Utf8Character ReadUtf8Character(std::string_view text, size_t at);
} // namespace plat
