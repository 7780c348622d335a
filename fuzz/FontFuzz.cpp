// Fonts files: the input is parsed as one, every font it describes is built (without a
// material manager) and draws the input as a text. Widths and rectangles must be finite and
// every glyph index must name a vertex of the text's render object.
#include "Render/PRenderObject.h"
#include "core/PGameObject.h"
#include "fuzz/FuzzCheck.h"
#include "interface/PFont.h"
#include "interface/PFontFile.h"
#include "interface/PFontManager.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CPFontManager fonts;
    CPGameObject object("text");
    object.SetDrawable(new CPRenderObject(&object), CPGameObject::kMeshNode);
    for (const CPFontDesc& desc : fontfile::Parse(text))
    {
        std::unique_ptr<CPFont> font = fontfile::Build(desc, CPFontManager::kFontMaterialType);
        FuzzCheck(std::isfinite(font->lineHeight) && font->lineHeight >= 0.0f);
        for (size_t code = 0; code < 256; ++code)
        {
            FuzzCheck(std::isfinite(font->widths[code]) && font->widths[code] >= 0.0f);
            FuzzCheck(std::isfinite(font->glyphs[code].right) &&
                      std::isfinite(font->glyphs[code].bottom));
        }
        fonts.AddFont(desc.name, std::move(font));
        fonts.BuildText(&object, 0.0f, 0.0f, desc.name, text);
        const auto* quads = object.GetDrawable().As<CPRenderObject>();
        FuzzCheck(size_t(quads->GetVertexCount()) <= CPFontManager::kMaxGlyphQuads * 4);
        for (uint16_t index : quads->GetIndices())
            FuzzCheck(index < quads->GetVertexCount());
    }
    return 0;
}
