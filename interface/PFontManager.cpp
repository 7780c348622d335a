/*
 * Keeps the fonts by name and lays out a text as one quad per character in a text object's render
 * object. RebuildText sets the font's material, has AppendGlyphs fill two reused buffers, hands
 * them to the render object and records what is shown under the current stamp. AddFont takes a new
 * stamp, which outdates those records, so BuildText draws such a text again when it is next set.
 */
#include "interface/PFontManager.h"

#include "Render/PRenderObject.h"
#include "core/PFileReader.h"
#include "core/PGameObject.h"
#include "interface/PFont.h"
#include "interface/PFontFile.h"
#include "interface/PScreenQuad.h"
#include "interface/PTextObject.h"
#include "platform/Result.h"

#include <vector>

namespace
{
CPFontManager* currentFontManager = nullptr;

// Stamps are never reused, so a text drawn with one manager's fonts is never taken for one
// drawn with another's.
uint64_t NewFontsStamp()
{
    static uint64_t last = 0;
    return ++last;
}

// Neighbouring glyphs overlap by two pixels.
constexpr float kGlyphOverlap = 2.0f;
constexpr char kLineBreak = '^';

CPRenderObject* TextRenderObject(const CPRef& textObject)
{
    const auto* object = dynamic_cast<const CPGameObject*>(textObject.Get());
    if (!object || object->GetDrawableKind() != CPGameObject::kMeshNode)
        return nullptr;
    return dynamic_cast<CPRenderObject*>(object->GetDrawable().Get());
}

// The pen advances by the width less the overlap: from x = 100 a glyph 12 wide puts the next at
// 110. The vertices must come in whole quads, as their count gives the index base.
void AppendGlyphs(const CPFont& font, float x, float y, const std::string& text,
                  std::vector<CPVertex>& vertices, std::vector<uint16_t>& indices)
{
    float penX = x;
    float penY = y;
    for (const char c : text)
    {
        if (c == kLineBreak)
        {
            penY += font.lineHeight;
            penX = x;
            continue;
        }
        // The last quad allowed starts at vertex 65,532, so its fourth corner, 65,535, still fits
        // a 16-bit index.
        if (vertices.size() >= CPFontManager::kMaxGlyphQuads * 4)
            return;
        // Plain char may be signed; without the cast a byte above 127 would become a huge index.
        const auto code = static_cast<unsigned char>(c);
        const float w = font.widths[code];
        const auto base = static_cast<uint16_t>(vertices.size());
        AppendScreenQuad(vertices, penX, penY, w, font.lineHeight, font.glyphs[code]);
        for (const uint16_t index : kQuadIndices)
            indices.push_back(static_cast<uint16_t>(base + index));
        penX += w - kGlyphOverlap;
    }
}
} // namespace

CPFontManager* GetFontManager()
{
    return currentFontManager;
}

CPFontManager::CPFontManager() : fontsStamp(NewFontsStamp())
{
    currentFontManager = this;
}

CPFontManager::~CPFontManager()
{
    // A newer manager may have taken the place since; destroying an older one must not clear it.
    if (currentFontManager == this)
        currentFontManager = nullptr;
}

void CPFontManager::AddFont(const std::string& name, std::unique_ptr<CPFont> font)
{
    // Replacing a font deletes the old one, so a pointer from FindFont must not be kept across
    // this call.
    fonts[name] = std::move(font);
    fontsStamp = NewFontsStamp();
}

const CPFont* CPFontManager::FindFont(const std::string& name) const
{
    auto found = fonts.find(name);
    return found == fonts.end() ? nullptr : found->second.get();
}

CPRef CPFontManager::RebuildText(const CPRef& textObject, float x, float y,
                                 const std::string& fontName, const std::string& text)
{
    CPTextObject* shown = CPTextObject::From(textObject.Get());
    CPRenderObject* target = TextRenderObject(textObject);
    if (!target)
        return {};
    // The buffers are members and carry over from the text before, so they must be emptied first.
    glyphVertices.clear();
    glyphIndices.clear();
    if (const CPFont* font = FindFont(fontName))
    {
        target->SetMaterial(font->material);
        AppendGlyphs(*font, x, y, text, glyphVertices, glyphIndices);
    }
    else if (reportedNames.insert(fontName).second)
        ReportInterfaceFault("The font \"" + fontName +
                             "\" is not registered; its texts draw nothing");
    // Also runs for an unregistered font: the empty buffers then remove the glyphs shown before.
    target->SwapGeometry(glyphVertices, glyphIndices);
    // Without a CPTextObject there is nowhere to keep this record, and BuildText rebuilds on every
    // call.
    if (shown)
        shown->SetShown(fontsStamp, fontName, x, y, text);
    return CPRef(target);
}

int32_t CPFontManager::LoadFonts(const std::string& fileName)
{
    CPFileReader reader(fileName);
    if (plat::Failed(reader.Load()))
        return 0;
    const std::vector<CPFontDesc> descs =
        fontfile::Parse(std::string_view(reader.GetData(), size_t(reader.GetLength())));
    // Added in file order, so a later section of the same name replaces the earlier.
    for (const CPFontDesc& desc : descs)
        AddFont(desc.name, fontfile::Build(desc, kFontMaterialType));
    return int32_t(descs.size());
}
