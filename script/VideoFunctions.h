#pragma once

#include <lua.hpp>

// The two video players: play a file onto the video textures, stop a running player.
namespace script
{
int PlayVideo(lua_State* L);
int PlayVideoNoSound(lua_State* L);
int PlayVideo1(lua_State* L);
int StopVideo(lua_State* L);
int StopVideo1(lua_State* L);
} // namespace script
