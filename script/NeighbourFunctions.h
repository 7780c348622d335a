#pragma once

#include <lua.hpp>

// The two sides of the race and the cars near a point, a ray or the camera: which side
// still has cars, the nearest car of a side, a ray against the player's surroundings, the
// current car's heading against the view, and where a car's health bar goes on screen.
namespace script
{
int IsLightLeft(lua_State* L);
int IsDarkLeft(lua_State* L);
int GetNearestSunguardPlayer(lua_State* L);
int GetNearestMoonguardPlayer(lua_State* L);
int CrossPlayerRay(lua_State* L);
int IsPlayerMoveForward(lua_State* L);
int IsPlayerMovingBackwards(lua_State* L);
int GetHelthBarCoord(lua_State* L);
} // namespace script
