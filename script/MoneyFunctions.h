#pragma once

#include <lua.hpp>

// The player's money, the car setup the shop edits and the one the race uses, the
// automatic choice among the mission's ready-made setups, and the list of bonus objects
// that the cars pick up.
namespace script
{
int GetCarInfo(lua_State* L);
int SetCarInfo(lua_State* L);
int SetMoney(lua_State* L);
int GetMoney(lua_State* L);
int CommitCarSettings(lua_State* L);
int AutoSetting(lua_State* L);
int AddBonus(lua_State* L);
int EraseBonus(lua_State* L);
int GetBonusList(lua_State* L);
int GetBonusesCount(lua_State* L);
int ClearBonuses(lua_State* L);
} // namespace script
