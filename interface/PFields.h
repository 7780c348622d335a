#pragma once

#include <string>
#include <string_view>
#include <vector>

// The small text helpers of the interface's file readers and events.

// The fields of a text split at a one-character delimiter, double quotes honoured, each
// field trimmed.
std::vector<std::string> SplitFields(std::string_view text, std::string_view delimiter);

// A field that is not there reads as an empty text.
const std::string& FieldAt(const std::vector<std::string>& fields, size_t index);

// A number printed with a fixed count of decimals, "%.2f" style, the same in every locale.
std::string FixedText(double value, int decimals);
