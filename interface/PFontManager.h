#pragma once

#include "Render/PVertex.h"
#include "core/PConfig.h"
#include "core/PObject.h"
#include "interface/PTextObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CPFont;

// The fonts by name, and the drawing of a text into a text object's render object as one
// quad per character. The driver makes the one instance and gives it its fonts.
class CPFontManager
{
  public:
    static constexpr const char* kFontsFile = "Data\\Interface\\fonts.cfg";
    // 16-bit indices reach 65,536 vertices: the characters of one text past this draw nothing.
    static constexpr size_t kMaxGlyphQuads = 16384;
    // Fonts draw above the interfaces' own quads, in a material of their own.
    static constexpr int32_t kFontMaterialType = 210;

    CPFontManager();
    virtual ~CPFontManager();
    CPFontManager(const CPFontManager&) = delete;
    CPFontManager& operator=(const CPFontManager&) = delete;

    // Rebuilds the glyph quads of a text object (a game object whose drawable is a render
    // object, kind 0) for the text at (x, y), the top left corner of the first glyph, and
    // gives it the font's material. "^" starts a new line. Answers the render object, or
    // null when the object has no such drawable. A font that is not registered draws
    // nothing and is reported once. A CPTextObject already showing that text there in that
    // font, with the fonts unchanged since, is left as it is.
    CPRef BuildText(const CPRef& textObject, float x, float y, const std::string& fontName,
                    const std::string& text)
    {
        // Inline: scripts set most texts again as they are shown, every frame.
        if (const CPTextObject* shown = CPTextObject::From(textObject.Get());
            shown && shown->Shows(fontsStamp, fontName, x, y, text))
            return shown->GetDrawable();
        return RebuildText(textObject, x, y, fontName, text);
    }

    // Files a font under a name, replacing (and deleting) one filed there before.
    void AddFont(const std::string& name, std::unique_ptr<CPFont> font);
    const CPFont* FindFont(const std::string& name) const;
    size_t GetFontCount() const { return fonts.size(); }
    // Changes whenever any manager's fonts change, and differs between managers.
    uint64_t GetFontsStamp() const { return fontsStamp; }

    // Reads a fonts file (see CPFontFile); answers the number of fonts it filed.
    int32_t LoadFonts(const std::string& fileName);

  private:
    CPRef RebuildText(const CPRef& textObject, float x, float y, const std::string& fontName,
                      const std::string& text);

    std::unordered_map<std::string, std::unique_ptr<CPFont>, CPKeyHash> fonts;
    std::unordered_set<std::string> reportedNames;
    uint64_t fontsStamp = 0;
    // The glyphs of the text being built, kept to spare an allocation per text.
    std::vector<CPVertex> glyphVertices;
    std::vector<uint16_t> glyphIndices;
};

// The single manager, or null while none exists.
CPFontManager* GetFontManager();
