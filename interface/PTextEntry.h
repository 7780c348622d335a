#pragma once

#include "core/PObject.h"

#include <string>

// What is needed to draw one text: the text object whose render object holds the glyph
// quads, the font, the top left corner of the first glyph in screen pixels, and the text.
struct CPTextEntry
{
    CPRef object;
    std::string font;
    float x = 0.0f;
    float y = 0.0f;
    std::string text;
};
