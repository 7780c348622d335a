#pragma once

#include <lua.hpp>

// Sending commands to script processes and taking those that arrive.
namespace script
{
int SendCommandByName(lua_State* L);
int SendCommandByObject(lua_State* L);
int SendCommandByCategory(lua_State* L);
int SetNextCommand(lua_State* L);
int GetCurrentCommand(lua_State* L);
int GetCurrentParams(lua_State* L);
} // namespace script
