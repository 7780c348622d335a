/*
 * Gives scripts control over whole interfaces and answers two larger questions: what lies under a
 * point of the screen, and in which order the racers stand. Interfaces are made, drawn, activated
 * and have their buttons locked here, with the hovered element kept in step. The ray goes from the
 * camera through the screen point into the level. The race order is worked out anew on each call
 * from the records in the game data.
 */
#include "script/InterfaceFunctions.h"

#include "Render/PRender.h"
#include "core/PRayQuery.h"
#include "game/PCamera.h"
#include "game/PGameData.h"
#include "game/PLevel.h"
#include "interface/PButton.h"
#include "interface/PInterface.h"
#include "interface/PInterfaceInput.h"
#include "interface/PWindow.h"
#include "script/PScriptArgs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace script
{
// A refused name makes no interface: the script gets a null object.
int CreateInterface(lua_State* L)
{
    const std::string_view name = GameFileNameArg(L, 1);
    const int32_t layer = IntArg(L, 2);
    if (name.empty())
    {
        PushObject(L, nullptr);
        return 1;
    }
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
// Shared by both ways of activating, so that choosing the silent one does not change the priority.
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

// Acts only when the hovered element is a button; other hovered windows stay as they are.
int DeselectCurrentButton(lua_State* L)
{
    auto* screen = ObjectArgAs<CPInterface>(L, 1);
    CPWindow* hovered = screen ? screen->GetHovered() : nullptr;
    if (!hovered || !dynamic_cast<CPButton*>(hovered))
        return 0;
    // The button is told before it is forgotten: once the hovered element is cleared, nothing here
    // could still reach it to end its hover state.
    hovered->OnMouseOut(0.0f, 0.0f);
    screen->SetHovered(nullptr);
    return 0;
}

// Works on any window of that name, not only on buttons.
int LockButton(lua_State* L)
{
    auto* screen = ObjectArgAs<CPInterface>(L, 1);
    if (!screen)
        return 0;
    CPWindow* element = screen->FindWindow(StringArg(L, 2));
    if (!element)
        return 0;
    element->SetEnabled(false);
    // A locked element must not stay the hovered one, so it gets the same farewell as in
    // DeselectCurrentButton.
    if (screen->GetHovered() == element)
    {
        element->OnMouseOut(0.0f, 0.0f);
        screen->SetHovered(nullptr);
    }
    return 0;
}

// Only enables the element; a hover that LockButton ended is not brought back.
int UnlockButton(lua_State* L)
{
    auto* screen = ObjectArgAs<CPInterface>(L, 1);
    if (!screen)
        return 0;
    if (CPWindow* element = screen->FindWindow(StringArg(L, 2)))
        element->SetEnabled(true);
    return 0;
}

namespace
{
constexpr float kRayLength = 100000.0f;

// The product of two counts as 32-bit arithmetic gives it, without overflowing in C++.
int32_t WrappedProduct(int32_t a, int32_t b)
{
    // Multiplying in 64 bits and keeping the low 32 avoids signed overflow: 50000 times 50000 is
    // 2500000000 and comes out as -1794967296.
    return int32_t(uint32_t(int64_t(a) * int64_t(b)));
}
} // namespace

// Takes a screen point as fractions from the upper left corner. Answers whether the ray hit, the
// root object it hit, and the x, y and z of the point where it meets the ground. All five values
// are pushed without a camera too, so scripts can always unpack them.
int CrossInterfaceRay(lua_State* L)
{
    const float x = FloatArg(L, 1);
    const float y = FloatArg(L, 2);
    CPLevel* level = GetCurrentLevel();
    auto* chase = level ? level->GetCamera().As<CPCamera>() : nullptr;
    if (!chase)
    {
        PushBool(L, false);
        PushObject(L, nullptr);
        PushNumber(L, 0.0);
        PushNumber(L, 0.0);
        PushNumber(L, 0.0);
        return 5;
    }
    const CPPerspectiveCamera& camera = chase->MainView();
    // Fractions become clip coordinates with y turned over: 0.5, 0.5 gives 0, 0 and the corner 0,
    // 0 gives -1, 1. The inverse matrix then carries the point back into the level.
    const plat::Vector4 far = plat::Vec4Transform({2.0f * x - 1.0f, 1.0f - 2.0f * y, 1.0f, 1.0f},
                                                  camera.inverseViewProjection);
    const plat::Vector3 eye = camera.GetEye();
    // Undoes the perspective. A w of 0 cannot be divided by, so the eye stands in.
    const plat::Vector3 point =
        far.w != 0.0f ? plat::Vector3{far.x / far.w, far.y / far.w, far.z / far.w} : eye;
    CPRayQuery query;
    query.start = eye;
    query.direction = plat::Vec3Normalize(point - eye);
    query.distance = kRayLength;
    const bool hit = level->TraceRay(query);
    // A ray along the ground never meets it: the point under the eye stands in.
    const plat::Vector3& d = query.direction;
    // The ground is the plane z = 0, whatever the trace hit. From an eye at height 10 with
    // direction 0.6, 0, -0.8 the crossing lies 7.5 further along x.
    const bool meetsGround = d.z != 0.0f;
    PushBool(L, hit);
    PushObject(L, query.hitRoot.Get());
    PushNumber(L, meetsGround ? eye.x - d.x * eye.z / d.z : eye.x);
    PushNumber(L, meetsGround ? eye.y - d.y * eye.z / d.z : eye.y);
    PushNumber(L, 0.0);
    return 5;
}

int InitWarning(lua_State* L)
{
    if (CPRender* render = GetRenderer())
        render->DrawLoadingScreen(IntArg(L, 1));
    return 0;
}

// Answers the six racers' keys from the highest score to the lowest: "0" to "4" are computer cars
// and "10" is the player.
int SetPlayersPanel(lua_State* L)
{
    CPGameData* data = GetGameData();
    const CPLevel* level = GetCurrentLevel();
    if (!level || !data)
        return 0;
    // Participant "n" is the level's n-th racing computer car, whose laps are counted under
    // its own race-table key; a place without a car keeps the key "n".
    std::string keys[5] = {"0", "1", "2", "3", "4"};
    size_t found = 0;
    // Stops at five cars, the number of places; further racing cars do not enter the order.
    for (size_t i = 0; found < std::size(keys) && level->NextRacingComputerCar(i); ++i)
        keys[found++] = level->ComputerCarKey(i);
    std::vector<std::pair<int32_t, std::string>> scores;
    for (size_t n = 0; n < std::size(keys); ++n)
    {
        const CPCarRaceRecord& record = data->carRaceTable[keys[n]];
        // The score is lap times progress: lap 3 with progress 40 gives 120 and beats lap 2 with
        // progress 50, which gives 100. A lap or progress of 0 makes the whole score 0.
        scores.emplace_back(WrappedProduct(record.lap, record.progress), std::to_string(n));
    }
    scores.emplace_back(WrappedProduct(data->playerRace.progress, data->playerRace.lap), "10");
    // Equal scores keep their order, and the list is read from its end: among equals the key
    // added later comes first.
    std::stable_sort(scores.begin(), scores.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    NewList(L);
    int slot = 1;
    // With all scores at 0 the list reads "10", "4", "3", "2", "1", "0", so the player leads a
    // tie.
    for (auto it = scores.rbegin(); it != scores.rend(); ++it)
        SetListItem(L, slot++, std::string_view(it->second));
    return 1;
}
} // namespace script
