#pragma once

// A Lua loop over engine functions timed against the same loop over bare C functions that
// read and push as much, both in one Lua state and in the same run, so that a busy machine
// slows both alike. Each iteration runs the bare loop, then the measured one; the measured
// loop's time is the benchmark's time.
#include "script/PScriptState.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>

namespace scriptbench
{
// Seconds the chunk took, or -1 when it raised an error.
inline double SecondsFor(CPScriptState& lua, const char* chunk)
{
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    if (!lua.RunString(chunk, "=bench", error))
        return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline void SetFunction(CPScriptState& lua, const char* name, lua_CFunction function)
{
    lua_pushcfunction(lua.Get(), function);
    lua_setglobal(lua.Get(), name);
}

struct LoopPair
{
    const char* measured; // the loop over the engine functions
    const char* bare;     // the same loop over the bare functions
    double rounds;        // loop rounds in each chunk
    std::string name;     // counters "<name>_ns_per_round" and "bare_ns_per_round"
};

// Runs both loops each iteration and reports their times a round and "ratio", the measured
// loop's time over the bare loop's. `agrees`, when given, checks after each iteration that
// both loops did the same work.
inline void CompareLoops(benchmark::State& state, CPScriptState& lua, const LoopPair& loops,
                         const std::function<bool()>& agrees = {})
{
    double bareTotal = 0.0;
    double measuredTotal = 0.0;
    for (auto _ : state)
    {
        const double bare = SecondsFor(lua, loops.bare);
        const double measured = SecondsFor(lua, loops.measured);
        if (bare < 0.0 || measured < 0.0 || (agrees && !agrees()))
        {
            state.SkipWithError("the Lua loop failed");
            return;
        }
        state.SetIterationTime(measured);
        bareTotal += bare;
        measuredTotal += measured;
    }
    const double rounds = loops.rounds * static_cast<double>(state.iterations());
    state.counters["bare_ns_per_round"] = bareTotal / rounds * 1e9;
    state.counters[loops.name + "_ns_per_round"] = measuredTotal / rounds * 1e9;
    state.counters["ratio"] = measuredTotal / bareTotal;
}
} // namespace scriptbench
