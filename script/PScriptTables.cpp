#include "script/PScriptTables.h"

#include "script/CommandFunctions.h"
#include "script/DrawFunctions.h"
#include "script/GameObjectFunctions.h"
#include "script/ObjectFunctions.h"
#include "script/SoundFunctions.h"
#include "script/VideoFunctions.h"

// Menus, profile and saves, level flow, car, weapons, shop, interface, camera, sound.
const luaL_Reg GameScriptFunctions[] = {
    {"PlaySpecialSound3D", script::PlaySpecialSound3D},
    {"PlaySpecialSound", script::PlaySpecialSound},
    {"DeactivateInterface", script::DeactivateObject},
    {"StopSounds", script::StopSounds},
    {"PlayMusicNoLoop", script::PlayMusicNoLoop},
    {"GetSoundVolume", script::GetSoundVolume},
    {"SetSoundVolume", script::SetSoundVolume},
    {"GetMusicVolume", script::GetMusicVolume},
    {"SetMusicVolume", script::SetMusicVolume},
    {"GetMusicName", script::GetMusicName},
    {"UpdateSoundPosition", script::UpdateSoundPosition},
    {"StopSpecialSound", script::StopSpecialSound},
    {"IsSpecialSoundPlaying", script::IsSpecialSoundPlaying},
    {"StopPlayingMusic", script::StopPlayingMusic},
    {nullptr, nullptr},
};

// Race time: car actions, the game interface, scores, videos, timers, difficulty, drivers.
const luaL_Reg RaceScriptFunctions[] = {
    {"PlayVideo", script::PlayVideo},
    {"PlayVideoNoSound", script::PlayVideoNoSound},
    {"PlayVideo1", script::PlayVideo1},
    {"StopVideo", script::StopVideo},
    {"StopVideo1", script::StopVideo1},
    {nullptr, nullptr},
};

// Object handles, command queues, strings and animation.
const luaL_Reg ObjectScriptFunctions[] = {
    {"GetDeltaTime", script::GetDeltaTime},
    {"AddRef", script::AddRef},
    {"DumpObjects", script::DumpObjects},
    {"Release", script::Release},
    {"SendCommandByName", script::SendCommandByName},
    {"SendCommandByObject", script::SendCommandByObject},
    {"SendCommandByCategory", script::SendCommandByCategory},
    {"SetNextCommand", script::SetNextCommand},
    {"GetCurrentCommand", script::GetCurrentCommand},
    {"GetCurrentParams", script::GetCurrentParams},
    {"PointerToString", script::PointerToString},
    {"StringToPointer", script::StringToPointer},
    {"SetPTransformation", script::SetPTransformation},
    {"CheckString", script::CheckString},
    {"GetChildObject", script::GetChildObject},
    {"SetVisible", script::SetVisible},
    {"SetCollision", script::SetCollision},
    {"SplitString", script::SplitString},
    {"SetAnimation", script::SetAnimation},
    {"GetParentObject", script::GetParentObject},
    {"ActivateObject", script::ActivateObject},
    {"DeactivateObject", script::DeactivateObject},
    {"SetFade", script::SetFade},
    {"KillAllTasks", script::KillAllTasks},
    {"ToInt", script::ToInt},
    {"PlayMusic", script::PlayMusic},
    {nullptr, nullptr},
};

void RegisterScriptTable(lua_State* L, const luaL_Reg* table)
{
    for (const luaL_Reg* entry = table; entry->name; ++entry)
    {
        lua_pushcfunction(L, entry->func);
        lua_setglobal(L, entry->name);
    }
}

void RegisterScriptFunctions(lua_State* L)
{
    RegisterScriptTable(L, GameScriptFunctions);
    RegisterScriptTable(L, RaceScriptFunctions);
    RegisterScriptTable(L, ObjectScriptFunctions);
}
