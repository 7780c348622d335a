#pragma once

#include <lua.hpp>

// Object handles and small utilities offered to scripts.
namespace script
{
int GetDeltaTime(lua_State* L);
int AddRef(lua_State* L);
int DumpObjects(lua_State* L);
int Release(lua_State* L);
int PointerToString(lua_State* L);
int StringToPointer(lua_State* L);
int CheckString(lua_State* L);
int SplitString(lua_State* L);
int KillAllTasks(lua_State* L);
int ToInt(lua_State* L);
} // namespace script
