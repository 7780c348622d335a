/*
 * Answers script questions about the cars of the current level, looking everything up afresh on
 * each call and keeping no state between calls. The side checks and nearest-car searches walk the
 * opponents by index and select them by participantFlags and damage. The remaining functions trace
 * a ray, compare the current car's motion with the camera, or project a car's box to the screen.
 * Several return no results when the level or a needed object is absent, which a script sees as
 * nil.
 */
#include "script/NeighbourFunctions.h"

#include "core/PGeometryUtil.h"
#include "core/PRayQuery.h"
#include "core/PSettings.h"
#include "game/PCamera.h"
#include "script/PScriptArgs.h"
#include "script/RaceAccess.h"

#include <algorithm>

namespace
{
using namespace script;

// The opponents that count for the side checks and the narrow searches.
constexpr size_t kLeadingCars = 5;
constexpr size_t kWideCars = 20;
// Also the reach of the search, since it is the first distance to beat: an opponent farther away
// than this is never answered.
constexpr float kNoCarDistance = 10000.0f;

// 1 when one of the leading opponents of the side is still whole.
int SideHasCarsLeft(uint32_t side)
{
    const CPLevel* level = GetCurrentLevel();
    if (!level)
        return 0;
    // An index without an opponent is skipped, not taken as the end. A car with damage of 100 or
    // more no longer counts for its side.
    for (size_t i = 0; i < kLeadingCars; ++i)
        if (const CPPlayer* car = Opponent(*level, i);
            car && (car->participantFlags & side) != 0 && car->damage < 100.0f)
            return 1;
    return 0;
}

// The best candidate so far; car stays null until one within reach is found.
struct NearestCar
{
    const CPPlayer* car = nullptr;
    float distance = kNoCarDistance;
};

// The opponents first (a later car wins a tie), then the current car, which must be nearer.
template <class Candidate>
int PushNearestCar(lua_State* L, const plat::Vector3& point, size_t count, uint32_t currentSide,
                   Candidate candidate)
{
    const CPLevel* level = GetCurrentLevel();
    if (!level)
        return 0;
    NearestCar best;
    for (size_t i = 0; i < count; ++i)
    {
        const CPPlayer* car = Opponent(*level, i);
        if (!car || !candidate(*car))
            continue;
        const float distance = plat::Vec3Length(point - car->GetPosition());
        if (distance <= best.distance)
            best = {car, distance};
    }
    // The current car is judged by its side flag alone; candidate is not asked, so its damage
    // plays no part.
    if (const CPPlayer* car = CurrentCar(*level); car && (car->participantFlags & currentSide))
    {
        const float distance = plat::Vec3Length(point - car->GetPosition());
        if (distance < best.distance)
            best = {car, distance};
    }
    if (!best.car)
        return 0;
    // Five results: the three coordinates, the car and its distance.
    const plat::Vector3& at = best.car->GetPosition();
    PushNumber(L, at.x);
    PushNumber(L, at.y);
    PushNumber(L, at.z);
    PushObject(L, const_cast<CPPlayer*>(best.car));
    PushNumber(L, best.distance);
    return 5;
}

} // namespace

