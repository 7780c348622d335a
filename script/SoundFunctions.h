#pragma once

#include <lua.hpp>

#include <cstdint>

class CNSound;

// Named sounds of the sound manager, the two volumes and the music player.
namespace script
{
int PlaySpecialSound(lua_State* L);
int PlaySpecialSound3D(lua_State* L);
int StopSpecialSound(lua_State* L);
int IsSpecialSoundPlaying(lua_State* L);
int UpdateSoundPosition(lua_State* L);
int StopSounds(lua_State* L);

int GetSoundVolume(lua_State* L);
int SetSoundVolume(lua_State* L);
int GetMusicVolume(lua_State* L);
int SetMusicVolume(lua_State* L);

int PlayMusic(lua_State* L);
int PlayMusicNoLoop(lua_State* L);
int StopPlayingMusic(lua_State* L);
int GetMusicName(lua_State* L);

// Plays the sound from its start (priority 0), stopping and rewinding it first when it plays.
void RestartSound(CNSound* sound, uint32_t flags);
} // namespace script
