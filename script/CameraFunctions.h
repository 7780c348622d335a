#pragma once

#include <lua.hpp>

// The level's chase camera and camera views, the default camera and the orbit switch.
namespace script
{
int SetDefaultCamera(lua_State* L);
int SetCameraPos(lua_State* L);
int SetCameraZAngle(lua_State* L);
int GetCameraZAngle(lua_State* L);
int GetCameraPositions(lua_State* L);
int SetFOV(lua_State* L);
int GetFov1(lua_State* L);
int GetFov2(lua_State* L);
int SetCamera(lua_State* L);
int ChangeGameCamera(lua_State* L);
int SetCameraPlayer(lua_State* L);
int GetCameraPlayer(lua_State* L);
int SetTemp(lua_State* L);
int GetTemp(lua_State* L);
} // namespace script
