#pragma once

#include <lua.hpp>

// The engine functions offered to scripts, in three tables of {name, function}
// records, each ended by a null record. A function joins its table when it exists.
extern const luaL_Reg GameScriptFunctions[];
extern const luaL_Reg RaceScriptFunctions[];
extern const luaL_Reg ObjectScriptFunctions[];

// Every record's function as a global under the record's name.
void RegisterScriptTable(lua_State* L, const luaL_Reg* table);
// The three tables in the order above: where two tables hold a name, the later wins.
void RegisterScriptFunctions(lua_State* L);
