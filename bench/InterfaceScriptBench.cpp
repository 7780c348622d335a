// One million script calls each of SetText (a display text of one character, stored and drawn)
// and GetWindowPosition on an interface, against the same loops calling bare C functions that
// read the same arguments and push the same results, registered the same way, in one run. The
// counters "ratio" are each function's time over its bare call's. Target: at most 2.
#include "Render/PEffectManager.h"
#include "Render/PMaterialManager.h"
#include "Render/PRender.h"
#include "Render/PTextureManager.h"
#include "core/PObjectList.h"
#include "core/PSettings.h"
#include "game/PGameData.h"
#include "interface/PFont.h"
#include "interface/PFontManager.h"
#include "interface/PInterface.h"
#include "platform/gfx/Device.h"
#include "script/PScriptState.h"
#include "writers/PInterfaceWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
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

// A game folder of its own with a display of one window and one text, current while it lives.
struct Display
{
    Display()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brelockuiscript.XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        previous = std::filesystem::current_path();
        std::filesystem::create_directories(root / "Data" / "Interface");
        std::filesystem::current_path(root);
        cfg::screenWidth = 1024;
        cfg::screenHeight = 768;
        render.SetDevice(&device);
        SetGameData(&gameData);
        auto font = std::make_unique<CPFont>();
        font->material = materials.GetMaterial(CPFontManager::kFontMaterialType, "f.fx", {"f.tga"});
        font->lineHeight = 16.0f;
        font->widths.fill(10.0f);
        fonts.AddFont("small", std::move(font));
        CPInterfaceWriter writer("main", "ui.tga", 256, 256);
        writer.AddWindow({"w", 10, 20, 64, 32, 0, 0, 64, 32, {}, {}});
        writer.AddStaticText("t", "small", 10, 10, "k");
        writer.Save("Data\\Interface\\display1024.int");
        screen.Load("display", 0);

        lua_State* L = lua.Get();
        lua_pushcfunction(L, BareSetText);
        lua_setglobal(L, "BareSetText");
        lua_pushcfunction(L, BareGetPosition);
        lua_setglobal(L, "BareGetPosition");
        std::string error;
        lua.RunString("UI = StringToPointer('" + ObjectToText(&screen) + "')", "=bench", error);
    }

    ~Display()
    {
        SetGameData(nullptr);
        std::filesystem::current_path(previous);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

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

    std::filesystem::path root;
    std::filesystem::path previous;
    plat::Device device;
    CPRender render;
    CPEffectManager effects;
    CPTextureManager textures;
    CPMaterialManager materials;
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
