#pragma once

#include <cstdint>
#include <string>

// Splits a text into fields at a delimiter. With quotes on, double quotes group
// characters (delimiters included) into one field and "" inside them stands for one
// double quote. Fields are trimmed, except a field that is exactly one space.
class CPTokenizer
{
  public:
    CPTokenizer(const std::string& text, const std::string& delimiter, bool quotes = true);
    virtual ~CPTokenizer() = default;

    // True when a field (possibly empty) was produced; false once the text is used up.
    bool NextToken(std::string& out);

  private:
    void FindFirstQuote();
    bool TakePlainField(std::string& out);
    void TakeField(std::string& out);
    void TakeQuotedRun(std::string& out);

    std::string text;
    std::string delimiter;
    int32_t position = 0;
    int32_t firstQuote = 0; // first double quote at or after position, or the text size
    bool quotes = true;
};
