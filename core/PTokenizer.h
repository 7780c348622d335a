#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Splits a text into fields at a delimiter. With quotes on, double quotes group
// characters (delimiters included) into one field and "" inside them stands for one
// double quote. Fields are trimmed, except a field that is exactly one space.
// The text is copied, so the caller's string may change or go away afterwards.
class CPTokenizer
{
  public:
    CPTokenizer(std::string_view text, std::string_view delimiter, bool quotes = true);
    CPTokenizer(const CPTokenizer& other);
    CPTokenizer& operator=(const CPTokenizer& other);
    virtual ~CPTokenizer() = default;

    // True when a field (possibly empty) was produced; false once the text is used up.
    bool NextToken(std::string& out);

  private:
    // Zero bytes kept past the end of the text, so a whole block can be read anywhere in it.
    static constexpr size_t kPadding = 16;

    void SetDelimiter(std::string_view delim);
    void Store(std::string_view trimmedText);
    const char* Text() const { return spill.empty() ? local : spill.data(); }
    bool TakeWholeQuotedField(const char* base, const char* first, const char* quote,
                              std::string& out);
    void TakeQuotedField(const char* base, const char* first, const char* stop, std::string& out);
    void TakeField(const char* base, std::string& out);

    // Lines of text files fit here, so making a tokenizer per line allocates nothing.
    char local[256];
    std::string spill; // the text and its padding when they do not fit in local
    size_t size = 0;
    size_t position = 0;
    bool quotes = true;

    // A delimiter of one character other than the quote and the zero byte (every
    // delimiter the data files use) takes the fast path; any other is kept whole.
    bool singleDelimiter = false;
    std::string delimiter;
    char delimiterChar = '\0';
    alignas(16) char delimiterPattern[16];
    alignas(16) char stopPattern[16]; // the quote, or the delimiter again when quotes are off
};
