// The field splitter with any delimiter: the first byte gives the delimiter's length (0 to 3,
// taken from the bytes after it) and whether quotes group, the rest is the text. Every text
// file and every command's parameters go through here; the fields are compared with the
// step-by-step rules.
#include "core/PCommandEntry.h"
#include "core/PTokenizer.h"
#include "fuzz/FuzzCheck.h"
#include "tests/core/TokenizerReference.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Fields only ever lose characters (blanks, quotes, delimiters), and each one uses up text.
void CheckFields(const std::string& text, const std::vector<std::string>& fields)
{
    FuzzCheck(fields.size() <= text.size() + 1);
    size_t total = 0;
    for (const std::string& field : fields)
        total += field.size();
    FuzzCheck(total <= text.size());
}

std::vector<std::string> Split(const std::string& text, const std::string& delimiter, bool quotes)
{
    CPTokenizer tokenizer(text, delimiter, quotes);
    std::vector<std::string> fields;
    std::string field;
    while (tokenizer.NextToken(field))
    {
        fields.push_back(field);
        FuzzCheck(fields.size() <= text.size() + 1);
    }
    FuzzCheck(!tokenizer.NextToken(field) && field.empty());
    return fields;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t delimiterSize = data[0] & 3;
    const bool quotes = (data[0] & 4) == 0;
    if (size < 1 + delimiterSize)
        return 0;
    const char* chars = reinterpret_cast<const char*>(data);
    const std::string delimiter(chars + 1, delimiterSize);
    const std::string text(chars + 1 + delimiterSize, size - 1 - delimiterSize);

    const std::vector<std::string> fields = Split(text, delimiter, quotes);
    CheckFields(text, fields);
    // The tokenizer's shortcuts give exactly what the rules taken a character at a time give.
    FuzzCheck(fields == SplitStepByStep(text, delimiter, quotes));
    const std::vector<std::string> parameters = SplitCommandParameters(text);
    CheckFields(text, parameters);
    FuzzCheck(parameters == Split(text, ",", true));
    return 0;
}
