#include "core/PTokenizer.h"

#include "tests/core/TokenizerReference.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace
{
// The tokenizer is made over memory filled with two zero bytes and six commas in turn, so
// that a part of it read before it is written changes the fields.
std::vector<std::string> Split(const std::string& text, const std::string& delimiter,
                               bool quotes = true)
{
    alignas(CPTokenizer) unsigned char storage[sizeof(CPTokenizer)];
    for (size_t i = 0; i < sizeof(storage); ++i)
        storage[i] = i % 8 < 2 ? 0 : ',';
    asm volatile("" : : "r"(storage) : "memory"); // keeps the fill
    auto* tokenizer = new (storage) CPTokenizer(text, delimiter, quotes);
    std::vector<std::string> fields;
    std::string field;
    while (tokenizer->NextToken(field))
        fields.push_back(field);
    EXPECT_EQ(field, "");
    tokenizer->~CPTokenizer();
    return fields;
}

// The n-th sequence of pieces in a fixed order (bijective numbering: every sequence
// appears once).
std::string Compose(size_t n, const std::vector<std::string>& pieces)
{
    std::string text;
    while (n > 0)
    {
        --n;
        text += pieces[n % pieces.size()];
        n /= pieces.size();
    }
    return text;
}

struct TokenCase
{
    std::string text;
    std::string delimiter;
    bool quotes;
    std::vector<std::string> expected;
};
} // namespace

TEST(PTokenizerTest, SplitsFields)
{
    const std::vector<TokenCase> cases = {
        {"a,,b", ",", true, {"a", "", "b"}},
        {"a,", ",", true, {"a"}},
        {" a , b ", ",", true, {"a", "b"}},
        {"a, ,b", ",", true, {"a", " ", "b"}},
        {"", ",", true, {}},
        {" \t ", ",", true, {}},
        {"x,\"y,z\",w", ",", true, {"x", "y,z", "w"}},
        {"\"a\"\"b\"", ",", true, {"a\"b"}},
        {"\" padded \",b", ",", true, {"padded", "b"}},
        {"a,\"b,c", ",", true, {"a", "b,c"}},
        {"p\"q\"r;s", ";", true, {"pqr", "s"}},
        {"\"a,b\"", ",", false, {"\"a", "b\""}},
        {"a\t\tb", "\t", true, {"a", "", "b"}},
        {"a  b", " ", true, {"a", "", "b"}},
        {"key=value=x", "=", true, {"key", "value", "x"}},
        {"a=b==c=", "==", true, {"a=b", "c="}},
        {"abc", "", true, {"abc"}},
        {"a,\t,b", ",", true, {"a", "", "b"}},
        {"a, \"\",b", ",", true, {"a", " ", "b"}},
        {"a,  \"\",b", ",", true, {"a", "", "b"}},
        {"a, \" x\" ,b", ",", true, {"a", "x", "b"}},
        {"\" \",\t\" \",\"\t\"", ",", true, {" ", "", ""}},
        {"\"ab\"c,\"d\"", ",", true, {"abc", "d"}},
        {"\"a\", \"\" ,\"\"", ",", true, {"a", "", ""}},
    };
    for (const TokenCase& c : cases)
        EXPECT_EQ(Split(c.text, c.delimiter, c.quotes), c.expected)
            << "text [" << c.text << "] delimiter [" << c.delimiter << "]";
}

TEST(PTokenizerTest, MatchesTheStepByStepRulesOnGeneratedTexts)
{
    // Short and long runs, blanks, quotes and partial delimiters, so that fields start
    // and end at every offset within and across 16-byte blocks, and some texts are too
    // long for the tokenizer's inline room.
    const std::vector<std::string> pieces = {
        "a", " ", ",", "\"", "\"\"", "\t", ";", "=", "bcdefghijklmnopqrstu",
        std::string(70, 'x') + ", \"y\" ,z", "\r\n"};
    struct Setting
    {
        std::string delimiter;
        bool quotes;
    };
    const std::vector<Setting> settings = {
        {",", true}, {",", false}, {" ", true}, {"\t", true}, {"==", true}, {"\"", true}, {"\"", false}, {"", true}};
    for (const Setting& setting : settings)
    {
        for (size_t n = 0; n < 40000; ++n)
        {
            const std::string text = Compose(n, pieces);
            ASSERT_EQ(Split(text, setting.delimiter, setting.quotes),
                      SplitStepByStep(text, setting.delimiter, setting.quotes))
                << "text [" << text << "] delimiter [" << setting.delimiter << "] quotes "
                << setting.quotes;
        }
    }
}

TEST(PTokenizerTest, FindsAStopAtEveryPlaceOfEveryLength)
{
    // A lone delimiter with and without a quote at the end, and a quoted run closed at the
    // end, at each offset of texts that fill the inline room and go past it.
    for (size_t length = 1; length <= 260; ++length)
    {
        for (size_t at = 0; at < length; ++at)
        {
            std::string text(length, 'a');
            text[at] = ',';
            ASSERT_EQ(Split(text, ","), SplitStepByStep(text, ",", true)) << text;
            text.back() = '"';
            ASSERT_EQ(Split(text, ","), SplitStepByStep(text, ",", true)) << text;
            text[at] = '"';
            ASSERT_EQ(Split(text, ","), SplitStepByStep(text, ",", true)) << text;
        }
    }
}

TEST(PTokenizerTest, KeepsItsOwnCopyOfTheText)
{
    for (const std::string& original : {std::string("a, \"b c\" ,d"), std::string(300, 'q') + ",z"})
    {
        std::string text = original;
        CPTokenizer tokenizer(text, ",", true);
        text.assign(text.size(), ',');
        std::vector<std::string> fields;
        std::string field;
        while (tokenizer.NextToken(field))
            fields.push_back(field);
        EXPECT_EQ(fields, SplitStepByStep(original, ",", true));
    }
}

TEST(PTokenizerTest, CopiesContinueFromTheSamePlaceOnTheirOwn)
{
    for (const std::string& text : {std::string("a,b,c,d"), std::string(250, 'r') + ",b,c,d"})
    {
        CPTokenizer tokenizer(text, ",", true);
        std::string field;
        ASSERT_TRUE(tokenizer.NextToken(field));

        CPTokenizer copy(tokenizer);
        CPTokenizer assigned("zzz", ";", false);
        assigned = tokenizer;
        ASSERT_TRUE(tokenizer.NextToken(field));
        EXPECT_EQ(field, "b") << text.size();
        for (CPTokenizer* other : {&copy, &assigned})
        {
            std::vector<std::string> rest;
            while (other->NextToken(field))
                rest.push_back(field);
            EXPECT_EQ(rest, (std::vector<std::string>{"b", "c", "d"})) << text.size();
        }
    }
}
