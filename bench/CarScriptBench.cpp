// A script steering the current car a million times (read the speed, set throttle and
// steering) against the same loop over two bare C functions that read and push as much,
// registered the same way, in one run. The counter "ratio" is the steering loop's time over
// the bare loop's.
#include "game/PLevel.h"
#include "game/PPlayer.h"
#include "script/PScriptState.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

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

double SecondsFor(CPScriptState& lua, const char* loop)
{
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    if (!lua.RunString(loop, "=bench", error))
        return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SteeringAgainstBareCalls(benchmark::State& state)
{
    CPLevel level;
    CPPlayer car;
    level.playerCar = &car;
    level.activeCar = &car;
    level.playerSpeed = 12.5f;
    CPScriptState lua;
    lua_pushcfunction(lua.Get(), BareSpeed);
    lua_setglobal(lua.Get(), "BareSpeed");
    lua_pushcfunction(lua.Get(), BareSteer);
    lua_setglobal(lua.Get(), "BareSteer");
    lua_pushlightuserdata(lua.Get(), &car);
    lua_setglobal(lua.Get(), "Car");

    double bareTotal = 0.0;
    double steerTotal = 0.0;
    for (auto _ : state)
    {
        const double bare = SecondsFor(lua, kBareLoop);
        const double steer = SecondsFor(lua, kSteerLoop);
        if (bare < 0.0 || steer < 0.0 || car.steering != bareSteering)
        {
            state.SkipWithError("the Lua loop failed");
            return;
        }
        state.SetIterationTime(steer);
        bareTotal += bare;
        steerTotal += steer;
    }
    const double loops = 1e6 * static_cast<double>(state.iterations());
    state.counters["bare_ns_per_loop"] = bareTotal / loops * 1e9;
    state.counters["steer_ns_per_loop"] = steerTotal / loops * 1e9;
    state.counters["ratio"] = steerTotal / bareTotal;
    level.playerCar = nullptr;
    level.activeCar = nullptr;
}
BENCHMARK(BM_SteeringAgainstBareCalls)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
