// Engine functions called from Lua with arguments the input chooses. The input is a sequence
// of calls: a byte picks the function among the registered ones, a byte the argument count
// (0 to 5), then one byte per argument picks it from hostile values, live objects and forged
// handles. Every call runs in pcall against the engine as brelock-host makes it, so sequences
// reach what single calls do not (a load after a save, a stop after a start). Making the engine
// costs far more than a run, so one engine serves every input, with fresh objects and a fresh
// Lua state each time: a finding may need the inputs before it to show again.
#include "app/PHostEngine.h"
#include "core/PGameObject.h"
#include "core/PObjectList.h"
#include "fuzz/FuzzGameFolder.h"
#include "platform/shell/Shell.h"
#include "script/PScriptProcess.h"
#include "script/PScriptState.h"
#include "script/PScriptTables.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace
{
std::vector<const char*> FunctionNames()
{
    std::vector<const char*> names;
    for (const luaL_Reg* table : {GameScriptFunctions, RaceScriptFunctions, ObjectScriptFunctions})
        for (const luaL_Reg* entry = table; entry->name; ++entry)
            names.push_back(entry->name);
    return names;
}

// A game folder of this process's own, with the save folder, made once.
void EnterGameFolder()
{
    static const FuzzGameFolder folder("script");
    std::filesystem::create_directories(folder.root / "DATA" / "Saves");
    plat::SetProgramStarter([](const std::vector<std::string>&) { return false; });
}

constexpr double kNumbers[] = {
    0.0,
    -1.0,
    1.0,
    0.5,
    -0.0,
    5.0,
    2147483647.0,
    2147483648.0,
    -2147483649.0,
    4294967296.0,
    9007199254740992.0,
    1e300,
    -1e300,
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(),
};

const char* const kStrings[] = {
    "",
    "0",
    "-1",
    "1e999",
    "nan",
    "car",
    "wheel",
    "save0.sav",
    "save5.sav",
    "save9.sav",
    "../../etc/passwd",
    "DATA\\Saves\\..\\x",
    "/etc/passwd",
    "X.exe",
    "%s%n",
    "a,b,,c",
    "intro.avi",
    "www.example.com",
    "http://x/\xC2\x9B\x9B",
};

// The handles scripts would hold for the objects, and the one a freed object had.
struct World
{
    uint64_t car;
    uint64_t wheel;
    uint64_t process;
    uint64_t freed;
};

// Pushes the argument a byte names.
void PushArgument(lua_State* L, uint8_t pick, const World& world)
{
    constexpr size_t numbers = std::size(kNumbers);
    constexpr size_t strings = std::size(kStrings);
    size_t n = pick;
    if (n < numbers)
        return lua_pushnumber(L, kNumbers[n]);
    n -= numbers;
    if (n < strings)
        return lua_pushstring(L, kStrings[n]);
    n -= strings;
    const uint64_t handles[] = {world.car, world.wheel, world.process, world.freed,
                                world.process + 1000, 1, 0};
    if (n < std::size(handles))
        return lua_pushlightuserdata(L, reinterpret_cast<void*>(uintptr_t(handles[n])));
    n -= std::size(handles);
    switch (n % 6)
    {
    case 0:
        return lua_pushnil(L);
    case 1:
        return lua_pushboolean(L, pick & 1);
    case 2:
        lua_newtable(L);
        lua_pushnumber(L, 1);
        lua_rawseti(L, -2, 1);
        return;
    case 3:
        lua_newuserdata(L, 16);
        return;
    case 4:
        return lua_pushstring(L, std::string(5000, 'A').c_str());
    default:
        return lua_pushlstring(L, "a\0b", 3);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<const char*> names = (EnterGameFolder(), FunctionNames());
    static CPHostEngine engine;
    CPScriptProcess process("fuzzed", {"drivers"});
    process.Register(engine.dispatcher);
    CPGameObject car("car");
    CPGameObject wheel("wheel");
    car.AddChild(&wheel);
    const auto* freed = new CPGameObject("freed");
    const CPObjectList& live = CPObjectList::Global();
    const World world{live.HandleOf(&car), live.HandleOf(&wheel), live.HandleOf(&process),
                      live.HandleOf(freed)};
    delete freed;

    CPScriptState lua;
    lua_State* L = lua.Get();
    size_t at = 0;
    for (int calls = 0; calls < 32 && size - at >= 2; ++calls)
    {
        const char* name = names[data[at] % names.size()];
        const int count = data[at + 1] % 6;
        at += 2;
        lua_getglobal(L, name);
        int pushed = 0;
        for (; pushed < count && at < size; ++pushed)
            PushArgument(L, data[at++], world);
        lua_pcall(L, pushed, 0, 0);
        lua_settop(L, 0);
    }
    // What the calls left running, and the bonuses they filed, hold the objects above; both
    // end before those do.
    engine.tasks.KillAll();
    engine.gameData.bonusList.clear();
    return 0;
}
