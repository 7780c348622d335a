// GetTime and UpdateRoundsTime from a script, a million calls each, against the same loop over
// a bare C function that reads and pushes as much (three numbers; a number and a table of forty
// entries), registered the same way, in one run. The counter "ratio" is the engine function's
// loop time over the bare loop's.
#include "bench/ScriptLoopBench.h"
#include "game/PGameData.h"

namespace
{
constexpr int kRounds = 10;
float bareLapTime = 75.25f;

int BareTime(lua_State* L)
{
    const auto whole = static_cast<int>(bareLapTime);
    lua_pushnumber(L, whole / 60);
    lua_pushnumber(L, whole % 60);
    lua_pushnumber(L, static_cast<int>((bareLapTime - whole) * 100.0f));
    return 3;
}

int BareRounds(lua_State* L)
{
    lua_pushnumber(L, 4 * kRounds);
    lua_createtable(L, 4 * kRounds, 0);
    for (int k = 0; k < 4 * kRounds; k += 4)
    {
        for (int i = 1; i <= 3; ++i)
        {
            lua_pushnumber(L, bareLapTime);
            lua_rawseti(L, -2, k + i);
        }
        lua_pushboolean(L, k < 8);
        lua_rawseti(L, -2, k + 4);
    }
    return 2;
}

// The player in lap 3 of a race with two finished laps.
struct RaceInProgress
{
    RaceInProgress()
    {
        data.playerRace.lap = 3;
        data.playerRace.lapTimes = {75.25f, 59.999f, 12.5f};
        SetGameData(&data);
    }
    ~RaceInProgress() { SetGameData(nullptr); }

    CPGameData data;
};

void RunAgainstBare(benchmark::State& state, lua_CFunction bare, const scriptbench::LoopPair& loops)
{
    RaceInProgress race;
    CPScriptState lua;
    scriptbench::SetFunction(lua, "Bare", bare);
    scriptbench::CompareLoops(state, lua, loops);
}

void BM_GetTimeAgainstBareCall(benchmark::State& state)
{
    RunAgainstBare(state, BareTime,
                   {"local f = GetTime for i = 1, 1000000 do local m, s, h = f() end",
                    "local f = Bare for i = 1, 1000000 do local m, s, h = f() end", 1e6,
                    "gettime"});
}
BENCHMARK(BM_GetTimeAgainstBareCall)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_UpdateRoundsTimeAgainstBareCall(benchmark::State& state)
{
    RunAgainstBare(state, BareRounds,
                   {"local f = UpdateRoundsTime for i = 1, 1000000 do local n, t = f() end",
                    "local f = Bare for i = 1, 1000000 do local n, t = f() end", 1e6, "rounds"});
}
BENCHMARK(BM_UpdateRoundsTimeAgainstBareCall)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
