/*
 * Converts text between UTF-8 and UTF-16 and back, and pins down what malformed input on either
 * side turns into.
 */
#include "platform/com/WideString.h"

#include <gtest/gtest.h>

namespace
{
TEST(WideStringTest, RoundTripsEveryPlane)
{
    const std::string texts[] = {"", "http://127.0.0.1:8765/splash", "caf\xC3\xA9",
                                 "\xE2\x82\xAC 5", "\xF0\x9F\x9A\x97 car"};
    for (const std::string& text : texts)
        EXPECT_EQ(plat::Utf8FromWide(plat::WideFromUtf8(text)), text);
    // U+1F697 lies above U+FFFF and takes two units: less 0x10000 it is 0xF697, whose top bits
    // 0x3D give 0xD83D and low ten bits 0x297 give 0xDE97.
    EXPECT_EQ(plat::WideFromUtf8("\xF0\x9F\x9A\x97"), (std::u16string{0xD83D, 0xDE97}));
}

TEST(WideStringTest, MalformedInputBecomesReplacementCharacters)
{
    struct Case
    {
        std::string utf8;
        std::u16string wide;
    };
    // A bad sequence yields one U+FFFD however many bytes it has, and a good byte after it is
    // kept.
    const Case cases[] = {
        {"a\xC3", u"a\uFFFD"},   // cut short at the end
        {"\xE2\x82", u"\uFFFD"}, // cut short
        {"\xFF"
         "b",
         u"\uFFFDb"}, // no such lead byte
        {"\xC3"
         "b",
         u"\uFFFDb"},                    // missing continuation
        {"\xC0\xAF", u"\uFFFD"},         // overlong
        {"\xED\xA0\x80", u"\uFFFD"},     // a surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD"}, // beyond U+10FFFF
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::WideFromUtf8(c.utf8), c.wide);
    // A surrogate without its partner becomes the three bytes of U+FFFD.
    EXPECT_EQ(plat::Utf8FromWide(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBDx");
    EXPECT_EQ(plat::Utf8FromWide(std::u16string{0xDC00}), "\xEF\xBF\xBD");
}
} // namespace
