#include "tests/interface/InterfaceFixture.h"

#include "Render/PRenderObject.h"
#include "core/PObjectList.h"
#include "interface/PButton.h"
#include "script/PScriptState.h"

namespace
{
// The interface functions from Lua over the interface test's engine objects.
class InterfaceFunctionsTest : public InterfaceTest
{
  protected:
    void Run(const std::string& chunk)
    {
        std::string error;
        EXPECT_TRUE(lua.RunString(chunk, "=test", error)) << error;
    }

    std::string Name(const IPObject* object) const
    {
        return "StringToPointer('" + ObjectToText(object) + "')";
    }

    CPScriptState lua;
};

CPInterfaceRect Look(const std::string& name, float x, float v)
{
    return {name, x, 0, 64, 32, 0, v, 64, 32, {}, {}};
}
} // namespace

TEST_F(InterfaceFunctionsTest, ScriptsCreateDrawAndRebuildInterfaces)
{
    CPInterfaceWriter writer = Writer();
    writer.AddWindow(Look("back", 0, 0));
    Write("Data/Interface/menu1024.int", writer.GetText());
    Run("ui = CreateInterface('menu', 2)\n"
        "other = CreateInterface('menu', 2)\n"
        "UpdateInterface(ui)\n"
        "UpdateInterface(nil)\n"
        "UpdateInterfaceBuffers(12345)\n");
    ASSERT_EQ(InterfaceList().size(), 2u);
    CPInterface* screen = InterfaceList()[0];
    EXPECT_NE(screen, InterfaceList()[1]) << "every call makes a new interface";
    EXPECT_EQ(screen->GetName(), "menu");
    EXPECT_EQ(screen->GetElements().size(), 1u);
    EXPECT_EQ(screen->GetRenderObject()->GetMaterial().As<CPMaterial>()->GetType(), 202);
    EXPECT_EQ(list->GetFrameBatches().size(), 1u);

    screen->FindWindow("back")->SetVisible(false);
    Run("UpdateInterfaceBuffers(ui)");
    EXPECT_EQ(screen->GetRenderObject()->GetVertexCount(), 0);
}

TEST_F(InterfaceFunctionsTest, LockedButtonsLoseTheirHover)
{
    CPInterfaceWriter writer = Writer();
    writer.AddButton(Look("play", 0, 0), Look("o", 0, 32), Look("p", 0, 64));
    writer.AddButton(Look("quit", 100, 0), Look("o", 0, 32), Look("p", 0, 64));
    writer.AddWindow(Look("back", 0, 96));
    CPInterface* screen = Load(writer.GetText());
    auto* play = static_cast<CPButton*>(screen->FindWindow("play"));
    auto* quit = static_cast<CPButton*>(screen->FindWindow("quit"));
    play->OnMouseOver(0, 0);
    screen->SetHovered(play);
    quit->OnMouseOver(0, 0);
    Taken(listener);

    Run("local ui = " + Name(screen) +
        "\n"
        "LockButton(ui, 'quit')\n"
        "LockButton(ui, 'play')\n"
        "LockButton(ui, 'back')\n"
        "LockButton(ui, 'nothing')\n"
        "LockButton(nil, 'play')\n"
        "LockButton(nil)\n");
    EXPECT_FALSE(play->IsEnabled());
    EXPECT_FALSE(quit->IsEnabled());
    EXPECT_FALSE(screen->FindWindow("back")->IsEnabled());
    EXPECT_EQ(play->GetState(), CPButton::kNormal);
    EXPECT_EQ(quit->GetState(), CPButton::kNormal);
    EXPECT_EQ(screen->GetHovered(), nullptr);
    // Only the hovered button reports leaving.
    EXPECT_EQ(Taken(listener), (std::vector<std::string>{"mouse_button_out play"}));

    Run("local ui = " + Name(screen) +
        "\n"
        "UnlockButton(ui, 'play')\n"
        "UnlockButton(ui, 'nothing')\n"
        "UnlockButton(nil, 'quit')\n");
    EXPECT_TRUE(play->IsEnabled());
    EXPECT_FALSE(quit->IsEnabled());
}
