#pragma once

#include <lua.hpp>

// Enemy types and spawn places for the mission scripts, and what scripts read and set of
// the computer cars.
namespace script
{
int GetEnemyData(lua_State* L);
int AddEnemy(lua_State* L);
int GetPositionForEnemy(lua_State* L);
int GetEnemyType(lua_State* L);
int IsEnemySourceNear(lua_State* L);

int GetAICount(lua_State* L);
int GetAIPositions(lua_State* L);
int GetAIDamage(lua_State* L);
int ActivateAbilitiesAI(lua_State* L);
int GetPlayerSpeedAI(lua_State* L);
int PlayerNitroAI(lua_State* L);
int SetAbilitiesCountAI(lua_State* L);
int GetPlayerDirectionAI(lua_State* L);
} // namespace script
