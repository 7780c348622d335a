#pragma once

#include <lua.hpp>

// Drawing requests that go to the render manager.
namespace script
{
int DrawDynamicObject(lua_State* L);
int SetFade(lua_State* L);
} // namespace script
