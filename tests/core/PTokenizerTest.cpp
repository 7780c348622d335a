#include "core/PTokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> Split(const std::string& text, const std::string& delimiter,
                               bool quotes = true)
{
    CPTokenizer tokenizer(text, delimiter, quotes);
    std::vector<std::string> fields;
    std::string field;
    while (tokenizer.NextToken(field))
        fields.push_back(field);
    EXPECT_EQ(field, "");
    return fields;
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
    };
    for (const TokenCase& c : cases)
        EXPECT_EQ(Split(c.text, c.delimiter, c.quotes), c.expected)
            << "text [" << c.text << "] delimiter [" << c.delimiter << "]";
}
