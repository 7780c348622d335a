#pragma once

#include <lua.hpp>

// Interfaces made, shown, drawn and rebuilt by scripts; their buttons stepped and locked.
namespace script
{
int CreateInterface(lua_State* L);
int UpdateInterface(lua_State* L);
int UpdateInterfaceBuffers(lua_State* L);
int ActivateInterface(lua_State* L);
int SilentActivateInterface(lua_State* L);
int IMenuRight(lua_State* L);
int IMenuLeft(lua_State* L);
int DeselectCurrentButton(lua_State* L);
int LockButton(lua_State* L);
int UnlockButton(lua_State* L);

// The level under a screen point, the loading screen and the standings panel.
int CrossInterfaceRay(lua_State* L);
int InitWarning(lua_State* L);
int SetPlayersPanel(lua_State* L);
} // namespace script
