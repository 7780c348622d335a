#pragma once

#include <lua.hpp>

// Interfaces made, drawn and rebuilt by scripts, and the locking of their buttons.
namespace script
{
int CreateInterface(lua_State* L);
int UpdateInterface(lua_State* L);
int UpdateInterfaceBuffers(lua_State* L);
int LockButton(lua_State* L);
int UnlockButton(lua_State* L);
} // namespace script
