#include "core/PCommandEntry.h"

#include "core/PStringUtil.h"
#include "core/PTokenizer.h"

#include <algorithm>

std::vector<std::string> SplitCommandParameters(std::string_view text)
{
    std::vector<std::string> parameters;
    if (text.empty())
        return parameters;
    parameters.reserve(size_t(std::count(text.begin(), text.end(), ',')) + 1);
    // The engine's own events (screen fractions, element names) hold neither quotes nor
    // blanks: then the tokenizer's fields are the stretches between the commas as they
    // stand, and a comma at the very end opens no field.
    if (std::none_of(text.begin(), text.end(), [](char c) { return c == '"' || IsSpace(c); }))
    {
        for (size_t start = 0; start < text.size();)
        {
            const size_t comma = std::min(text.find(',', start), text.size());
            parameters.emplace_back(text.substr(start, comma - start));
            start = comma + 1;
        }
        return parameters;
    }
    CPTokenizer tokenizer(text, ",", true);
    std::string field;
    while (tokenizer.NextToken(field))
        parameters.push_back(field);
    return parameters;
}
