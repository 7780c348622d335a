// One million script calls each of SetText and GetWindowPosition on an interface, against the
// same loops calling bare C functions that read the same arguments and push the same results,
// registered the same way, in one run. The counters "ratio" are each function's time over its
// bare call's. Target: at most 2. SetText sets a display text to the one-character text it
// already shows, as a display refreshed every frame does; the same with the text changing on
// every call (its glyphs built each time) is measured beside it, without a target.
#include "bench/InterfaceBenchSetup.h"
#include "core/PObjectList.h"
#include "game/PGameData.h"
#include "script/PScriptState.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace
{
int BareSetText(lua_State* L)
{
    benchmark::DoNotOptimize(lua_touserdata(L, 1));
    benchmark::DoNotOptimize(lua_tostring(L, 2));
    benchmark::DoNotOptimize(lua_tostring(L, 3));
    return 0;
}

int BareGetPosition(lua_State* L)
{
    benchmark::DoNotOptimize(lua_touserdata(L, 1));
    benchmark::DoNotOptimize(lua_tostring(L, 2));
    lua_pushnumber(L, 9.5);
    lua_pushnumber(L, 19.5);
    return 2;
}

// A display of one window and one text.
struct Display : InterfaceBenchSetup
{
    Display() : InterfaceBenchSetup("uiscript")
    {
        SetGameData(&gameData);
        AddSmallFont(fonts);
        CPInterfaceWriter writer = Writer();
        writer.AddWindow({"w", 10, 20, 64, 32, 0, 0, 64, 32, {}, {}});
        writer.AddStaticText("t", "small", 10, 10, "k");
        Load(writer, "display", screen);

        lua_State* L = lua.Get();
        lua_pushcfunction(L, BareSetText);
        lua_setglobal(L, "BareSetText");
        lua_pushcfunction(L, BareGetPosition);
        lua_setglobal(L, "BareGetPosition");
        std::string error;
        lua.RunString("UI = StringToPointer('" + ObjectToText(&screen) + "')", "=bench", error);
    }

    ~Display() { SetGameData(nullptr); }

    double SecondsFor(const std::string& function, const std::string& arguments)
    {
        const std::string loop =
            "local f, ui = " + function + ", UI for i = 1, 1000000 do f(ui, " + arguments + ") end";
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        if (!lua.RunString(loop, "=bench", error))
            return -1.0;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    CPFontManager fonts;
    CPGameData gameData;
    CPInterface screen;
    CPScriptState lua;
};

void Compare(benchmark::State& state, const char* function, const char* bare,
             const char* arguments)
{
    Display display;
    double bareTotal = 0.0;
    double total = 0.0;
    for (auto _ : state)
    {
        const double bareTime = display.SecondsFor(bare, arguments);
        const double time = display.SecondsFor(function, arguments);
        if (bareTime < 0.0 || time < 0.0)
        {
            state.SkipWithError("the Lua loop failed");
            return;
        }
        state.SetIterationTime(time);
        bareTotal += bareTime;
        total += time;
    }
    const double calls = 1e6 * double(state.iterations());
    state.counters["bare_ns_per_call"] = bareTotal / calls * 1e9;
    state.counters["ns_per_call"] = total / calls * 1e9;
    state.counters["ratio"] = total / bareTotal;
}

void BM_SetTextAgainstBareCall(benchmark::State& state)
{
    Compare(state, "SetText", "BareSetText", "'t', 'x'");
}
BENCHMARK(BM_SetTextAgainstBareCall)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SetTextChangingAgainstBareCall(benchmark::State& state)
{
    Compare(state, "SetText", "BareSetText", "'t', i % 2 == 0 and 'x' or 'y'");
}
BENCHMARK(BM_SetTextChangingAgainstBareCall)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_GetWindowPositionAgainstBareCall(benchmark::State& state)
{
    Compare(state, "GetWindowPosition", "BareGetPosition", "'w'");
}
BENCHMARK(BM_GetWindowPositionAgainstBareCall)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
