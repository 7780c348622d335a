#include "interface/PInterfaceInput.h"

#include "core/PCommandDispatcher.h"
#include "core/PObjectList.h"
#include "core/PSettings.h"
#include "interface/PFields.h"
#include "interface/PInterface.h"
#include "interface/PWindow.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
float ScreenFraction(float value, int32_t size)
{
    return size != 0 ? value / float(size) : 0.0f;
}

// Interfaces may be made or deleted by what an event leads to: walk the handles of the ones
// listed now and skip the ones that have gone. A handle is found in constant time, so the walk
// grows with the number of interfaces, and it never names one made later at a freed address.
template <class Action> void ForEachInterface(Action action)
{
    const CPObjectList& live = CPObjectList::Global();
    std::vector<uint64_t> handles;
    handles.reserve(InterfaceList().size());
    for (const CPInterface* screen : InterfaceList())
        handles.push_back(live.HandleOf(screen));
    for (const uint64_t handle : handles)
        if (IPObject* screen = live.FindByHandle(handle))
            action(static_cast<CPInterface&>(*screen));
}

template <class Hook> void DispatchPress(Hook hook)
{
    ForEachInterface(
        [&hook](CPInterface& screen)
        {
            CPWindow* element = screen.GetHovered();
            if (screen.IsInterfaceActive() && element && hook(*element))
                screen.RebuildBuffers();
        });
}
} // namespace

void DispatchMouseMove(float x, float y)
{
    const std::string params = FixedText(ScreenFraction(x, cfg::screenWidth), 2) + "," +
                               FixedText(ScreenFraction(y, cfg::screenHeight), 2);
    if (CPCommandDispatcher* dispatcher = GetCommandDispatcher())
        dispatcher->SendByCategory("interface", "mouse_move", params);
    ForEachInterface([x, y](CPInterface& screen) { screen.OnMouseMove(x, y); });
}

void DispatchMouseDown(int32_t button, float x, float y)
{
    DispatchPress([=](CPWindow& element) { return element.OnMouseDown(button, x, y); });
}

void DispatchMouseUp(int32_t button, float x, float y)
{
    DispatchPress([=](CPWindow& element) { return element.OnMouseUp(button, x, y); });
}

void StepMenuRight()
{
    ForEachInterface([](CPInterface& screen) { screen.StepHoverRight(); });
}

void StepMenuLeft()
{
    ForEachInterface([](CPInterface& screen) { screen.StepHoverLeft(); });
}
