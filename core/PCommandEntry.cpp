#include "core/PCommandEntry.h"

#include "core/PStringUtil.h"
#include "core/PTokenizer.h"

#include <algorithm>

std::vector<std::string> SplitCommandParameters(std::string_view text)
{
    std::vector<std::string> parameters;
    SplitCommandParameters(text, parameters);
    return parameters;
}

void SplitCommandParameters(std::string_view text, std::vector<std::string>& parameters)
{
    if (text.empty())
    {
        parameters.clear();
        return;
    }
    size_t count = 0;
    auto add = [&parameters, &count](std::string_view field)
    {
        if (count < parameters.size())
            parameters[count].assign(field);
        else
            parameters.emplace_back(field);
        ++count;
    };
    // The engine's own events (screen fractions, element names) hold neither quotes nor
    // blanks: then the tokenizer's fields are the stretches between the commas as they
    // stand, and a comma at the very end opens no field.
    if (std::none_of(text.begin(), text.end(), [](char c) { return c == '"' || IsSpace(c); }))
    {
        parameters.reserve(size_t(std::count(text.begin(), text.end(), ',')) + 1);
        for (size_t start = 0; start < text.size();)
        {
            const size_t comma = std::min(text.find(',', start), text.size());
            add(text.substr(start, comma - start));
            start = comma + 1;
        }
    }
    else
    {
        CPTokenizer tokenizer(text, ",", true);
        for (std::string field; tokenizer.NextToken(field);)
            add(field);
    }
    parameters.resize(count);
}
