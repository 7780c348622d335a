#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CPFont;

// A font as its fonts file describes it. The file holds one section per font:
//
//     [small]
//     texture=small.tga     // under "Data\Textures"
//     effect=interface.fx   // optional, under "Data\Effects"
//     size=256,256          // the texture's width and height in texels
//     cell=16,16            // one glyph cell in texels; cells fill the texture row by row
//     first=32              // the character of the first cell (default 0)
//     count=96              // cells used (default: every one that fits, at most 256)
//     height=16             // line height in pixels (default: the cell height)
//     width=10              // quad width of a character in pixels (default: the cell's)
//     char=65,12            // the width of one character, repeated as needed
//
// Characters outside first .. first + count - 1 are missing from the font.
struct CPFontDesc
{
    std::string name;
    std::string texture;
    std::string effect = "interface.fx";
    float textureWidth = 0.0f;
    float textureHeight = 0.0f;
    float cellWidth = 0.0f;
    float cellHeight = 0.0f;
    int32_t first = 0;
    int32_t count = 256;
    float lineHeight = 0.0f;
    float width = 0.0f;
    bool hasWidth = false;
    std::vector<std::pair<int32_t, float>> charWidths;
};

namespace fontfile
{
// Every section of the text that names a font; bad values read as their defaults.
std::vector<CPFontDesc> Parse(std::string_view text);
// The glyph tables of a description, with its material when a material manager exists.
std::unique_ptr<CPFont> Build(const CPFontDesc& desc, int32_t materialType);
} // namespace fontfile
