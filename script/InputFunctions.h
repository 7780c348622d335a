#pragma once

#include <lua.hpp>

// The action bindings from scripts: listed, rebound, written to "Actions.cfg" and read back;
// action handling switched; the mouse setting. Without an input manager they do nothing
// (the lists are empty).
namespace script
{
int SetActions(lua_State* L);
int SetAssignKey(lua_State* L);
int SetAction(lua_State* L);
int GetActionNames(lua_State* L);
int SaveActions(lua_State* L);
int UpdateActions(lua_State* L);
int LoadActions(lua_State* L);
int GetMouse(lua_State* L);
int SetMouse(lua_State* L);
} // namespace script
