// Interface files: the input is "Data\Interface\fuzz1024.int". It is loaded with a dispatcher,
// game data and a font, every element then takes the mouse events at points taken from the
// input and every text field the input's bytes as keys. The quads must stay within what the
// input could describe and every index must name a vertex of its own render object.
#include "Render/PRenderObject.h"
#include "core/PCommandDispatcher.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzGameFolder.h"
#include "game/PGameData.h"
#include "interface/PButton.h"
#include "interface/PEditBox.h"
#include "interface/PFont.h"
#include "interface/PFontManager.h"
#include "interface/PInterface.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace
{
void CheckQuads(const CPRenderObject& quads)
{
    FuzzCheck(quads.GetIndexCount() % 6 == 0);
    FuzzCheck(quads.GetVertexCount() / 4 == quads.GetIndexCount() / 6);
    for (uint16_t index : quads.GetIndices())
        FuzzCheck(index < quads.GetVertexCount());
}

void CheckTree(const CPInterface& screen, size_t size)
{
    // Every element line and every text line holds at least its keyword and a line break.
    FuzzCheck(screen.GetElements().size() <= size / 2);
    FuzzCheck(screen.GetChildren().size() <= size / 2);
    CheckQuads(*screen.GetRenderObject());
    for (const CPRef& child : screen.GetChildren())
        CheckQuads(*child.As<CPGameObject>()->GetDrawable().As<CPRenderObject>());
}

void Play(CPInterface& screen, const uint8_t* data, size_t size)
{
    size_t at = 0;
    auto next = [&]() { return size ? float(data[at++ % size]) * 4.0f : 0.0f; };
    for (const CPRef& held : screen.GetElements())
    {
        auto* element = held.As<CPWindow>();
        const float x = next();
        const float y = next();
        element->HitTest(x, y);
        element->OnMouseOver(x, y);
        element->OnMouseDown(0, x, y);
        element->OnMouseUp(0, x, y);
        element->OnMouseOut(x, y);
        element->SetEnabled(false);
        element->SetVisible(true);
    }
    for (const auto& [fieldName, held] : screen.GetEditBoxes())
    {
        auto* box = held.As<CPEditBox>();
        for (size_t i = 0; i < size && i < 64; ++i)
            box->ProcessKey(data[i]);
        box->SetText(std::string_view(reinterpret_cast<const char*>(data), size));
        FuzzCheck(box->GetText().size() <= size_t(std::max(box->GetLimit(), 0)));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzGameFolder folder("interface");
    static CPCommandDispatcher* const dispatcher = new CPCommandDispatcher;
    static CPGameData* const gameData = new CPGameData;
    static CPFontManager* const fonts = []
    {
        auto* made = new CPFontManager;
        auto font = std::make_unique<CPFont>();
        font->lineHeight = 16.0f;
        font->widths.fill(10.0f);
        made->AddFont("small", std::move(font));
        return made;
    }();
    SetCommandDispatcher(dispatcher);
    SetGameData(gameData);
    (void)fonts;
    if (!folder.Write("Data/Interface/fuzz1024.int", data, size))
        return 0;

    auto screen = std::make_unique<CPInterface>();
    screen->Load("fuzz", 1);
    CheckTree(*screen, size);
    Play(*screen, data, size);
    screen->RebuildBuffers();
    CheckTree(*screen, size);
    gameData->texts.clear();
    return 0;
}
