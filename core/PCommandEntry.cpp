#include "core/PCommandEntry.h"

#include "core/PTokenizer.h"

std::vector<std::string> SplitCommandParameters(const std::string& text)
{
    std::vector<std::string> parameters;
    CPTokenizer tokenizer(text, ",", true);
    std::string field;
    while (tokenizer.NextToken(field))
        parameters.push_back(field);
    return parameters;
}
