#pragma once

#include <lua.hpp>

// The life of the current level.
namespace script
{
int InitLevel(lua_State* L);
} // namespace script
