// Line reader and tokenizer over arbitrary bytes: every line is split with each
// delimiter the data formats use, with and without quotes.
#include "core/PLexer.h"
#include "core/PTokenizer.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kDelimiters[] = {",", ";", " ", "=", "_", "\t", "==", ""};
    CPLexer lexer(reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
    std::string line;
    std::string field;
    size_t round = 0;
    while (lexer.ReadLine(line))
    {
        const char* delimiter = kDelimiters[round % 8];
        CPTokenizer tokenizer(line, delimiter, (round / 8) % 2 == 0);
        while (tokenizer.NextToken(field))
        {
        }
        ++round;
    }
    return 0;
}
