#pragma once

#include <lua.hpp>

// Drawing requests that go to the render manager.
namespace script
{
int SetFade(lua_State* L);
} // namespace script
