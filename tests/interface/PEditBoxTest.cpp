/*
 * Drives an edit box loaded from a written interface file with key codes and whole texts, and
 * checks the text it keeps, the answer of ProcessKey and the number of quads it shows. The box's
 * idea of a letter is compared with an independent one: iconv decodes the byte and the C library
 * classifies the result.
 */
#include "tests/interface/InterfaceFixture.h"

#include "Render/PRenderObject.h"
#include "interface/PEditBox.h"

#include <iconv.h>

#include <clocale>
#include <cwctype>
#include <optional>

namespace
{
using EditBoxTest = InterfaceTest;

// The glyph quads a text object shows.
int32_t QuadCount(const CPTextEntry& entry)
{
    return entry.object.As<CPGameObject>()->GetDrawable().As<CPRenderObject>()->GetVertexCount() /
           4;
}

// Whether the byte is a letter or digit of Windows-1251, by iconv's decoding and the
// character class of what it decodes to; none for a byte that the code page leaves unused.
class Windows1251
{
  public:
    Windows1251() : decoder(iconv_open("UTF-32LE", "CP1251"))
    {
        // The name is copied because the next setlocale call may overwrite the string it points
        // to.
        previousLocale = std::setlocale(LC_CTYPE, nullptr);
        unicodeClasses = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    }
    ~Windows1251()
    {
        std::setlocale(LC_CTYPE, previousLocale.c_str());
        if (decoder != reinterpret_cast<iconv_t>(-1))
            iconv_close(decoder);
    }

    bool IsReady() const { return decoder != reinterpret_cast<iconv_t>(-1) && unicodeClasses; }

    // The decoder gives exactly one 32-bit code point, without a byte order mark, so one char32_t
    // is room enough.
    std::optional<bool> IsLetterOrDigit(unsigned char byte) const
    {
        char in = char(byte);
        char32_t out = 0;
        char* from = &in;
        char* to = reinterpret_cast<char*>(&out);
        size_t inLeft = 1, outLeft = sizeof(out);
        const size_t done = iconv(decoder, &from, &inLeft, &to, &outLeft);
        // Puts the decoder back in its initial state, so a refused byte cannot affect the next
        // one.
        iconv(decoder, nullptr, nullptr, nullptr, nullptr);
        if (done == size_t(-1))
            return std::nullopt;
        return std::iswalnum(wint_t(out)) != 0;
    }

  private:
    iconv_t decoder;
    std::string previousLocale;
    bool unicodeClasses = false;
};
} // namespace

TEST_F(EditBoxTest, FieldsTakeCutAndShowTheirText)
{
    CPInterfaceWriter writer = Writer();
    writer.AddTextField("name1", 100, 200, "small", 4);
    CPInterface* screen = Load(writer.GetText());
    CPEditBox* box = screen->FindEditBox("name1");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(QuadCount(box->GetEntry()), 1) << "the caret alone";

    struct Step
    {
        // The steps build on each other: "A7 \xE0" fills the limit of 4, so "z" is refused, and a
        // backspace on an empty box still answers true.
        int32_t code;
        bool redrawn;
        const char* text;
    } steps[] = {
        {353, true, "A"}, // 353 is "a" in its low byte, typed upper-case
        {'7', true, "A7"},   {' ', true, "A7 "},      {168, false, "A7 "},     {184, false, "A7 "},
        {'!', false, "A7 "}, {0xE0, true, "A7 \xE0"}, {'z', false, "A7 \xE0"}, // full
        {8, true, "A7 "},    {8, true, "A7"},         {8, true, "A"},          {8, true, ""},
        {8, true, ""},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.code);
        EXPECT_EQ(box->ProcessKey(step.code), step.redrawn);
        EXPECT_EQ(box->GetText(), step.text);
        // One quad per character and one for the caret.
        EXPECT_EQ(QuadCount(box->GetEntry()), int32_t(box->GetText().size() + 1));
    }

    // A text that is set is cut to the limit but keeps its case, unlike typed letters.
    box->SetText("Bobby");
    EXPECT_EQ(box->GetText(), "Bobb");
    box->SetText("Al");
    EXPECT_EQ(box->GetText(), "Al");
    EXPECT_EQ(QuadCount(box->GetEntry()), 3);
}

// The limit is kept as written, -3, yet acts like zero for set and typed text alike.
TEST_F(EditBoxTest, ANegativeLimitHoldsNothing)
{
    CPInterfaceWriter writer = Writer();
    writer.AddTextField("f", 0, 0, "small", -3);
    CPEditBox* box = Load(writer.GetText())->FindEditBox("f");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetLimit(), -3);
    box->SetText("abc");
    EXPECT_EQ(box->GetText(), "");
    EXPECT_FALSE(box->ProcessKey('a'));
}

TEST_F(EditBoxTest, LettersAndDigitsAreThoseOfTheWindows1251CodePage)
{
    CPInterfaceWriter writer = Writer();
    writer.AddTextField("f", 0, 0, "small", 1);
    CPEditBox* box = Load(writer.GetText())->FindEditBox("f");
    ASSERT_NE(box, nullptr);
    const Windows1251 codePage;
    ASSERT_TRUE(codePage.IsReady());
    for (int code = 0; code < 256; ++code)
    {
        SCOPED_TRACE(code);
        const auto byte = static_cast<unsigned char>(code);
        // With a limit of 1, a character left from the previous code would make the box refuse
        // this one.
        box->SetText("");
        box->ProcessKey(code);
        const bool ignored = byte == 168 || byte == 184; // Ё and ё
        const bool typed =
            byte == ' ' || (!ignored && codePage.IsLetterOrDigit(byte).value_or(false));
        // Only ASCII letters are raised: "a" (97) becomes "A" (65), while Cyrillic 0xE0 stays as
        // typed.
        const unsigned char upper = byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte;
        EXPECT_EQ(box->GetText(), typed ? std::string(1, char(upper)) : std::string());
    }
}
