#pragma once

#include "core/PObject.h"
#include "interface/PTextEntry.h"

#include <cstdint>
#include <string>
#include <string_view>

// A text field of an interface: the characters typed so far, at most `limit` of them, shown
// in its text entry followed by the caret "_".
class CPEditBox : public IPObject
{
  public:
    static constexpr char kCaret = '_';

    CPEditBox(const CPTextEntry& entry, int32_t limit);
    CPEditBox(const CPTextEntry& entry, int32_t limit, const std::string& initialText);

    int32_t GetByteSize() const override { return 60; }
    std::string GetTypeName() const override { return "CPEditBox"; }

    const CPTextEntry& GetEntry() const { return entry; }
    const std::string& GetText() const { return text; }
    int32_t GetLimit() const { return limit; }

    // Takes the first `limit` characters of the text, unchanged otherwise, and redraws.
    void SetText(std::string_view newText);
    // Types one character (the code's low byte): a letter or digit, upper-cased from "a" to
    // "z", or a space while the text is shorter than the limit; 8 (backspace) removes the
    // last character. Answers whether the text was redrawn; other keys change nothing.
    bool ProcessKey(int32_t code);
    // Draws the text and the caret into the entry's text object.
    void Redraw();

  private:
    bool HasRoom() const;

    CPTextEntry entry;
    std::string text;
    int32_t limit;
};
