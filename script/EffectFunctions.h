#pragma once

#include <lua.hpp>

// Effects a script sets off from the object pool by name: shots, explosions, the super
// weapon and the bonus a destroyed object drops.
namespace script
{
int Shot(lua_State* L);
int SetBonus(lua_State* L);
int SmartBomb(lua_State* L);
int Explosion(lua_State* L);
int DirectionalExplosion(lua_State* L);
} // namespace script
