#include "interface/PEditBox.h"

#include "interface/PFontManager.h"

#include <algorithm>

namespace
{
constexpr unsigned char kBackspace = 8;
constexpr unsigned char kSpace = 32;
// The two letters the keyboard layouts send that no font of the game has.
constexpr unsigned char kIgnoredLetterUpper = 168;
constexpr unsigned char kIgnoredLetterLower = 184;

// Letters and digits of the game's single-byte code page: ASCII, and the national letters
// from 192 up that its fonts carry.
bool IsLetterOrDigit(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192;
}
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
    if (IsLetterOrDigit(c) && HasRoom())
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
