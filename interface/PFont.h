#pragma once

#include "core/PObject.h"
#include "interface/PScreenQuad.h"

#include <array>

// One font as text drawing uses it: the material of its texture, the texture rectangle and
// the quad width of each byte value, and the height of every quad, which is also the
// distance between lines. A character the font lacks has an empty rectangle and width 0.
class CPFont : public IPObject
{
  public:
    int32_t GetByteSize() const override { return 5136; }
    std::string GetTypeName() const override { return "CPFont"; }

    CPRef material;
    std::array<CPTexRect, 256> glyphs{};
    std::array<float, 256> widths{};
    float lineHeight = 0.0f;
};
