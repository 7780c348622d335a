#pragma once

#include <string>
#include <string_view>
#include <vector>

// One queued command: the word and the sender's parameter text split at commas.
struct CPCommandEntry
{
    std::string command;
    std::vector<std::string> parameters;
};

// Splits a parameter text at commas, honouring quoted fields; an empty text gives none.
std::vector<std::string> SplitCommandParameters(std::string_view text);
// The same into a list that is overwritten, so a list kept between calls reuses its strings.
void SplitCommandParameters(std::string_view text, std::vector<std::string>& parameters);
