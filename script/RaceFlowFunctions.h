#pragma once

#include <lua.hpp>

// The life of the current level and its race: start, stop and delete, the race rules, the
// clocks, laps and checkpoint times, the missions' checkpoints, the centre path and the
// difficulty. Without a current level the level's functions do nothing and answer nothing.
namespace script
{
int StartLevel(lua_State* L);
int StopLevel(lua_State* L);
int DeleteLevel(lua_State* L);
int SetLevelTransportCount(lua_State* L);
int IsSingleMode(lua_State* L);
int IsTimeMode(lua_State* L);
int GetLevelSize(lua_State* L);
int SetLevelStarted(lua_State* L);
int IsLevelStarted(lua_State* L);
int IsWeather(lua_State* L);

int ClearTimer(lua_State* L);
int StartGlobalTimer(lua_State* L);
int StopGlobalTimer(lua_State* L);
int GetFullTime(lua_State* L);
int ClearLevelTimers(lua_State* L);
int SetUpdateTime(lua_State* L);
int IsRaceStarted(lua_State* L);
int SetLevelTime(lua_State* L);

int GetRoundsNumber(lua_State* L);
int SetNumRounds(lua_State* L);
int GetCurrentRound(lua_State* L);
int GetTime(lua_State* L);
int GetTimeAttack(lua_State* L);
int GetTimeBest(lua_State* L);
int UpdateRoundsTime(lua_State* L);
int SetRoundTime(lua_State* L);
int GetRoundTime(lua_State* L);
int GetCheckpointTime(lua_State* L);
int GetBestTimeAttack(lua_State* L);
int SetTimeBonus(lua_State* L);
int SetPlaceToFinish(lua_State* L);
int SetReversed(lua_State* L);

int LoadMissionInfo(lua_State* L);
int GetCheckPointsCount(lua_State* L);
int GetCheckPointInfo(lua_State* L);
int ChangeCheckpointPosition(lua_State* L);
int SetCurrentMission(lua_State* L);
int GetCurrentMission(lua_State* L);

int GetPlayerSplineAngle(lua_State* L);
int GetSplineLineCount(lua_State* L);
int GetSplineLinePoint(lua_State* L);
int GetClosestLineCenter(lua_State* L);

int SetDifficulty(lua_State* L);
int GetDifficulty(lua_State* L);
int SetDifficult(lua_State* L);
int GetDifficult(lua_State* L);
} // namespace script
