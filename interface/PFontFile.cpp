/*
 * Turns the text of a fonts file into descriptions, and a description into the glyph tables that
 * text drawing indexes by byte value. Parse opens one CPFontDesc per section and passes each key
 * and value to ReadKey, which forces the numbers into range. Build then works out the grid of
 * cells and fills in the widths and texture rectangles.
 */
#include "interface/PFontFile.h"

#include "core/PDator.h"
#include "core/PLexer.h"
#include "core/PStringUtil.h"
#include "interface/PFields.h"
#include "interface/PFont.h"

#include <algorithm>
#include <cmath>

namespace
{
// Sizes past this are not a font texture; they would only make the tables overflow.
constexpr float kMaxSize = 65536.0f;

float Size(const std::string& text)
{
    // NaN, infinity, zero, negative numbers and sizes past kMaxSize all come out as 0, which Build
    // reads as "not given" for the line height and the cell size.
    const float value = ParseFloat(text);
    return std::isfinite(value) && value > 0.0f && value <= kMaxSize ? value : 0.0f;
}

void ReadPair(const std::string& value, float& a, float& b)
{
    const std::vector<std::string> fields = SplitFields(value, ",");
    a = Size(FieldAt(fields, 0));
    b = Size(FieldAt(fields, 1));
}

void ReadKey(CPFontDesc& desc, const std::string& key, const std::string& value)
{
    if (key == "texture")
        desc.texture = value;
    else if (key == "effect")
        desc.effect = value;
    else if (key == "size")
        ReadPair(value, desc.textureWidth, desc.textureHeight);
    else if (key == "cell")
        ReadPair(value, desc.cellWidth, desc.cellHeight);
    else if (key == "first")
        desc.first = std::clamp(ParseInt(value), 0, 255);
    else if (key == "count")
        desc.count = std::clamp(ParseInt(value), 0, 256);
    else if (key == "height")
        desc.lineHeight = Size(value);
    else if (key == "width")
    {
        // hasWidth tells a written width of 0 from no width line at all; without it Build falls
        // back to the cell's width.
        desc.width = Size(value);
        desc.hasWidth = true;
    }
    else if (key == "char")
    {
        const std::vector<std::string> fields = SplitFields(value, ",");
        // A code outside a byte is dropped, since clamping it would hand its width to character 0
        // or 255.
        const int32_t code = ParseInt(FieldAt(fields, 0));
        if (code >= 0 && code <= 255)
            desc.charWidths.emplace_back(code, Size(FieldAt(fields, 1)));
    }
}
} // namespace

namespace fontfile
{
std::vector<CPFontDesc> Parse(std::string_view text)
{
    std::vector<CPFontDesc> fonts;
    CPLexer lexer(text.data(), int32_t(std::min<size_t>(text.size(), INT32_MAX)));
    while (lexer.NextLine())
    {
        if (lexer.IsValueLine() == 0)
        {
            // A section with an empty name gets a description too, so its keys do not land in the
            // font before it; it is erased at the end.
            fonts.emplace_back();
            fonts.back().name = std::string(lexer.GetLine());
            continue;
        }
        if (fonts.empty())
            continue;
        const std::string line(lexer.GetLine());
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals);
        // Only the first "=" separates, so a value may hold more of them.
        std::string value = line.substr(equals + 1);
        Trim(key);
        Trim(value);
        ReadKey(fonts.back(), key, value);
    }
    std::erase_if(fonts, [](const CPFontDesc& font) { return font.name.empty(); });
    return fonts;
}

std::unique_ptr<CPFont> Build(const CPFontDesc& desc, int32_t materialType)
{
    auto font = std::make_unique<CPFont>();
    font->lineHeight = desc.lineHeight > 0.0f ? desc.lineHeight : desc.cellHeight;
    if (!desc.texture.empty())
        font->material = GetScreenMaterial(materialType, desc.effect, desc.texture,
                                           "Font \"" + desc.name + "\"");
    // At least one whole cell must fit. The test also keeps zero out of the divisions below, the
    // line height included, since it falls back to the cell height.
    const bool hasCells = desc.cellWidth > 0.0f && desc.cellHeight > 0.0f &&
                          desc.textureWidth >= desc.cellWidth &&
                          desc.textureHeight >= desc.cellHeight;
    if (!hasCells)
        return font;
    // No font has more than 256 cells in a row or a column.
    const int32_t columns = int32_t(std::min(256.0f, desc.textureWidth / desc.cellWidth));
    const int32_t rows = int32_t(std::min(256.0f, desc.textureHeight / desc.cellHeight));
    // A 256 by 256 texture with 16 by 16 cells has 256 cells; first=32 leaves min(256, 224, 256) =
    // 224, so first + i stops at 255, the last table entry.
    const int32_t cells = std::min({desc.count, 256 - desc.first, columns * rows});
    // Texels map to pixels at the scale of the cell height to the line height.
    const float texelsPerPixel = desc.cellHeight / font->lineHeight;
    std::array<float, 256> widths{};
    for (int32_t i = 0; i < cells; ++i)
        widths[size_t(desc.first + i)] =
            desc.hasWidth ? desc.width : desc.cellWidth / texelsPerPixel;
    // Runs after the defaults so that it overrides them; of two widths for one character the later
    // wins.
    for (const auto& [code, width] : desc.charWidths)
        if (code >= desc.first && code < desc.first + cells)
            widths[size_t(code)] = width;
    // A narrow character takes the left part of its cell.
    for (int32_t i = 0; i < cells; ++i)
    {
        const size_t code = size_t(desc.first + i);
        // A cell 32 texels high on a 16 pixel line gives 2 texels per pixel, so a width of 10
        // pixels takes 20 texels. The cap keeps a wide character from showing its neighbour's
        // cell.
        const float texels = std::min(desc.cellWidth, widths[code] * texelsPerPixel);
        // With first=32 and 16 columns of 16 by 16 cells, character 65 is cell 33: column 1, row
        // 2, texel (16, 32).
        font->glyphs[code] =
            TexelRect(float(i % columns) * desc.cellWidth, float(i / columns) * desc.cellHeight,
                      texels, desc.cellHeight, desc.textureWidth, desc.textureHeight);
    }
    font->widths = widths;
    return font;
}
} // namespace fontfile
