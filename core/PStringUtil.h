#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Tab, line feed, carriage return or space. Inline: the text readers ask it for every
// field of every line.
inline bool IsSpace(char c)
{
    constexpr uint64_t kSpaces = (1ull << ' ') | (1ull << '\t') | (1ull << '\n') | (1ull << '\r');
    const unsigned char u = static_cast<unsigned char>(c);
    return u <= ' ' && ((kSpaces >> u) & 1u) != 0;
}

void Trim(std::string& text);
bool IsNumber(const std::string& text);
bool IsInteger(const std::string& text);
void ToLower(std::string& text);
void ToUpper(std::string& text);
// The value with `decimals` digits after the point ("%.2f" for 2), the same in every locale.
std::string FormatFixed(double value, int decimals);
// Whether a file name that came from outside (a script) stays inside the game folder, or the
// game folder it is put under: a relative path that never climbs with a ".." step. A rooted
// name, one with a drive or scheme (':') and an empty one are refused, and so is one holding a
// NUL byte, which the file system would cut short there and so open another file.
bool IsGameFileName(std::string_view name);
