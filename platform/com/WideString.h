#pragma once

#include <string>

namespace plat
{
// Conversions between the program's UTF-8 text and the wide strings of COM-style
// calls. Malformed input becomes U+FFFD rather than being dropped or overread.
std::u16string WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::u16string& text);
} // namespace plat
