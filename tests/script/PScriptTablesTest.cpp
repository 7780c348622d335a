/*
 * Pins down the three tables of script functions: their names and order, which entries share a C
 * function, and which globals a new CPScriptState ends up with. The name lists are the expected
 * contents; Present reads the names out of a real table for comparison, and Find looks up a
 * function by table number and name. Where two tables hold the same name, the later one in kTables
 * supplies the global. A change to a table therefore needs the same change in its list here.
 */
#include "script/PScriptTables.h"

#include "tests/script/ScriptFixture.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
using Names = std::vector<std::string>;

// Every name each table holds, in table order.
// clang-format off
const Names kGameNames = {
    "SetPlayerName", "ChangeGameCamera", "GetPlayerName", "PlayerApplyImpulse", "PlayerNitro",
    "SetTemp", "SetFOV", "GetPlayerSpeed", "SetMotionBlur", "SetCamera", "SetKills", "GetAICount",
    "InitPlayer", "Shot", "GetEnemyData", "StopScript", "CrossPlayerRay", "ClearTimer",
    "SetActions", "PlaySpecialSound3D", "PlaySpecialSound", "UpdateInterface", "CreateInterface",
    "ActivateInterface", "DeactivateInterface", "SetDefaultCamera", "InitLevel", "StartLevel",
    "StopLevel", "DeleteLevel", "SetCameraPos", "SetCameraZAngle", "SetCarParams", "SetWeaponPos",
    "CrossInterfaceRay", "GetWeaponInfo", "GetMineInfo", "GetSuperWeaponInfo", "GetBumperInfo",
    "GetEquipmentInfo", "GetArmorInfo", "GetEngineInfo", "GetWeaponNames", "GetMineNames",
    "GetSuperWeaponNames", "GetBumperNames", "GetEquipmentNames", "GetArmorNames", "GetEngineNames",
    "SetWindowVisible", "SetWindowPosition", "GetWindowPosition", "SetText", "SetTextString",
    "SaveLog", "GetCarInfo", "SetCarInfo", "SetMoney", "GetMoney", "IsValidGameDataName",
    "AddEnemy", "GetPlayerPosition", "GetPositionForEnemy", "GetEnemyType", "LoadMissionInfo",
    "GetCheckPointInfo", "IsEnemySourceNear", "GetCheckPointsCount", "UpdateInterfaceBuffers",
    "SetLevelTime", "SetBonus", "CommitCarSettings", "SmartBomb", "SetWindowPositionShop",
    "StopSounds", "PlayMusicNoLoop", "GetSoundVolume", "SetSoundVolume", "GetMusicVolume",
    "SetMusicVolume", "GetMouse", "SetMouse", "GetBrightness", "SetBrightness", "GetMusicName",
    "GetActionNames", "SetCursor", "SetAssignKey", "SetAction", "GetCurrentMission",
    "SetCurrentMission", "SaveGame", "LoadGame", "GetSaves", "DeleteSave",
    "ChangeCheckpointPosition", "AutoSetting", "GetCurrentResolution", "DumpAIInfo",
    "SetDifficulty", "GetDifficult", "GetActiveCar", "ActivateAbilities", "SetPlayersPanel",
    "NewPlayer", "IMenuRight", "IMenuLeft", "GetRoundsNumber", "GetCurrentRound", "SetNumRounds",
    "SetEditBoxText", "EditBoxTextLength", "EditBoxProcessKey", "GetEditBoxText",
    "UpdateRoundsTime", "GetTime", "CreateArrow", "DrawArrow", "GetAIPositions", "SaveActions",
    "LoadActions", "SetPosition", "GetPosition", "SetRotation", "GetBBoxInfo", "Explosion",
    "GetLevelSize", "CheckVisible", "SetFont", "SetFontString", "DeselectCurrentButton",
    "GetCameraPositions", "GetCameraZAngle", "IsPlayerMoveForward", "GetLight", "SetLight",
    "SilentActivateInterface", "GetPlayerSplineAngle", "SetProfileName", "GetProfileName",
    "UpdateSoundPosition", "GetSplineLinePoint", "GetSplineLineCount", "AddBonus", "EraseBonus",
    "GetBonusList", "GetClosestLineCenter", "DirectionalExplosion", "StartLighting",
    "UpdateTrasser", "DrawLine", "StopPlayerCar", "GetPlayerDirection", "GetPlayerMass",
    "SetAbilitiesCount", "LockPlayers", "LockPlayer", "CheckIntersection", "ThrowPlayer",
    "GetNearestSunguardPlayer", "GetNearestMoonguardPlayer", "ApplyImpulse", "GetBonusesCount",
    "ClearBonuses", "ClearLevelTimers", "SetUpdateTime", "SetPlayerType", "GetNumRacesPassed",
    "SetNumRacesPassed", "ClearGameData", "GetRecords", "GetCurrentRace", "SetCurrentRace",
    "CheckPlayerRecords", "SaveScore", "SetRoundTime", "GetRoundTime", "SetWindowSize",
    "GetPlayerDamage", "GetAIDamage", "SetMaxAbilityCount", "GetPlayerMana", "SetPlayerMana",
    "Clone", "IsPlayerDead", "GetHelthBarCoord", "SetLevelStarted", "SetLensFlare", "SetTimeBonus",
    "GetFullTime", "Pup", "Pdown", "Pleft", "Pright", "GetObjectSpeed", "StopSpecialSound",
    "IsSpecialSoundPlaying", "IsRaceStarted", "IsWeather", "IsLightLeft", "IsDarkLeft", "GetTemp",
    "IsPlayerMovingBackwards", "SetLevelTransportCount", "StopPlayingMusic", "IsDead",
    "UpdateActions", "IsInGloom", "IsDamageMsg", "GetPlayerSlide", "InitWarning", "GetNitro",
    "IsNitro", "SetReversed", "IsLevelStarted", "SetPlaceToFinish", "GetTimeBest",
    "GetCheckpointTime", "GetPoints", "SetPoints", "GetTextPosition", "SetTextPosition",
    "IsSingleMode", "IsFileExists", "GetTextureSize", "GoURL", "IsTimeMode", "GetBestTimeAttack",
    "GetTimeAttack", "GoURLlink",
};

