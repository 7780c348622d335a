/*
 * Adjusts one driving parameter of the current car at a time while the game runs. The selector
 * lives in the renderer and indexes the table here: Pup and Pdown move it, Pleft and Pright change
 * the value it points to. The new value is written straight into the car and is not limited to a
 * range.
 */
#include "script/TuningFunctions.h"

#include "Render/PRender.h"
#include "core/PGameObject.h"
#include "game/PCar.h"
#include "game/PLevel.h"

#include <array>

namespace
{
// Pairs a member of the car with the amount one key step adds or takes away.
struct TunedParameter
{
    float CPCar::*value;
    float step;
};

// By selector: the wheel geometry, springs and damping, speeds, friction, acceleration and
// inertia, as the car's description orders them.
constexpr std::array<TunedParameter, 19> kTunedParameters = {{
    {&CPCar::sensorOffset, 0.01f},
    {&CPCar::sensorHeight, 0.01f},
    {&CPCar::sensorLength, 0.01f},
    {&CPCar::wheelRadius, 0.01f},
    {&CPCar::frontMinRadius, 0.01f},
    {&CPCar::backMinRadius, 0.01f},
    {&CPCar::frontSpring, 1.0f},
    {&CPCar::backSpring, 1.0f},
    {&CPCar::damping, 10.0f},
    {&CPCar::maxFrontSpeed, 1.0f},
    {&CPCar::maxRearSpeed, 1.0f},
    {&CPCar::frontFriction, 1.0f},
    {&CPCar::backFriction, 1.0f},
    {&CPCar::slide, 0.05f},
    {&CPCar::frontAcceleration, 1.0f},
    {&CPCar::backAcceleration, 1.0f},
    {&CPCar::brakeForce, 0.1f},
    {&CPCar::yaw, 0.05f},
    {&CPCar::pitch, 0.05f},
}};
// 19 rows give 18. The array size is written by hand, so dropping a row without lowering it would
// leave a last entry with a null member pointer that the selector can reach.
constexpr int32_t kLastSelector = static_cast<int32_t>(kTunedParameters.size()) - 1;

// Steps the selected parameter of the level's current car by `direction` steps.
void StepTunedParameter(float direction)
{
    const CPRender* render = GetRenderer();
    const CPLevel* level = GetCurrentLevel();
    if (!render || !level || !level->activeCar)
        return;
    // Null if the object is not a CPCar, in which case nothing is changed.
    auto* car = dynamic_cast<CPCar*>(level->activeCar->GetCar().Get());
    const int32_t selector = render->paramSelector;
    if (!car || selector < 0 || selector > kLastSelector)
        return;
    // Selector 8, for example, is the damping, so Pright adds 10 and Pleft takes 10 away.
    const TunedParameter& row = kTunedParameters[static_cast<size_t>(selector)];
    car->*row.value += direction * row.step;
}
} // namespace

namespace script
{
int Pup(lua_State*)
{
    if (CPRender* render = GetRenderer(); render && render->paramSelector > 0)
        --render->paramSelector;
    return 0;
}

int Pdown(lua_State*)
{
    if (CPRender* render = GetRenderer(); render && render->paramSelector < kLastSelector)
        ++render->paramSelector;
    return 0;
}

int Pleft(lua_State*)
{
    StepTunedParameter(-1.0f);
    return 0;
}

int Pright(lua_State*)
{
    StepTunedParameter(1.0f);
    return 0;
}
} // namespace script
