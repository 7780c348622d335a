/*
 * Checks the line rules of CPLexer in two ways: against written expectations for named cases, and
 * against a slow reader that takes one byte at a time, over thousands of composed texts. A call
 * skips lines that come out empty, from blanks or comments, and answers with the next one that
 * holds text, marked 0 for a section and 1 for a value. A false answer does not prove that the
 * buffer is used up, so the comparison goes on past it.
 */
#include "core/PLexer.h"

#include "core/PStringUtil.h"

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

// The line rules taken one byte at a time, with no shortcuts: the block search of
// CPLexer must give the same lines for every buffer.
struct StepByStepLexer
{
    std::string data;
    size_t position = 0;
    bool inCommentBlock = false;
    int32_t lineCount = 0;
    int32_t valueLine = 0;
    std::string line;

    bool NextLine()
    {
        line.clear();
        do
        {
            while (position < data.size())
            {
                const char c = data[position++];
                if (c == '\0')
                    break;
                if (c == '\n')
                {
                    ++lineCount;
                    break;
                }
                line += c;
            }
            // The order of these tests matters. Slashes wipe the whole line first, so an opening
            // mark on the same line is not seen. A block opened and closed on one line sets the
            // flag and clears it again, and its line is dropped with the text around it.
            if (line.find("//") != std::string::npos)
                line.clear();
            if (line.find("/*") != std::string::npos)
                inCommentBlock = true;
            if (line.find("*/") != std::string::npos)
            {
                inCommentBlock = false;
                line.clear();
            }
            if (inCommentBlock)
                line.clear();
            // Trimming comes before the bracket test, so blanks around a section do not hide it,
            // while those inside the brackets stay.
            Trim(line);
        } while (line.empty() && position < data.size());
        const bool section = line.size() >= 2 && line.front() == '[' && line.back() == ']';
        if (section)
            line = line.substr(1, line.size() - 2);
        valueLine = section ? 0 : 1;
        // An empty section [] gives false even with bytes left to read.
        return !line.empty();
    }
};

// The n-th sequence of pieces in a fixed order (bijective numbering: every sequence
// appears once).
std::string Compose(size_t n, const std::vector<std::string>& pieces)
{
    // With 14 pieces, n = 0 gives the empty text, 1 to 14 give single pieces, and 15 gives the
    // first piece twice: 14 % 14 is 0, then n becomes 1 and picks index 0 again.
    std::string text;
    while (n > 0)
    {
        --n;
        text += pieces[n % pieces.size()];
        n /= pieces.size();
    }
    return text;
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
    // The case with a zero byte passes its length, 5, because a plain literal would end at the
    // zero.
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
        {"lines that outgrow the caller's string",
         "ab\n" + std::string(20, 'c') + "\n" + std::string(70, 'd') + "\ne",
         {{"ab", 1}, {std::string(20, 'c'), 1}, {std::string(70, 'd'), 1}, {"e", 1}}},
    };
    for (const LexerCase& c : cases)
        EXPECT_EQ(ReadAll(c.text), c.expected) << c.name;
}

TEST(PLexerTest, StopsAtTheGivenSizeWithoutTerminator)
{
    const char text[] = {'a', 'b', '\n', 'c', 'd', 'X', 'Y'};
    // Only the first five bytes belong to the input. Reading past them would turn the second line
    // into cdXY.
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
    // The second call passes the blank line and the comment before it finds b, so four feeds have
    // been read.
    EXPECT_EQ(lexer.GetLineCount(), 4);

    CPLexer none(nullptr, 10);
    EXPECT_FALSE(none.NextLine());
    CPLexer negative("abc", -3);
    EXPECT_FALSE(negative.NextLine());
}

TEST(PLexerTest, MatchesTheStepByStepRulesOnGeneratedTexts)
{
    // Markers, brackets, blanks and line ends at every offset within and across
    // 16-byte blocks, and buffers whose last line has no line feed.
    const std::vector<std::string> pieces = {"a",  "/",  "*",  "\n", "\r\n", " ",
                                             "[",  "]",  std::string(1, '\0'), "\t",
                                             "bcdefghijklmnopqrstuvw", "//", "/*", "*/"};
    // The empty text and the sequences of up to four pieces number 1 + 14 + 196 + 2744 + 38416 =
    // 41371, so they are all covered, and the rest of the range has five pieces.
    for (size_t n = 0; n < 60000; ++n)
    {
        const std::string text = Compose(n, pieces);
        CPLexer lexer(text.data(), static_cast<int32_t>(text.size()));
        StepByStepLexer expected;
        expected.data = text;
        // Every call, including those after a false answer, until the buffer is used up.
        for (size_t call = 0; call <= text.size(); ++call)
        {
            const bool produced = expected.NextLine();
            ASSERT_EQ(lexer.NextLine(), produced) << "text [" << text << "] call " << call;
            ASSERT_EQ(lexer.GetLine(), expected.line) << "text [" << text << "] call " << call;
            ASSERT_EQ(lexer.IsValueLine(), expected.valueLine) << "text [" << text << "]";
            ASSERT_EQ(lexer.GetLineCount(), expected.lineCount) << "text [" << text << "]";
            if (!produced && expected.position == text.size())
                break;
        }
    }
}
