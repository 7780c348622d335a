#pragma once

#include <lua.hpp>

// The race display kept up to date from the engine: score, time left, overheating, kills,
// the car setup's icons, weapons, health, mines, ammunition, the weapon's cursor and the next
// checkpoint. Elements are found by fixed names; one the display lacks is skipped. A null
// display changes nothing.
namespace script
{
int UpdateScore(lua_State* L);
int UpdateTime(lua_State* L);
int InitGameInterface(lua_State* L);
int UpdateGameInterface(lua_State* L);
int ShowCheckPoint(lua_State* L);
int GetCursor(lua_State* L);
// The race table's own entries for the cursor choice and the window position.
int SetDisplayCursor(lua_State* L);
int GetDisplayWindowPosition(lua_State* L);
} // namespace script