// SetCursor and GetWindowPosition stand in kGameNames as well. The race functions become the
// globals, since this table comes later in kTables, and they must differ from the game ones
// because kSharedFunctions does not list them.
const Names kRaceNames = {
    "SetRadialBlur", "SetCameraPlayer", "SetBrake", "AddScore", "GetScore", "IsInTable",
    "SetScoreLine", "GetScoreLine", "PlayerShot", "Jump", "SetCursor", "EngineState", "GetCursor",
    "PlayVideo", "PlayVideoNoSound", "PlayVideo1", "StopVideo", "StopVideo1", "UpdateScore",
    "UpdateTime", "ShowCheckPoint", "KillPlayer", "DamagePlayer", "SetShot", "SetMineShot",
    "IsRigid", "StartAnimation", "FindObject", "SetCurrentWeapon", "SetPrevWeapon", "SetNextWeapon",
    "GetRealCarInfo", "GetWindowPosition", "InitGameInterface", "UpdateGameInterface",
    "StopGlobalTimer", "StartGlobalTimer", "ClearGlobalTimer", "SetDifficult", "GetDifficulty",
    "SetObjectVisible", "ActivateAbilitiesAI", "GetPlayerSpeedAI", "PlayerNitroAI",
    "SetAbilitiesCountAI", "GetPlayerDirectionAI", "SetLightCoeff", "GetCameraPlayer", "Spawn",
    "GetFov1", "GetFov2",
};

const Names kObjectNames = {
    "GetDeltaTime", "AddRef", "DumpObjects", "Release", "SendCommandByName", "SendCommandByObject",
    "SendCommandByCategory", "SetNextCommand", "GetCurrentCommand", "GetCurrentParams",
    "PointerToString", "StringToPointer", "SetPTransformation", "CheckString", "GetChildObject",
    "SetVisible", "SetCollision", "SplitString", "LoadRenderObject", "DrawDynamicObject",
    "SetAnimation", "GetParentObject", "ActivateObject", "DeactivateObject", "SetFade",
    "LockButton", "UnlockButton", "KillAllTasks", "ToInt", "PlayMusic",
};

// clang-format on

struct Table
{
    const char* name;
    // Points to an array without a length; an entry whose name is null ends it, and the loops
    // below run until they meet it.
    const luaL_Reg* entries;
    const Names& all;
};

// The position is also the number used in kSharedFunctions and by Find: 0 game, 1 race, 2 object.
// It ranks the tables too, a later one winning over an earlier, and some loops below count up to
// 3, so adding or moving a table touches all of these.
const Table kTables[] = {
    {"GameScriptFunctions", GameScriptFunctions, kGameNames},
    {"RaceScriptFunctions", RaceScriptFunctions, kRaceNames},
    {"ObjectScriptFunctions", ObjectScriptFunctions, kObjectNames},
};

