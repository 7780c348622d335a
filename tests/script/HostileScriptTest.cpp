#include "app/PHostEngine.h"
#include "core/PGameObject.h"
#include "core/PObjectList.h"
#include "core/PSettings.h"
#include "game/PDoomedObjects.h"
#include "game/PLevel.h"
#include "game/PPlayer.h"
#include "platform/shell/Shell.h"
#include "script/PScriptArgs.h"
#include "script/PScriptObjects.h"
#include "script/PScriptProcess.h"
#include "script/PScriptState.h"
#include "script/PScriptTables.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Light userdata holding the values as they are: handles, or values forged as handles.
void SetList(lua_State* L, const char* name, const std::vector<uint64_t>& values)
{
    lua_newtable(L);
    for (size_t i = 0; i < values.size(); ++i)
    {
        lua_pushlightuserdata(L, reinterpret_cast<void*>(uintptr_t(values[i])));
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    lua_setglobal(L, name);
}

// Sets the global Functions to every engine function a script can reach, as values: each
// record of the three tables (so a name that a later table takes over still has its own
// function called), then every other C function among the globals that a state holding only
// Lua's own libraries lacks or holds as a different function (the text-only loaders, and
// whatever else registers itself by another way). Answers how many there are.
int SetFunctions(lua_State* L)
{
    lua_newtable(L);
    const int list = lua_gettop(L);
    int n = 0;
    std::set<lua_CFunction> listed;
    for (const luaL_Reg* table : {GameScriptFunctions, RaceScriptFunctions, ObjectScriptFunctions})
        for (const luaL_Reg* entry = table; entry->name; ++entry)
        {
            lua_pushcfunction(L, entry->func);
            lua_rawseti(L, list, ++n);
            listed.insert(entry->func);
        }

    lua_State* plain = luaL_newstate();
    luaL_openlibs(plain);
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0)
    {
        const lua_CFunction function = lua_tocfunction(L, -1);
        if (function && lua_type(L, -2) == LUA_TSTRING && !listed.count(function))
        {
            lua_getglobal(plain, lua_tostring(L, -2));
            if (lua_tocfunction(plain, -1) != function)
            {
                lua_pushvalue(L, -1);
                lua_rawseti(L, list, ++n);
                listed.insert(function);
            }
            lua_pop(plain, 1);
        }
        lua_pop(L, 1);
    }
    lua_close(plain);
    lua_setglobal(L, "Functions");
    return n;
}

// dofile and loadfile read standard input when given no name; here they find it empty.
class EmptyStandardInput
{
  public:
    EmptyStandardInput() : saved(dup(STDIN_FILENO))
    {
        const int empty = open("/dev/null", O_RDONLY);
        dup2(empty, STDIN_FILENO);
        close(empty);
    }
    ~EmptyStandardInput()
    {
        dup2(saved, STDIN_FILENO);
        close(saved);
        std::clearerr(stdin);
    }

  private:
    int saved;
};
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
        const CPObjectList& live = CPObjectList::Global();
        // Kept as numbers: the address stays a value to forge a handle from, never a pointer.
        const auto freedAddress = reinterpret_cast<std::uintptr_t>(freed);
        const uint64_t freedHandle = live.HandleOf(freed);
        delete freed;

        CPScriptState lua;
        ASSERT_NE(lua.Get(), nullptr);
        const int functions = SetFunctions(lua.Get());
        // Every record of the tables, and the loaders that replace Lua's own.
        size_t records = 0;
        for (const luaL_Reg* table :
             {GameScriptFunctions, RaceScriptFunctions, ObjectScriptFunctions})
            for (const luaL_Reg* entry = table; entry->name; ++entry)
                ++records;
        EXPECT_GE(size_t(functions), records + 4);
        SetList(lua.Get(), "Live",
                {live.HandleOf(&car), live.HandleOf(&wheel), live.HandleOf(&process),
                 live.HandleOf(&engine.video)});
        const auto carAddress = reinterpret_cast<uintptr_t>(&car);
        SetList(lua.Get(), "Forged",
                {0, 1, 0x1000, 0xDEADBEEFull, freedHandle, freedAddress, carAddress,
                 carAddress + 8, UINTPTR_MAX, carAddress & 0xFFFFFFFFu});

        std::string error;
        {
            const EmptyStandardInput noInput;
            EXPECT_TRUE(
                lua.RunFile(std::string(BRELOCK_FIXTURES) + "/script/hostile_calls.lua", error))
                << error;
        }
        lua_getglobal(lua.Get(), "FunctionsCalled");
        EXPECT_EQ(lua_tonumber(lua.Get(), -1), double(functions));
        lua_pop(lua.Get(), 1);
        lua_getglobal(lua.Get(), "HostileCalls");
        EXPECT_GT(lua_tonumber(lua.Get(), -1), 10000.0);
        lua_pop(lua.Get(), 1);
        // What the script left running holds the objects above; it ends before they do. So
        // do the trees made for the script and those it released, as at the end of a run.
        engine.tasks.KillAll();
        script::DeleteMadeObjects();
        DeletePendingObjects();
    }
    plat::SetProgramStarter({});
    std::filesystem::current_path(previous);
    cfg::ResetToDefaults();
}

// A car that scripts leave on no weapon slot with the trigger still held, and then hand a
// weapon part, aims but never fires: there is no slot whose ammunition it could spend.
TEST(HostileScript, ACarOnNoWeaponSlotNeverFires)
{
    CPHostEngine engine;
    engine.gameData.weaponCatalogue.Add({"mgun", 100, {1, 0, 0, 5, 0, 10, 5, 0}, "key", 0});
    engine.gameData.currentSetup.weapon1 = "mgun";
    CPGameObject gun("mgun"); // outlives the car that holds it
    CPPlayer car;
    car.AddChild(&gun);
    CPLevel level;
    level.playerCar = CPRef(&car);

    CPScriptState lua;
    script::PushObject(lua.Get(), &car);
    lua_setglobal(lua.Get(), "Car");
    std::string error;
    EXPECT_TRUE(lua.RunString(R"(
        SetNextWeapon(Car)                                   -- slot 0 and its weapon
        SetShot(Car, true)
        SetCarInfo('', '', '', '', '', '', '', '', '', 0, '')
        CommitCarSettings()                                  -- no weapon names left
        SetPrevWeapon(Car)                                   -- slot -1, the trigger held
        SetCurrentWeapon(Car, 'mgun')
        SetWeaponPos(0, -20, 5)
    )",
                              "=sequence", error))
        << error;
    EXPECT_EQ(car.weaponSlot, -1);
    EXPECT_EQ(car.weaponPart.Get(), &gun);
    EXPECT_EQ(car.trigger, 1);
    EXPECT_EQ(car.lastAimPoint, (plat::Vector3{0, -20, 5}));
    EXPECT_EQ(car.ammo, (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
}
