#pragma once

#include "core/PStringUtil.h"

#include <string>
#include <vector>

// The field rules taken one character at a time, with no shortcuts: the fast paths
// of CPTokenizer must give the same fields for every text (the tests and the fuzz
// target compare them).
inline std::vector<std::string> SplitStepByStep(std::string text, const std::string& delimiter,
                                                bool quotes)
{
    Trim(text);
    std::vector<std::string> fields;
    size_t position = 0;
    while (position < text.size())
    {
        std::string field;
        size_t matched = 0;
        bool inQuotes = false;
        bool ended = false;
        while (position < text.size() && !ended)
        {
            const char c = text[position++];
            if (inQuotes)
            {
                if (c != '"')
                    field += c;
                else if (position < text.size() && text[position] == '"')
                {
                    field += '"';
                    ++position;
                }
                else
                    inQuotes = false;
                continue;
            }
            if (quotes && c == '"')
            {
                field.append(delimiter, 0, matched);
                matched = 0;
                inQuotes = true;
                continue;
            }
            if (matched < delimiter.size() && c == delimiter[matched])
            {
                ended = ++matched == delimiter.size();
                continue;
            }
            field.append(delimiter, 0, matched);
            matched = 0;
            field += c;
        }
        if (!ended)
            field.append(delimiter, 0, matched);
        if (field != " ")
            Trim(field);
        fields.push_back(field);
    }
    return fields;
}