// Entries that stand for one function under several names.
const std::vector<std::vector<std::pair<int, std::string>>> kSharedFunctions = {
    {{0, "SetBrightness"}, {0, "DumpAIInfo"}, {0, "CreateArrow"}, {0, "DrawArrow"}},
    {{0, "SetCurrentMission"}, {0, "SetCurrentRace"}},
    {{0, "GetCurrentMission"}, {0, "GetCurrentRace"}},
    {{0, "ClearTimer"}, {1, "ClearGlobalTimer"}},
    {{0, "DeactivateInterface"}, {2, "DeactivateObject"}},
};

Names Present(const luaL_Reg* entries)
{
    Names names;
    for (const luaL_Reg* entry = entries; entry->name; ++entry)
        names.emplace_back(entry->name);
    return names;
}

// Answers null when the table has no such name, which callers use as a test for presence; table
// has to be an index into kTables.
lua_CFunction Find(int table, const std::string& name)
{
    for (const luaL_Reg* entry = kTables[table].entries; entry->name; ++entry)
        if (name == entry->name)
            return entry->func;
    return nullptr;
}
} // namespace

TEST(ScriptTables, EachTableHoldsEveryFunctionInItsOrder)
{
    for (const Table& table : kTables)
    {
        SCOPED_TRACE(table.name);
        // Comparing the vectors covers length, order and spelling, so a missing, added or swapped
        // entry fails here.
        EXPECT_EQ(Present(table.entries), table.all);
        for (const luaL_Reg* entry = table.entries; entry->name; ++entry)
            EXPECT_NE(entry->func, nullptr) << entry->name;
    }
}

TEST(ScriptTables, OnlyTheSharedEntriesShareAFunction)
{
    // This is kSharedFunctions turned round: an entry leads to the number of its group, so {0,
    // "ClearTimer"} and {1, "ClearGlobalTimer"} both lead to 3.
    std::map<std::pair<int, std::string>, int> group;
    for (size_t g = 0; g < kSharedFunctions.size(); ++g)
        for (const auto& member : kSharedFunctions[g])
            group[member] = static_cast<int>(g);

    std::map<lua_CFunction, std::pair<int, std::string>> firstUse;
    for (int t = 0; t < 3; ++t)
        for (const luaL_Reg* entry = kTables[t].entries; entry->name; ++entry)
        {
            const std::pair<int, std::string> key{t, entry->name};
            // emplace leaves an existing entry alone, so seen is the first user of the function
            // whenever fresh is false.
            auto [seen, fresh] = firstUse.emplace(entry->func, key);
            if (fresh)
                continue;
            // count comes before the [] lookups because [] would add an unknown entry with group 0
            // and make it look like a member of the first group. SetCurrentRace meets
            // SetCurrentMission here, both in group 1, and passes.
            const bool sameGroup =
                group.count(key) && group.count(seen->second) && group[key] == group[seen->second];
            EXPECT_TRUE(sameGroup)
                << entry->name << " shares the function of " << seen->second.second;
        }

    // The other direction: entries of a group must really share one function. The loop above would
    // not notice if two of them had functions of their own.
    for (const auto& members : kSharedFunctions)
    {
        lua_CFunction shared = nullptr;
        // A name absent from its table is passed over here; the comparison of whole tables reports
        // it.
        for (const auto& [table, name] : members)
            if (lua_CFunction function = Find(table, name))
            {
                if (shared)
                {
                    EXPECT_EQ(function, shared) << name;
                }
                // Moves on to the latest function, so a group of four found entries is checked as
                // a chain of three comparisons.
                shared = function;
            }
    }
}

TEST(ScriptTables, EveryEntryBecomesAGlobalAndTheLastTableWins)
{
    // No call here registers the functions, so a new CPScriptState must hold them from the start.
    CPScriptState lua;
    lua_State* L = lua.Get();
    for (int t = 0; t < 3; ++t)
        for (const luaL_Reg* entry = kTables[t].entries; entry->name; ++entry)
        {
            // The expected global is that of the last table with the name: SetCursor starts with
            // the game function, table 1 replaces it with the race one, and table 2 has none, so
            // the race function stays.
            lua_CFunction expected = entry->func;
            for (int later = t + 1; later < 3; ++later)
                if (lua_CFunction function = Find(later, entry->name))
                    expected = function;
            lua_getglobal(L, entry->name);
            // lua_tocfunction answers null for anything but a C function, so a missing global
            // fails here as well.
            EXPECT_EQ(lua_tocfunction(L, -1), expected) << entry->name;
            // Keeps the stack level; hundreds of entries left on it would overrun the free slots
            // Lua promises.
            lua_pop(L, 1);
        }
}
