#include "app/PHostEngine.h"
#include "core/PGameObject.h"
#include "core/PSettings.h"
#include "platform/shell/Shell.h"
#include "script/PScriptProcess.h"
#include "script/PScriptState.h"
#include "script/PScriptTables.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
void SetList(lua_State* L, const char* name, const std::vector<const void*>& addresses)
{
    lua_newtable(L);
    for (size_t i = 0; i < addresses.size(); ++i)
    {
        lua_pushlightuserdata(L, const_cast<void*>(addresses[i]));
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    lua_setglobal(L, name);
}

void SetFunctionNames(lua_State* L)
{
    lua_newtable(L);
    int n = 0;
    for (const luaL_Reg* table : {GameScriptFunctions, RaceScriptFunctions, ObjectScriptFunctions})
        for (const luaL_Reg* entry = table; entry->name; ++entry)
        {
            lua_pushstring(L, entry->name);
            lua_rawseti(L, -2, ++n);
        }
    lua_setglobal(L, "Functions");
}
} // namespace

// Every engine function a script reaches, called by tests/fixtures/script/hostile_calls.lua
// with nil, numbers at and past every limit, NaN, long and odd strings, tables whose
// metamethods raise, functions, threads, full userdata, live objects and forged handles,
// each call in pcall, against the engine brelock-host makes. The run must end; under
// ./scripts/sanitize it must also end without a report. Nothing is started on the desktop.
TEST(HostileScript, EveryFunctionSurvivesHostileArguments)
{
    TempFolder folder;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path(""));
    int started = 0;
    plat::SetProgramStarter(
        [&started](const std::vector<std::string>&)
        {
            ++started;
            return false;
        });
    {
        CPHostEngine engine;
        CPScriptProcess process("hostile", {"drivers"});
        process.Register(engine.dispatcher);
        CPGameObject car("car");
        CPGameObject wheel("wheel");
        car.AddChild(&wheel);
        const auto* freed = new CPGameObject("freed");
        const void* freedAddress = freed;
        delete freed;

        CPScriptState lua;
        ASSERT_NE(lua.Get(), nullptr);
        SetFunctionNames(lua.Get());
        SetList(lua.Get(), "Live", {&car, &wheel, &process, &engine.video});
        const auto* inside = reinterpret_cast<const uint8_t*>(&car) + 8;
        SetList(lua.Get(), "Forged",
                {nullptr, reinterpret_cast<const void*>(1), reinterpret_cast<const void*>(0x1000),
                 reinterpret_cast<const void*>(0xDEADBEEFull), freedAddress, inside,
                 reinterpret_cast<const void*>(UINTPTR_MAX), reinterpret_cast<const void*>(
                     static_cast<uintptr_t>(reinterpret_cast<uintptr_t>(&car) & 0xFFFFFFFFu))});

        std::string error;
        EXPECT_TRUE(lua.RunFile(std::string(BRELOCK_FIXTURES) + "/script/hostile_calls.lua", error))
            << error;
        lua_getglobal(lua.Get(), "HostileCalls");
        EXPECT_GT(lua_tonumber(lua.Get(), -1), 10000.0);
        lua_pop(lua.Get(), 1);
        // What the script left running holds the objects above; it ends before they do.
        engine.tasks.KillAll();
    }
    plat::SetProgramStarter({});
    std::filesystem::current_path(previous);
    cfg::ResetToDefaults();
}
