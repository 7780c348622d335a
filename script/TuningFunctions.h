#pragma once

#include <lua.hpp>

// Live tuning of the followed car's driving parameters: a selector chooses the parameter,
// left and right step it down and up.
namespace script
{
int Pup(lua_State* L);
int Pdown(lua_State* L);
int Pleft(lua_State* L);
int Pright(lua_State* L);
} // namespace script
