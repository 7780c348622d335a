#pragma once

#include <lua.hpp>

// The profile, the player, the six save slots and the per-track score tables.
namespace script
{
int SetProfileName(lua_State* L);
int GetProfileName(lua_State* L);
int SetPlayerName(lua_State* L);
int GetPlayerName(lua_State* L);
int NewPlayer(lua_State* L);
int InitPlayer(lua_State* L);
int GetNumRacesPassed(lua_State* L);
int SetNumRacesPassed(lua_State* L);
int ClearGameData(lua_State* L);

int SaveGame(lua_State* L);
int LoadGame(lua_State* L);
int GetSaves(lua_State* L);
int DeleteSave(lua_State* L);

int GetRecords(lua_State* L);
int CheckPlayerRecords(lua_State* L);
int SaveScore(lua_State* L);
int GetScore(lua_State* L);
int AddScore(lua_State* L);
int IsInTable(lua_State* L);
int SetScoreLine(lua_State* L);
int GetScoreLine(lua_State* L);
} // namespace script
