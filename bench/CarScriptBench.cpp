// A script steering the current car a million times (read the speed, set throttle and
// steering) against the same loop over two bare C functions that read and push as much,
// registered the same way, in one run. The counter "ratio" is the steering loop's time over
// the bare loop's.
#include "bench/ScriptLoopBench.h"
#include "game/PLevel.h"
#include "game/PPlayer.h"
#include "script/PScriptArgs.h"

namespace
{
constexpr const char* kSteerLoop = R"(
    local speed, steer, car = GetPlayerSpeed, SetCarParams, Car
    for i = 1, 1000000 do steer(car, 1, speed() * 0.01) end)";
constexpr const char* kBareLoop = R"(
    local speed, steer, car = BareSpeed, BareSteer, Car
    for i = 1, 1000000 do steer(car, 1, speed() * 0.01) end)";

float bareThrottle = 0.0f;
float bareSteering = 0.0f;

int BareSpeed(lua_State* L)
{
    lua_pushnumber(L, 12.5);
    return 1;
}

int BareSteer(lua_State* L)
{
    if (lua_touserdata(L, 1))
    {
        bareThrottle = static_cast<float>(lua_tonumber(L, 2));
        bareSteering = static_cast<float>(lua_tonumber(L, 3));
    }
    return 0;
}

void BM_SteeringAgainstBareCalls(benchmark::State& state)
{
    CPLevel level;
    CPPlayer car;
    level.playerCar = &car;
    level.activeCar = &car;
    level.playerSpeed = 12.5f;
    CPScriptState lua;
    scriptbench::SetFunction(lua, "BareSpeed", BareSpeed);
    scriptbench::SetFunction(lua, "BareSteer", BareSteer);
    script::PushObject(lua.Get(), &car);
    lua_setglobal(lua.Get(), "Car");

    scriptbench::CompareLoops(state, lua, {kSteerLoop, kBareLoop, 1e6, "steer"},
                              [&car] { return car.steering == bareSteering; });
    level.playerCar = nullptr;
    level.activeCar = nullptr;
}
BENCHMARK(BM_SteeringAgainstBareCalls)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
