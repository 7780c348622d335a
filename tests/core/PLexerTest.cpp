#include "core/PLexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Line
{
    std::string text;
    int32_t valueLine;
    bool operator==(const Line&) const = default;
};

std::vector<Line> ReadAll(const std::string& text)
{
    CPLexer lexer(text.data(), static_cast<int32_t>(text.size()));
    std::vector<Line> lines;
    std::string line;
    while (lexer.ReadLine(line))
        lines.push_back({line, lexer.IsValueLine()});
    return lines;
}

struct LexerCase
{
    const char* name;
    std::string text;
    std::vector<Line> expected;
};
} // namespace

TEST(PLexerTest, ProducesMeaningfulLines)
{
    const std::vector<LexerCase> cases = {
        {"last line without feed", "a\n  b  ", {{"a", 1}, {"b", 1}}},
        {"blank and comment only", " \n\t\n\n// note\n\r\n", {}},
        {"text before slashes dropped", "key = 1 // note\nnext", {{"next", 1}}},
        {"block with its opening and closing lines",
         "a\nb /* open\ninside\nclose */ c\nd",
         {{"a", 1}, {"d", 1}}},
        {"block on one line opens nothing", "a /* x */ b\nc", {{"c", 1}}},
        {"slashes first so no block opens", "x // /* \ny", {{"y", 1}}},
        {"crlf endings", "one\r\ntwo\r\n", {{"one", 1}, {"two", 1}}},
        {"zero byte ends a line", std::string("a\0b\nc", 5), {{"a", 1}, {"b", 1}, {"c", 1}}},
        {"section keeps inner blanks",
         "[ Sec One ]\nvalue\n[x]",
         {{" Sec One ", 0}, {"value", 1}, {"x", 0}}},
        {"lone bracket is a value", "[\n]", {{"[", 1}, {"]", 1}}},
        {"empty section stops the loop", "a\n[]\nb", {{"a", 1}}},
    };
    for (const LexerCase& c : cases)
        EXPECT_EQ(ReadAll(c.text), c.expected) << c.name;
}

TEST(PLexerTest, StopsAtTheGivenSizeWithoutTerminator)
{
    const char text[] = {'a', 'b', '\n', 'c', 'd', 'X', 'Y'};
    CPLexer lexer(text, 5);
    std::string line;
    ASSERT_TRUE(lexer.ReadLine(line));
    EXPECT_EQ(line, "ab");
    ASSERT_TRUE(lexer.ReadLine(line));
    EXPECT_EQ(line, "cd");
    EXPECT_FALSE(lexer.ReadLine(line));
    EXPECT_EQ(line, "");
}

TEST(PLexerTest, CountsLineFeedsAndHandlesEmptyInput)
{
    const std::string text = "a\n\n// c\nb\n";
    CPLexer lexer(text.data(), static_cast<int32_t>(text.size()));
    ASSERT_TRUE(lexer.NextLine());
    EXPECT_EQ(lexer.GetLineCount(), 1);
    ASSERT_TRUE(lexer.NextLine());
    EXPECT_EQ(lexer.GetLine(), "b");
    EXPECT_EQ(lexer.GetLineCount(), 4);

    CPLexer none(nullptr, 10);
    EXPECT_FALSE(none.NextLine());
    CPLexer negative("abc", -3);
    EXPECT_FALSE(negative.NextLine());
}
