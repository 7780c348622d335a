/*
 * Checks the string helpers for trimming, character classes, ASCII case and file names that must
 * stay inside the game folder.
 */
#include "core/PStringUtil.h"

#include <gtest/gtest.h>

#include <string>

TEST(PStringUtilTest, TrimsOnlyTheFourBlanks)
{
    const std::pair<std::string, std::string> cases[] = {
        {" \t\r\n", ""},
        {"abc", "abc"},
        {"\t a b \n", "a b"},
        {"\va\f", "\va\f"},
    };
    for (const auto& [text, expected] : cases)
    {
        std::string trimmed = text;
        Trim(trimmed);
        EXPECT_EQ(trimmed, expected);
    }
}

TEST(PStringUtilTest, ClassifiesCharactersNotNumbers)
{
    // Only the kinds of characters are looked at, not their order or number, so an empty text
    // passes and a pass does not mean the text converts to a value.
    EXPECT_TRUE(IsNumber(""));
    EXPECT_TRUE(IsNumber("-"));
    EXPECT_TRUE(IsNumber("1-.2."));
    EXPECT_FALSE(IsNumber("1e5"));
    EXPECT_FALSE(IsNumber(" 1"));
    EXPECT_TRUE(IsInteger("-12"));
    EXPECT_FALSE(IsInteger("1.5"));
}

TEST(PStringUtilTest, ChangesCaseOfAsciiLettersOnly)
{
    // The hex escape ends at R, which is no hex digit, so the text holds the single byte C4,
    // outside ASCII.
    std::string text = "Data\\Car_01.\xC4RDF";
    ToLower(text);
    EXPECT_EQ(text, "data\\car_01.\xC4rdf");
    ToUpper(text);
    EXPECT_EQ(text, "DATA\\CAR_01.\xC4RDF");
}

TEST(PStringUtilTest, GameFileNamesStayBelowTheGameFolder)
{
    // Both slashes separate steps, and a ".." step is refused even where the path would end
    // inside: "Data/Saves/.." leads to Data, yet the answer is false.
    const std::pair<std::string, bool> cases[] = {
        {"save0.sav", true},
        {"Data\\Meshes\\car.rdf", true},
        {"Data/./Music/a b.ogg", true},
        {"a..b", true}, // a name, not a step up
        {"...", true},
        {"", false},
        {"..", false},
        {"../x", false},
        {"Data\\..\\..\\x", false},
        {"Data/Saves/..", false},
        {"/etc/passwd", false},
        {"\\\\server\\share", false},
        {"C:\\boot.ini", false},
        {"C:boot.ini", false},
        {"http://example.org/", false},
        {std::string("save0.sav\0.png", 14), false}, // the file system would open save0.sav
        {std::string(1, '\0'), false},
    };
    for (const auto& [name, inside] : cases)
        EXPECT_EQ(IsGameFileName(name), inside) << '"' << name << '"';
}
