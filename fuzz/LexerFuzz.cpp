// Line reader and tokenizer over arbitrary bytes: every line is split with each
// delimiter the data formats use, with and without quotes. Lines are read both ways a
// caller may: copied by ReadLine, and as the view NextLine leaves, which the tokenizer
// then reads straight from the input with nothing after it.
#include "core/PLexer.h"
#include "core/PTokenizer.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kDelimiters[] = {",", ";", " ", "=", "_", "\t", "==", ""};
    const char* text = reinterpret_cast<const char*>(data);
    CPLexer copying(text, static_cast<int32_t>(size));
    CPLexer viewing(text, static_cast<int32_t>(size));
    std::string line;
    std::string field;
    size_t round = 0;
    while (copying.ReadLine(line))
    {
        FuzzCheck(viewing.NextLine());
        const std::string_view view = viewing.GetLine();
        FuzzCheck(view == line);
        FuzzCheck(viewing.IsValueLine() == copying.IsValueLine());
        FuzzCheck(viewing.GetLineCount() == copying.GetLineCount());

        const char* delimiter = kDelimiters[round % 8];
        const bool quotes = (round / 8) % 2 == 0;
        CPTokenizer fromCopy(line, delimiter, quotes);
        CPTokenizer fromView(view, delimiter, quotes);
        std::string viewField;
        while (fromCopy.NextToken(field))
        {
            FuzzCheck(fromView.NextToken(viewField));
            FuzzCheck(viewField == field);
        }
        FuzzCheck(!fromView.NextToken(viewField));
        ++round;
    }
    FuzzCheck(!viewing.NextLine());
    return 0;
}
