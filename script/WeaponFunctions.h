#pragma once

#include <lua.hpp>

// The weapons of the race cars from script: aiming and firing the player's weapon, stepping
// through the committed weapons, putting a car back on the track, and the lightning strike.
namespace script
{
int SetWeaponPos(lua_State* L);
int StartLighting(lua_State* L);
int SetPrevWeapon(lua_State* L);
int SetNextWeapon(lua_State* L);
int Spawn(lua_State* L);
} // namespace script
