#include "interface/PEditBox.h"

#include "interface/PFontManager.h"

#include <algorithm>
#include <array>

namespace
{
constexpr unsigned char kBackspace = 8;
constexpr unsigned char kSpace = 32;
// The two letters the keyboard layouts send that no font of the game has.
constexpr unsigned char kIgnoredLetterUpper = 168;
constexpr unsigned char kIgnoredLetterLower = 184;

// The letters and digits of the keyboard's code page, Windows-1251: ASCII's, the Cyrillic
// alphabet from 192 up, and the letters of the other Cyrillic languages and the micro sign
// spread over 128 to 191.
constexpr std::array<bool, 256> kLetterOrDigit = []
{
    std::array<bool, 256> table{};
    constexpr struct
    {
        uint8_t first, last;
    } kRanges[] = {
        {'0', '9'},   {'A', 'Z'},   {'a', 'z'},   {0x80, 0x81}, {0x83, 0x83}, {0x8A, 0x8A},
        {0x8C, 0x90}, {0x9A, 0x9A}, {0x9C, 0x9F}, {0xA1, 0xA3}, {0xA5, 0xA5}, {0xA8, 0xA8},
        {0xAA, 0xAA}, {0xAF, 0xAF}, {0xB2, 0xB5}, {0xB8, 0xB8}, {0xBA, 0xBA}, {0xBC, 0xFF},
    };
    for (const auto& range : kRanges)
        for (int c = range.first; c <= range.last; ++c)
            table[size_t(c)] = true;
    return table;
}();
} // namespace

CPEditBox::CPEditBox(const CPTextEntry& entry, int32_t limit) : entry(entry), limit(limit)
{
    Redraw();
}

CPEditBox::CPEditBox(const CPTextEntry& entry, int32_t limit, const std::string& initialText)
    : entry(entry), text(initialText), limit(limit)
{
    Redraw();
}

bool CPEditBox::HasRoom() const
{
    return int64_t(text.size()) < int64_t(limit);
}

void CPEditBox::SetText(std::string_view newText)
{
    // A negative limit from the file holds nothing.
    const size_t room = size_t(std::max(limit, 0));
    text.assign(newText.substr(0, std::min(room, newText.size())));
    Redraw();
}

bool CPEditBox::ProcessKey(int32_t code)
{
    const auto c = static_cast<unsigned char>(code & 0xFF);
    if (c == kIgnoredLetterUpper || c == kIgnoredLetterLower)
        return false;
    if (kLetterOrDigit[c] && HasRoom())
        text.push_back(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : char(c));
    else if (c == kSpace && HasRoom())
        text.push_back(' ');
    else if (c == kBackspace)
    {
        if (!text.empty())
            text.pop_back();
    }
    else
        return false;
    Redraw();
    return true;
}

void CPEditBox::Redraw()
{
    if (CPFontManager* fonts = GetFontManager())
        fonts->BuildText(entry.object, entry.x, entry.y, entry.font, text + kCaret);
}
