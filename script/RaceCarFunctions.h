#pragma once

#include <lua.hpp>

// What the race does to one car or scene object: damage and destruction, triggers, weapon
// parts, brakes, jumps, visibility, animations, finding parts by name, the committed setup
// and the engine icon of the race display.
namespace script
{
int SetBrake(lua_State* L);
int PlayerShot(lua_State* L);
int Jump(lua_State* L);
int EngineState(lua_State* L);
int KillPlayer(lua_State* L);
int DamagePlayer(lua_State* L);
int SetShot(lua_State* L);
int SetMineShot(lua_State* L);
int IsRigid(lua_State* L);
int StartAnimation(lua_State* L);
int FindObject(lua_State* L);
int SetCurrentWeapon(lua_State* L);
int GetRealCarInfo(lua_State* L);
int SetObjectVisible(lua_State* L);
} // namespace script
