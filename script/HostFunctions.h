#pragma once

#include <lua.hpp>

// What scripts ask of the host: opening documents and addresses, testing for files, stopping
// a script process, the screen width.
namespace script
{
int GoURLlink(lua_State* L);
int GoURL(lua_State* L);
int IsFileExists(lua_State* L);
int SaveLog(lua_State* L);
int StopScript(lua_State* L);
int GetCurrentResolution(lua_State* L);
} // namespace script
