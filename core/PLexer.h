#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Hands out the meaningful lines of a text buffer: empty lines, lines holding "//"
// and "/* ... */" blocks are dropped whole, and "[name]" lines come out as sections.
// The buffer is not copied and need not end with a zero byte; it must outlive the lexer.
class CPLexer
{
  public:
    CPLexer(const char* data, int32_t size);
    virtual ~CPLexer() = default;

    // Produces the next line; true when it is not empty.
    bool NextLine();
    bool ReadLine(std::string& out);

    // 1 for an ordinary line, 0 for a section line (its brackets removed).
    int32_t IsValueLine() const { return valueLine; }
    // The line is always one stretch of the buffer, so it is kept as a view into it.
    std::string_view GetLine() const { return line; }
    int32_t GetLineCount() const { return lineCount; }

  private:
    bool KeepRawLine(std::string_view raw);

    const char* data = nullptr;
    int32_t size = 0;
    int32_t position = 0;
    std::string_view line;
    int32_t lineCount = 0;
    bool inCommentBlock = false;
    int32_t valueLine = 0;
};
