#pragma once

#include <lua.hpp>

// Placing any game object: position, rotation, boxes, speed, visibility to the level's
// camera, and deep copies.
namespace script
{
int GetPosition(lua_State* L);
int SetPosition(lua_State* L);
int SetRotation(lua_State* L);
int GetBBoxInfo(lua_State* L);
int GetObjectSpeed(lua_State* L);
int CheckVisible(lua_State* L);
int Clone(lua_State* L);
} // namespace script
