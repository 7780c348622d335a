/*
 * Trims, tests, converts and formats text without consulting the locale; only ASCII letters change
 * case.
 */
#include "core/PStringUtil.h"

#include "platform/fs/Path.h"

#include <algorithm>
#include <charconv>

void Trim(std::string& text)
{
    auto first = std::find_if_not(text.begin(), text.end(), IsSpace);
    text.erase(text.begin(), first);
    // Searched only after the first erase, which invalidates iterators into the text.
    auto last = std::find_if_not(text.rbegin(), text.rend(), IsSpace).base();
    text.erase(last, text.end());
}

bool IsNumber(const std::string& text)
{
    // Looks at the characters, not their order: "1-2" passes, and so does an empty text.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == '-' || c == '.' || (c >= '0' && c <= '9'); });
}

bool IsInteger(const std::string& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
}

void ToLower(std::string& text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

void ToUpper(std::string& text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

std::string FormatFixed(double value, int decimals)
{
    // The largest double has 309 digits before the point, so sign and point leave it 89 decimals;
    // a result that does not fit comes back empty.
    char text[400];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(text, end) : std::string();
}

bool IsGameFileName(std::string_view name)
{
    return plat::IsGameFileName(name);
}
