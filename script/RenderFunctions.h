#pragma once

#include <lua.hpp>

// The level's sun light and lens flare, the screen-effect values, debugging lines, texture sizes
// and the brightness setting.
namespace script
{
int GetLight(lua_State* L);
int SetLight(lua_State* L);
// Gives the level a new lens flare for a light at ten times the given point.
int SetLensFlare(lua_State* L);
int GetBrightness(lua_State* L);
// Reads nothing and does nothing; also registered as DumpAIInfo, CreateArrow and DrawArrow.
int SetBrightness(lua_State* L);
int SetMotionBlur(lua_State* L);
int SetRadialBlur(lua_State* L);
int SetLightCoeff(lua_State* L);
int DrawLine(lua_State* L);
// Advances a lightning strike: -1 expired (or no strike), 0 with the car it hit, 1 flying.
int UpdateTrasser(lua_State* L);
int GetTextureSize(lua_State* L);
} // namespace script