namespace script
{
int IsLightLeft(lua_State* L)
{
    // A number, not a boolean: Lua treats 0 as true, so scripts have to compare the result with 0
    // or 1.
    PushNumber(L, SideHasCarsLeft(CPPlayer::kSunguard));
    return 1;
}

int IsDarkLeft(lua_State* L)
{
    PushNumber(L, SideHasCarsLeft(CPPlayer::kMoonguard));
    return 1;
}

// Wide: twenty opponents, traffic cars and destroyed ones too.
int GetNearestSunguardPlayer(lua_State* L)
{
    const plat::Vector3 point = VectorArg(L, 1);
    const bool wide = BoolArg(L, 4);
    return PushNearestCar(L, point, wide ? kWideCars : kLeadingCars, CPPlayer::kSunguard,
                          [wide](const CPPlayer& car)
                          {
                              // Damage matters only to the first test. In a wide search a traffic
                              // car passes however damaged it is, while a Sunguard car at 100
                              // damage passes only if it also has the traffic flag.
                              const uint32_t flags = car.participantFlags;
                              return ((flags & CPPlayer::kSunguard) && car.damage < 100.0f) ||
                                     (wide && (flags & CPPlayer::kTraffic));
                          });
}

int GetNearestMoonguardPlayer(lua_State* L)
{
    const plat::Vector3 point = VectorArg(L, 1);
    // No damage test here, unlike the Sunguard search, so destroyed Moonguard cars are found too.
    return PushNearestCar(L, point, kLeadingCars, CPPlayer::kMoonguard,
                          [](const CPPlayer& car)
                          { return (car.participantFlags & CPPlayer::kMoonguard) != 0; });
}

int CrossPlayerRay(lua_State* L)
{
    const plat::Vector3 start = VectorArg(L, 1);
    const plat::Vector3 delta = VectorArg(L, 4);
    const float length = plat::Vec3Length(delta);
    CPRayQuery query;
    query.start = start;
    query.distance = length;
    // The query takes a unit direction and a separate distance: a delta of (0, 0, 10) becomes
    // direction (0, 0, 1) and distance 10.
    query.direction = delta * (1.0f / length);
    CPLevel* level = GetCurrentLevel();
    const bool clear = level && !level->TracePlayerRay(query);
    // A clear ray answers the direction scaled by the query's distance, both read after the trace.
    // A blocked ray, or having no level, answers the direction unscaled along with false.
    const plat::Vector3 reach = clear ? query.direction * query.distance : query.direction;
    PushBool(L, clear);
    PushVector(L, reach);
    return 4;
}

// Forward means within a quarter turn of where the camera looks.
int IsPlayerMoveForward(lua_State* L)
{
    const CPLevel* level = GetCurrentLevel();
    const CPPlayer* car = level ? CurrentCar(*level) : nullptr;
    if (!car || !level->camera)
        return 0;
    const CPCamera& camera = *level->camera;
    // A fixed view looks at its own point, not at the camera's target.
    const plat::Vector3& focus = camera.fixedView ? camera.fixedLookAt : camera.target;
    const plat::Vector3 view = plat::Vec3Normalize(focus - camera.GetEyePosition());
    const plat::Vector4 velocity = car->GetVelocity();
    const plat::Vector3 heading = plat::Vec3Normalize({velocity.x, velocity.y, velocity.z});
    const float turn = ClampedAcos(plat::Vec3Dot(heading, view));
    // The same as turn <= pi / 2. A heading 60 degrees off the view gives 1.05 + 1.57 = 2.62 and
    // is forward; 120 degrees gives 3.67 and is not.
    PushBool(L, turn + 1.5707964f <= 3.1415927f);
    return 1;
}

int IsPlayerMovingBackwards(lua_State* L)
{
    const CPLevel* level = GetCurrentLevel();
    if (!level)
        return 0;
    // The level's own judgement, not derived from the camera test in IsPlayerMoveForward.
    PushBool(L, level->IsPlayerMovingBackwards());
    return 1;
}

// The bar's left and top in screen pixels and its length; off screen for a car out of view.
int GetHelthBarCoord(lua_State* L)
{
    const CPLevel* level = GetCurrentLevel();
    if (!level)
        return 0;
    const auto* car = ObjectArgAs<CPPlayer>(L, 1);
    const CPPerspectiveCamera* view = level->camera ? &level->camera->MainView() : nullptr;
    bool inView = car && view;
    if (inView)
    {
        const plat::Vector3 look = plat::Vec3Normalize(view->target - view->eye);
        const plat::Vector3 toCar = plat::Vec3Normalize(car->GetPosition() - view->eye);
        // The two factors cancel out, apart from rounding. The angle off the view axis is compared
        // with the whole field of view, not half of it, so cars somewhat beyond the screen edge
        // still pass.
        const float fov = view->fieldOfView * 57.295776f * 0.017453292f;
        inView = ClampedAcos(plat::Vec3Dot(look, toCar)) <= fov;
    }
    if (!inView)
    {
        // Three numbers are returned here as well, so a script can place the bar without testing
        // for nil; the zero length leaves nothing to draw.
        PushNumber(L, -100.0);
        PushNumber(L, -100.0);
        PushNumber(L, 0.0);
        return 3;
    }
    float left = 0.0f;
    float top = 0.0f;
    bool first = true;
    // The bar starts at the smallest x and y among the projected corners. The first corner seeds
    // both minimums, because a starting 0 would win over corners that are all positive.
    for (const plat::Vector3& corner : car->GetLocalBox().corners)
    {
        const plat::Vector4 p = plat::Vec3Transform(corner * 0.5f, view->viewProjection);
        const float sx = p.x / p.w;
        // Projected y grows upward and screen y downward, hence the sign; the smallest value is
        // then the top.
        const float sy = -(p.y / p.w);
        left = first ? sx : std::min(left, sx);
        top = first ? sy : std::min(top, sy);
        first = false;
    }
    // Maps -1..1 to pixels: left = -0.5 on a screen 1280 wide gives 0.5 * 1280 * 0.5 = 320.
    PushNumber(L, (left + 1.0f) * float(cfg::screenWidth) * 0.5f);
    PushNumber(L, (top + 1.0f) * float(cfg::screenHeight) * 0.5f);
    // The length shrinks with damage: about 47 for an undamaged car, 23.5 at 50 damage and 0 at
    // 100.
    PushNumber(L, (100.0f - car->damage) * 0.47001317f);
    return 3;
}
} // namespace script
