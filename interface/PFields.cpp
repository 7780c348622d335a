/*
 * Cuts text into fields with CPTokenizer, reads a field by index without failing past the end, and
 * prints numbers through std::to_chars, which no locale affects.
 */
#include "interface/PFields.h"

#include "core/PTokenizer.h"

#include <charconv>
#include <cmath>

std::vector<std::string> SplitFields(std::string_view text, std::string_view delimiter)
{
    CPTokenizer tokenizer(text, delimiter);
    std::vector<std::string> fields;
    std::string field;
    while (tokenizer.NextToken(field))
        fields.push_back(field);
    return fields;
}

const std::string& FieldAt(const std::vector<std::string>& fields, size_t index)
{
    // Static, so the reference returned for a missing field outlives the call.
    static const std::string none;
    return index < fields.size() ? fields[index] : none;
}

std::string FixedText(double value, int decimals)
{
    // Large enough for any double in fixed notation.
    char buffer[400];
    // A result longer than the buffer is an error here, not a cut number.
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}
