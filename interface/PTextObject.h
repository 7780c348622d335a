#pragma once

#include "core/PGameObject.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <typeinfo>

// Whether two texts are the same. Interface texts and font names are short, and scripts set
// them every frame: short ones are compared here byte by byte, sparing a library call each.
inline bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    if (a.size() > 16)
        return std::memcmp(a.data(), b.data(), a.size()) == 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The game object an interface text is drawn into: a render object of glyph quads, and what
// those quads show. The font manager is the only one that builds them; it asks first, so a
// script setting the same text every frame costs a comparison, not a rebuild.
class CPTextObject final : public CPGameObject
{
  public:
    CPTextObject();

    // The object itself when it is a text object, else null; cheaper than a dynamic_cast on
    // the path every SetText takes, which is why the class is final.
    static CPTextObject* From(IPObject* object)
    {
        return object && typeid(*object) == typeid(CPTextObject)
                   ? static_cast<CPTextObject*>(object)
                   : nullptr;
    }

    bool Shows(uint64_t fontsStamp, const std::string& font, float x, float y,
               const std::string& text) const
    {
        return built && shown.fontsStamp == fontsStamp && shown.x == x && shown.y == y &&
               SameText(shown.text, text) && SameText(shown.font, font);
    }
    void SetShown(uint64_t fontsStamp, const std::string& font, float x, float y,
                  const std::string& text);

  private:
    // What the last build drew: the text at a place in a font, with the fonts as they stood.
    struct Shown
    {
        uint64_t fontsStamp = 0;
        std::string font;
        float x = 0.0f;
        float y = 0.0f;
        std::string text;
    };

    Shown shown;
    // Nothing is drawn until the first build.
    bool built = false;
};
