#include "interface/PTextObject.h"

#include "Render/PRenderObject.h"

#include <typeinfo>

CPTextObject::CPTextObject() : CPGameObject("text")
{
    SetDrawable(new CPRenderObject(this), kMeshNode);
}

CPTextObject* CPTextObject::From(IPObject* object)
{
    return object && typeid(*object) == typeid(CPTextObject) ? static_cast<CPTextObject*>(object)
                                                             : nullptr;
}

bool CPTextObject::Shows(uint64_t fontsStamp, const std::string& font, float x, float y,
                         const std::string& text) const
{
    return built && shown.fontsStamp == fontsStamp && shown.x == x && shown.y == y &&
           shown.text == text && shown.font == font;
}

void CPTextObject::SetShown(uint64_t fontsStamp, const std::string& font, float x, float y,
                            const std::string& text)
{
    shown.fontsStamp = fontsStamp;
    shown.font = font;
    shown.x = x;
    shown.y = y;
    shown.text = text;
    built = true;
}
