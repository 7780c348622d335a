#pragma once

#include <lua.hpp>

// Reading and steering the level's current car, pushing cars with impulses, and the
// profile's counters that go with the car (kills, mana, points, ability limit).
namespace script
{
int GetPlayerPosition(lua_State* L);
int GetPlayerSpeed(lua_State* L);
int GetPlayerSlide(lua_State* L);
int GetPlayerDirection(lua_State* L);
int GetPlayerMass(lua_State* L);
int GetPlayerDamage(lua_State* L);
int IsDead(lua_State* L);
int IsInGloom(lua_State* L);
int IsDamageMsg(lua_State* L);
int GetNitro(lua_State* L);
int IsNitro(lua_State* L);
int PlayerNitro(lua_State* L);
int ActivateAbilities(lua_State* L);
int SetAbilitiesCount(lua_State* L);
int SetMaxAbilityCount(lua_State* L);
int GetPlayerMana(lua_State* L);
int SetPlayerMana(lua_State* L);
int GetPoints(lua_State* L);
int SetPoints(lua_State* L);
int SetKills(lua_State* L);
int SetPlayerType(lua_State* L);
int GetActiveCar(lua_State* L);
int IsPlayerDead(lua_State* L);

int SetCarParams(lua_State* L);
int LockPlayer(lua_State* L);
int LockPlayers(lua_State* L);
int PlayerApplyImpulse(lua_State* L);
int ApplyImpulse(lua_State* L);
int StopPlayerCar(lua_State* L);
int ThrowPlayer(lua_State* L);
int CheckIntersection(lua_State* L);
} // namespace script
