#include "script/InterfaceFunctions.h"

#include "interface/PButton.h"
#include "interface/PInterface.h"
#include "interface/PInterfaceInput.h"
#include "interface/PWindow.h"
#include "script/PScriptArgs.h"

#include <string>

namespace script
{
int CreateInterface(lua_State* L)
{
    const std::string_view name = StringArg(L, 1);
    const int32_t layer = IntArg(L, 2);
    // The driver deletes the interfaces of InterfaceList when it ends.
    auto* made = new CPInterface();
    made->Load(std::string(name), layer);
    PushObject(L, made);
    return 1;
}

int UpdateInterface(lua_State* L)
{
    if (auto* screen = ObjectArgAs<CPInterface>(L, 1))
        screen->Render();
    return 0;
}

int UpdateInterfaceBuffers(lua_State* L)
{
    if (auto* screen = ObjectArgAs<CPInterface>(L, 1))
        screen->RebuildBuffers();
    return 0;
}

namespace
{
constexpr int32_t kInterfacePriority = 450;
}

int ActivateInterface(lua_State* L)
{
    if (auto* screen = ObjectArgAs<CPInterface>(L, 1))
        screen->Activate(kInterfacePriority);
    return 0;
}

int SilentActivateInterface(lua_State* L)
{
    if (auto* screen = ObjectArgAs<CPInterface>(L, 1))
        screen->ActivateSilently(kInterfacePriority);
    return 0;
}

int IMenuRight(lua_State*)
{
    StepMenuRight();
    return 0;
}

int IMenuLeft(lua_State*)
{
    StepMenuLeft();
    return 0;
}

int DeselectCurrentButton(lua_State* L)
{
    auto* screen = ObjectArgAs<CPInterface>(L, 1);
    CPWindow* hovered = screen ? screen->GetHovered() : nullptr;
    if (!hovered || !dynamic_cast<CPButton*>(hovered))
        return 0;
    hovered->OnMouseOut(0.0f, 0.0f);
    screen->SetHovered(nullptr);
    return 0;
}

int LockButton(lua_State* L)
{
    auto* screen = ObjectArgAs<CPInterface>(L, 1);
    if (!screen)
        return 0;
    CPWindow* element = screen->FindWindow(std::string(StringArg(L, 2)));
    if (!element)
        return 0;
    element->SetEnabled(false);
    if (screen->GetHovered() == element)
    {
        element->OnMouseOut(0.0f, 0.0f);
        screen->SetHovered(nullptr);
    }
    return 0;
}

int UnlockButton(lua_State* L)
{
    auto* screen = ObjectArgAs<CPInterface>(L, 1);
    if (!screen)
        return 0;
    if (CPWindow* element = screen->FindWindow(std::string(StringArg(L, 2))))
        element->SetEnabled(true);
    return 0;
}
} // namespace script
