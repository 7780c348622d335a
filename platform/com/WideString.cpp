/*
 * Converts text between UTF-8 and UTF-16 one whole code point at a time. Going wide,
 * ReadUtf8Character decodes and the loop splits large codes into surrogate pairs; going back, the
 * loop joins the pairs and AppendUtf8 encodes them. No state is kept between calls, and empty text
 * gives empty text.
 */
#include "platform/com/WideString.h"

#include "platform/text/Utf8.h"

namespace plat
{
namespace
{
constexpr char32_t kReplacement = 0xFFFD;

// Checks nothing itself: the caller must pass no surrogate and nothing above 0x10FFFF. U+20AC
// takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80)
        out.push_back(static_cast<char>(code));
    else if (code < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    else if (code < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}
} // namespace

std::u16string WideFromUtf8(const std::string& text)
{
    std::u16string out;
    size_t at = 0;
    while (at < text.size())
    {
        const Utf8Character character = ReadUtf8Character(text, at);
        at += character.length;
        char32_t code = character.code.value_or(kReplacement);
        if (code >= 0x10000)
        {
            // The 20 bits left after the subtraction are split in two halves: U+1F600 leaves
            // 0xF600, giving D83D and DE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 | (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 | (code & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(code));
    }
    return out;
}

std::string Utf8FromWide(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        char32_t unit = text[i];
        // The length test comes before the look at the next unit, so a high surrogate ending the
        // text falls through to the replacement.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
        {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        else if (unit >= 0xD800 && unit <= 0xDFFF)
            unit = kReplacement;
        AppendUtf8(out, unit);
    }
    return out;
}
} // namespace plat
