#pragma once

#include <lua.hpp>

// Walking a game object's tree, switching its flags, activating and animating it.
namespace script
{
int GetChildObject(lua_State* L);
int GetParentObject(lua_State* L);
int SetVisible(lua_State* L);
int SetCollision(lua_State* L);
int ActivateObject(lua_State* L);
// Also offered as DeactivateInterface: an interface runs its own override.
int DeactivateObject(lua_State* L);
int SetAnimation(lua_State* L);
int SetPTransformation(lua_State* L);
// Builds a resource description's tree (name, material type base) and answers its root.
int LoadRenderObject(lua_State* L);
} // namespace script
