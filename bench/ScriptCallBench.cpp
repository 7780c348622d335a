// Ten million script calls of ToInt against the same loop calling a bare C function
// that reads one number and pushes one, registered the same way, in one run. The
// counter "ratio" is ToInt's time over the bare call's.
#include "bench/ScriptLoopBench.h"

namespace
{
int Bare(lua_State* L)
{
    lua_pushnumber(L, lua_tonumber(L, 1));
    return 1;
}

void BM_ToIntAgainstBareCall(benchmark::State& state)
{
    CPScriptState lua;
    scriptbench::SetFunction(lua, "Bare", Bare);
    scriptbench::CompareLoops(state, lua,
                              {"local f = ToInt for i = 1, 10000000 do f(i + 0.5) end",
                               "local f = Bare for i = 1, 10000000 do f(i + 0.5) end", 1e7,
                               "toint"});
}
BENCHMARK(BM_ToIntAgainstBareCall)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
