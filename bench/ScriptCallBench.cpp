// Ten million script calls of ToInt against the same loop calling a bare C function
// that reads one number and pushes one, registered the same way, in one run. The
// counter "ratio" is ToInt's time over the bare call's.
#include "script/PScriptState.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace
{
constexpr const char* kToIntLoop = "local f = ToInt for i = 1, 10000000 do f(i + 0.5) end";
constexpr const char* kBareLoop = "local f = Bare for i = 1, 10000000 do f(i + 0.5) end";

int Bare(lua_State* L)
{
    lua_pushnumber(L, lua_tonumber(L, 1));
    return 1;
}

double SecondsFor(CPScriptState& lua, const char* loop)
{
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    if (!lua.RunString(loop, "=bench", error))
        return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ToIntAgainstBareCall(benchmark::State& state)
{
    CPScriptState lua;
    lua_pushcfunction(lua.Get(), Bare);
    lua_setglobal(lua.Get(), "Bare");
    double bareTotal = 0.0;
    double toIntTotal = 0.0;
    for (auto _ : state)
    {
        const double bare = SecondsFor(lua, kBareLoop);
        const double toInt = SecondsFor(lua, kToIntLoop);
        if (bare < 0.0 || toInt < 0.0)
        {
            state.SkipWithError("the Lua loop failed");
            return;
        }
        state.SetIterationTime(toInt);
        bareTotal += bare;
        toIntTotal += toInt;
    }
    const double calls = 1e7 * static_cast<double>(state.iterations());
    state.counters["bare_ns_per_call"] = bareTotal / calls * 1e9;
    state.counters["toint_ns_per_call"] = toIntTotal / calls * 1e9;
    state.counters["ratio"] = toIntTotal / bareTotal;
}
BENCHMARK(BM_ToIntAgainstBareCall)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
