#include "script/PScriptTables.h"

#include "script/CommandFunctions.h"
#include "script/DrawFunctions.h"
#include "script/GameObjectFunctions.h"
#include "script/HostFunctions.h"
#include "script/InterfaceFunctions.h"
#include "script/ObjectFunctions.h"
#include "script/SaveFunctions.h"
#include "script/SoundFunctions.h"
#include "script/VideoFunctions.h"

// Menus, profile and saves, level flow, car, weapons, shop, interface, camera, sound.
const luaL_Reg GameScriptFunctions[] = {
    {"SetPlayerName", script::SetPlayerName},
    {"GetPlayerName", script::GetPlayerName},
    {"InitPlayer", script::InitPlayer},
    {"StopScript", script::StopScript},
    {"PlaySpecialSound3D", script::PlaySpecialSound3D},
    {"PlaySpecialSound", script::PlaySpecialSound},
    {"UpdateInterface", script::UpdateInterface},
    {"CreateInterface", script::CreateInterface},
    {"ActivateInterface", script::ActivateInterface},
    {"DeactivateInterface", script::DeactivateObject},
    {"SaveLog", script::SaveLog},
    {"UpdateInterfaceBuffers", script::UpdateInterfaceBuffers},
    {"StopSounds", script::StopSounds},
    {"PlayMusicNoLoop", script::PlayMusicNoLoop},
    {"GetSoundVolume", script::GetSoundVolume},
    {"SetSoundVolume", script::SetSoundVolume},
    {"GetMusicVolume", script::GetMusicVolume},
    {"SetMusicVolume", script::SetMusicVolume},
    {"GetMusicName", script::GetMusicName},
    {"SaveGame", script::SaveGame},
    {"LoadGame", script::LoadGame},
    {"GetSaves", script::GetSaves},
    {"DeleteSave", script::DeleteSave},
    {"GetCurrentResolution", script::GetCurrentResolution},
    {"NewPlayer", script::NewPlayer},
    {"IMenuRight", script::IMenuRight},
    {"IMenuLeft", script::IMenuLeft},
    {"DeselectCurrentButton", script::DeselectCurrentButton},
    {"SilentActivateInterface", script::SilentActivateInterface},
    {"SetProfileName", script::SetProfileName},
    {"GetProfileName", script::GetProfileName},
    {"UpdateSoundPosition", script::UpdateSoundPosition},
    {"GetNumRacesPassed", script::GetNumRacesPassed},
    {"SetNumRacesPassed", script::SetNumRacesPassed},
    {"ClearGameData", script::ClearGameData},
    {"GetRecords", script::GetRecords},
    {"CheckPlayerRecords", script::CheckPlayerRecords},
    {"SaveScore", script::SaveScore},
    {"StopSpecialSound", script::StopSpecialSound},
    {"IsSpecialSoundPlaying", script::IsSpecialSoundPlaying},
    {"StopPlayingMusic", script::StopPlayingMusic},
    {"IsFileExists", script::IsFileExists},
    {"GoURL", script::GoURL},
    {"GoURLlink", script::GoURLlink},
    {nullptr, nullptr},
};

// Race time: car actions, the game interface, scores, videos, timers, difficulty, drivers.
const luaL_Reg RaceScriptFunctions[] = {
    {"AddScore", script::AddScore},
    {"GetScore", script::GetScore},
    {"IsInTable", script::IsInTable},
    {"SetScoreLine", script::SetScoreLine},
    {"GetScoreLine", script::GetScoreLine},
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
    {"LoadRenderObject", script::LoadRenderObject},
    {"DrawDynamicObject", script::DrawDynamicObject},
    {"SetAnimation", script::SetAnimation},
    {"GetParentObject", script::GetParentObject},
    {"ActivateObject", script::ActivateObject},
    {"DeactivateObject", script::DeactivateObject},
    {"SetFade", script::SetFade},
    {"LockButton", script::LockButton},
    {"UnlockButton", script::UnlockButton},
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
