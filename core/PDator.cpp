/*
 * Parses text into 32-bit integers and floats, prints them back, and applies text to program
 * variables through the dator classes. Each number dator parses its text first, then writes the
 * result straight through the pointer it was given, so the variable must outlive the dator. Text
 * that does not parse acts as 0 and is not reported. Assign, Add and Subtract return the dator
 * itself, so calls can be chained.
 */
#include "core/PDator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const char* SkipStreamSpace(const char* first, const char* last)
{
    // The range from tab to carriage return also takes in newline, vertical tab and form feed.
    while (first != last && (*first == ' ' || (*first >= '\t' && *first <= '\r')))
        ++first;
    return first;
}
} // namespace

// Read as a text stream reads an integer; an out-of-range value saturates and text
// that does not start with a number gives 0. Independent of the locale.
int32_t ParseInt(const std::string& text)
{
    const char* first = SkipStreamSpace(text.data(), text.data() + text.size());
    const char* last = text.data() + text.size();
    bool negative = false;
    // One sign at most is consumed: in "+-5" the digit loop then stops at '-' and the result is 0.
    if (first != last && (*first == '+' || *first == '-'))
        negative = *first++ == '-';
    int64_t value = 0;
    for (; first != last && *first >= '0' && *first <= '9'; ++first)
    {
        value = value * 10 + (*first - '0');
        // Capping after each digit keeps the next multiplication by ten inside 64 bits, however
        // long the text is. The cap still lies beyond both 32-bit limits, so "99999999999" ends as
        // 2147483647.
        if (value > int64_t{1} << 32)
            value = int64_t{1} << 32;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The longest valid decimal prefix, as a text stream reads a float; 0 when there is none.
int32_t TruncateToInt(float value)
{
    // Only NaN differs from itself. It must leave here, because converting it to an integer is
    // undefined.
    if (!(value == value))
        return 0;
    // 2147483520 is the largest float below 2^31; 2147483647 would round up to 2^31, which no
    // longer fits the cast.
    return static_cast<int32_t>(std::clamp(std::trunc(value), -2147483648.0f, 2147483520.0f));
}

float ParseFloat(const std::string& text)
{
    const char* first = SkipStreamSpace(text.data(), text.data() + text.size());
    const char* last = text.data() + text.size();
    bool negative = false;
    if (first != last && (*first == '+' || *first == '-'))
        negative = *first++ == '-';
    // from_chars would also take "inf", "nan" or a second minus sign; this check lets only a digit
    // or a dot through.
    if (first == last || !((*first >= '0' && *first <= '9') || *first == '.'))
        return 0.0f;
    float value = 0.0f;
    auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return 0.0f;
    return negative ? -value : value;
}

std::string IntToText(int32_t value)
{
    return std::to_string(value);
}

std::string FloatToText(float value)
{
    char buffer[32];
    // Six significant digits in the style of printf's %g: 1234567 prints as "1.23457e+06".
    // to_chars writes no terminator, so the string is built from the end pointer. Equals compares
    // this rounded text.
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

// Integer arithmetic wraps at 32 bits, as the variables did.
static int32_t WrappingAdd(int32_t a, int32_t b)
{
    // Unsigned addition is defined to wrap, where signed overflow is not: 2147483647 + 1 gives
    // -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

CPDator& CPIntDator::Assign(const std::string& text)
{
    *variable = ParseInt(text);
    return *this;
}

CPDator& CPIntDator::Add(const std::string& text)
{
    *variable = WrappingAdd(*variable, ParseInt(text));
    return *this;
}

// Adds the negated value. The negation is done unsigned because -2147483648 has no positive
// counterpart in 32 bits.
CPDator& CPIntDator::Subtract(const std::string& text)
{
    *variable =
        WrappingAdd(*variable, static_cast<int32_t>(0u - static_cast<uint32_t>(ParseInt(text))));
    return *this;
}

CPDator& CPFloatDator::Assign(const std::string& text)
{
    *variable = ParseFloat(text);
    return *this;
}

CPDator& CPFloatDator::Add(const std::string& text)
{
    *variable = *variable + ParseFloat(text);
    return *this;
}

CPDator& CPFloatDator::Subtract(const std::string& text)
{
    *variable = *variable - ParseFloat(text);
    return *this;
}

CPDator& CPTextDator::Assign(const std::string& text)
{
    // One byte is kept for the terminator, so longer text is cut: with capacity 8, "localhost" is
    // stored as "localho". The capacity must be at least 1, or the subtraction wraps around.
    size_t length = std::min(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return *this;
}
