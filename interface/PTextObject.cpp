/*
 * Creates the text's render object once and records what its quads were last built from, so that
 * Shows can spare a rebuild.
 */
#include "interface/PTextObject.h"

#include "Render/PRenderObject.h"

CPTextObject::CPTextObject() : CPGameObject("text")
{
    SetDrawable(new CPRenderObject(this), kMeshNode);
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
