/*
 * Binds the names that scripts call to the engine's C++ functions. Three constant arrays hold the
 * pairs, and RegisterScriptFunctions walks them one after another, turning each record into a
 * global of the given Lua state. The arrays are only read, so any number of states can be filled
 * from them. Their extern declarations in the header give these const arrays external linkage;
 * without that include they would be local to this source. A name need not match its function:
 * DeactivateInterface and DeactivateObject both lead to script::DeactivateObject, so a change
 * there reaches both names.
 */
#include "script/PScriptTables.h"

#include "script/CarFunctions.h"
#include "script/CommandFunctions.h"
#include "script/DrawFunctions.h"
#include "script/GameObjectFunctions.h"
#include "script/HostFunctions.h"
#include "script/InputFunctions.h"
#include "script/InterfaceElementFunctions.h"
#include "script/InterfaceFunctions.h"
#include "script/LevelFunctions.h"
#include "script/NeighbourFunctions.h"
#include "script/ObjectFunctions.h"
#include "script/PlacementFunctions.h"
#include "script/SaveFunctions.h"
#include "script/ShopFunctions.h"
#include "script/SoundFunctions.h"
#include "script/VideoFunctions.h"

// Menus, profile and saves, level flow, car, weapons, shop, interface, camera, sound.
const luaL_Reg GameScriptFunctions[] = {
    {"SetPlayerName", script::SetPlayerName},
    {"GetPlayerName", script::GetPlayerName},
    {"PlayerApplyImpulse", script::PlayerApplyImpulse},
    {"PlayerNitro", script::PlayerNitro},
    {"GetPlayerSpeed", script::GetPlayerSpeed},
    {"SetKills", script::SetKills},
    {"InitPlayer", script::InitPlayer},
    {"StopScript", script::StopScript},
    {"CrossPlayerRay", script::CrossPlayerRay},
    {"SetActions", script::SetActions},
    {"PlaySpecialSound3D", script::PlaySpecialSound3D},
    {"PlaySpecialSound", script::PlaySpecialSound},
    {"UpdateInterface", script::UpdateInterface},
    {"CreateInterface", script::CreateInterface},
    {"ActivateInterface", script::ActivateInterface},
    {"DeactivateInterface", script::DeactivateObject},
    {"InitLevel", script::InitLevel},
    {"SetCarParams", script::SetCarParams},
    {"CrossInterfaceRay", script::CrossInterfaceRay},
    {"GetWeaponInfo", script::GetWeaponInfo},
    {"GetMineInfo", script::GetMineInfo},
    {"GetSuperWeaponInfo", script::GetSuperWeaponInfo},
    {"GetBumperInfo", script::GetBumperInfo},
    {"GetEquipmentInfo", script::GetEquipmentInfo},
    {"GetArmorInfo", script::GetArmorInfo},
    {"GetEngineInfo", script::GetEngineInfo},
    {"GetWeaponNames", script::GetWeaponNames},
    {"GetMineNames", script::GetMineNames},
    {"GetSuperWeaponNames", script::GetSuperWeaponNames},
    {"GetBumperNames", script::GetBumperNames},
    {"GetEquipmentNames", script::GetEquipmentNames},
    {"GetArmorNames", script::GetArmorNames},
    {"GetEngineNames", script::GetEngineNames},
    {"SetWindowVisible", script::SetWindowVisible},
    {"SetWindowPosition", script::SetWindowPosition},
    {"GetWindowPosition", script::GetWindowPosition},
    {"SetText", script::SetText},
    {"SetTextString", script::SetTextString},
    {"SaveLog", script::SaveLog},
    {"IsValidGameDataName", script::IsValidGameDataName},
    {"GetPlayerPosition", script::GetPlayerPosition},
    {"UpdateInterfaceBuffers", script::UpdateInterfaceBuffers},
    {"SetWindowPositionShop", script::SetWindowPositionShop},
    {"StopSounds", script::StopSounds},
    {"PlayMusicNoLoop", script::PlayMusicNoLoop},
    {"GetSoundVolume", script::GetSoundVolume},
    {"SetSoundVolume", script::SetSoundVolume},
    {"GetMusicVolume", script::GetMusicVolume},
    {"SetMusicVolume", script::SetMusicVolume},
    {"GetMouse", script::GetMouse},
    {"SetMouse", script::SetMouse},
    {"GetMusicName", script::GetMusicName},
    {"GetActionNames", script::GetActionNames},
    {"SetCursor", script::SetCursor},
    {"SetAssignKey", script::SetAssignKey},
    {"SetAction", script::SetAction},
    {"SaveGame", script::SaveGame},
    {"LoadGame", script::LoadGame},
    {"GetSaves", script::GetSaves},
    {"DeleteSave", script::DeleteSave},
    {"GetCurrentResolution", script::GetCurrentResolution},
    {"GetActiveCar", script::GetActiveCar},
    {"ActivateAbilities", script::ActivateAbilities},
    {"SetPlayersPanel", script::SetPlayersPanel},
    {"NewPlayer", script::NewPlayer},
    {"IMenuRight", script::IMenuRight},
    {"IMenuLeft", script::IMenuLeft},
    {"SetEditBoxText", script::SetEditBoxText},
    {"EditBoxTextLength", script::EditBoxTextLength},
    {"EditBoxProcessKey", script::EditBoxProcessKey},
    {"GetEditBoxText", script::GetEditBoxText},
    {"SaveActions", script::SaveActions},
    {"LoadActions", script::LoadActions},
    {"SetPosition", script::SetPosition},
    {"GetPosition", script::GetPosition},
    {"SetRotation", script::SetRotation},
    {"GetBBoxInfo", script::GetBBoxInfo},
    {"CheckVisible", script::CheckVisible},
    {"SetFont", script::SetFont},
    {"SetFontString", script::SetFontString},
    {"DeselectCurrentButton", script::DeselectCurrentButton},
    {"IsPlayerMoveForward", script::IsPlayerMoveForward},
    {"SilentActivateInterface", script::SilentActivateInterface},
    {"SetProfileName", script::SetProfileName},
    {"GetProfileName", script::GetProfileName},
    {"UpdateSoundPosition", script::UpdateSoundPosition},
    {"StopPlayerCar", script::StopPlayerCar},
    {"GetPlayerDirection", script::GetPlayerDirection},
    {"GetPlayerMass", script::GetPlayerMass},
    {"SetAbilitiesCount", script::SetAbilitiesCount},
    {"LockPlayers", script::LockPlayers},
    {"LockPlayer", script::LockPlayer},
    {"CheckIntersection", script::CheckIntersection},
    {"ThrowPlayer", script::ThrowPlayer},
    {"GetNearestSunguardPlayer", script::GetNearestSunguardPlayer},
    {"GetNearestMoonguardPlayer", script::GetNearestMoonguardPlayer},
    {"ApplyImpulse", script::ApplyImpulse},
    {"SetPlayerType", script::SetPlayerType},
    {"GetNumRacesPassed", script::GetNumRacesPassed},
    {"SetNumRacesPassed", script::SetNumRacesPassed},
    {"ClearGameData", script::ClearGameData},
    {"GetRecords", script::GetRecords},
    {"CheckPlayerRecords", script::CheckPlayerRecords},
    {"SaveScore", script::SaveScore},
    {"SetWindowSize", script::SetWindowSize},
    {"GetPlayerDamage", script::GetPlayerDamage},
    {"SetMaxAbilityCount", script::SetMaxAbilityCount},
    {"GetPlayerMana", script::GetPlayerMana},
    {"SetPlayerMana", script::SetPlayerMana},
    {"Clone", script::Clone},
    {"IsPlayerDead", script::IsPlayerDead},
    {"GetHelthBarCoord", script::GetHelthBarCoord},
    {"GetObjectSpeed", script::GetObjectSpeed},
    {"StopSpecialSound", script::StopSpecialSound},
    {"IsSpecialSoundPlaying", script::IsSpecialSoundPlaying},
    {"IsLightLeft", script::IsLightLeft},
    {"IsDarkLeft", script::IsDarkLeft},
    {"IsPlayerMovingBackwards", script::IsPlayerMovingBackwards},
    {"StopPlayingMusic", script::StopPlayingMusic},
    {"IsDead", script::IsDead},
    {"UpdateActions", script::UpdateActions},
    {"IsInGloom", script::IsInGloom},
    {"IsDamageMsg", script::IsDamageMsg},
    {"GetPlayerSlide", script::GetPlayerSlide},
    {"InitWarning", script::InitWarning},
    {"GetNitro", script::GetNitro},
    {"IsNitro", script::IsNitro},
    {"GetPoints", script::GetPoints},
    {"SetPoints", script::SetPoints},
    {"GetTextPosition", script::GetTextPosition},
    {"SetTextPosition", script::SetTextPosition},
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

// Works on the state's globals, so the functions are visible to every chunk that uses the normal
// global table. An existing global of the same name is replaced without notice, including one from
// the standard libraries if those were opened earlier. The names are ordinary globals afterwards:
// a script can reassign or clear one, and the change lasts in that state until something registers
// the table again. Other Lua states are not affected.
void RegisterScriptTable(lua_State* L, const luaL_Reg* table)
{
    // The record with a null name is the only end mark, as no length is passed. A table without it
    // would be read past its end, and a null record placed in the middle would hide everything
    // after it. For RaceScriptFunctions the loop makes ten globals, from AddScore to StopVideo1,
    // and stops at the eleventh record. A table holding only the null record registers nothing.
    for (const luaL_Reg* entry = table; entry->name; ++entry)
    {
        // Pushed as a plain C function with no upvalues, so the function gets nothing from its
        // registration: it has only its Lua arguments and whatever engine state it reaches by
        // itself.
        lua_pushcfunction(L, entry->func);
        // Pops the function just pushed, so each turn of the loop leaves the stack at the height
        // it had before, and the length of a table does not matter to the stack space needed. The
        // assignment respects a metatable on the globals; CPScriptState registers before any chunk
        // runs, so no script has set one by then.
        lua_setglobal(L, entry->name);
    }
}

// Called by the CPScriptState constructor after the standard libraries and the text-only loaders
// are in place, so an entry named like one of their globals would take its place. A new table has
// to be added here as well as declared in the header, or its names stay nil in scripts.
void RegisterScriptFunctions(lua_State* L)
{
    // The order decides only when a name is repeated, because each registration overwrites the one
    // before. As the tables stand, no name occurs in two of them, so swapping these calls would
    // change nothing until such a name is added.
    RegisterScriptTable(L, GameScriptFunctions);
    RegisterScriptTable(L, RaceScriptFunctions);
    RegisterScriptTable(L, ObjectScriptFunctions);
}
