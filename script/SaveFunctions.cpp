#include "script/SaveFunctions.h"

#include "core/PErrorLog.h"
#include "game/PGameData.h"
#include "game/PPlayer.h"
#include "game/PSaveFile.h"
#include "script/PScriptArgs.h"
#include "script/PTimeSplit.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

namespace script
{
namespace
{
// The game data is made by the host before any script runs; without it the call fails as a
// Lua error rather than touching nothing.
CPGameData& Data(lua_State* L)
{
    CPGameData* data = GetGameData();
    if (!data)
        luaL_error(L, "no game data");
    return *data;
}

void ReportUnreadable(const std::string& fileName)
{
    GetErrorLog()->Write(0, "Could not read the save " + std::string(CPSaveFile::kFolder) +
                                fileName + "; it was left as it is");
}

// A file that stands there but gave no header is not a free slot: it may hold another
// profile's progress, which must not be written over.
bool CannotBeRead(const std::string& fileName, const std::optional<CPSaveFile>& header)
{
    return !header && !CPSaveFile::IsFree(fileName);
}

// `standing` is the header of the file there now, as the caller read it.
bool WriteSave(const CPGameData& data, const std::string& fileName,
               const std::optional<CPSaveFile>& standing)
{
    if (CannotBeRead(fileName, standing))
    {
        ReportUnreadable(fileName);
        return false;
    }
    CPSaveFile save = CPSaveFile::Capture(data);
    save.time = CPSaveFile::Now();
    if (save.Write(fileName))
        return true;
    GetErrorLog()->Write(0,
                         "Could not write the save " + std::string(CPSaveFile::kFolder) + fileName);
    return false;
}

// The first free slot, else the one saved longest ago (the lowest of equal times). A file
// that cannot be read is passed over, not taken as free. Nothing when no slot can be used.
std::optional<int32_t> ChooseSlot()
{
    std::optional<int32_t> oldest;
    CPSaveTime oldestTime;
    for (int32_t slot = 0; slot < CPSaveFile::kSlotCount; ++slot)
    {
        const std::string fileName = CPSaveFile::SlotFileName(slot);
        const std::optional<CPSaveFile> header = CPSaveFile::ReadHeader(fileName);
        if (CannotBeRead(fileName, header))
        {
            ReportUnreadable(fileName);
            continue;
        }
        if (!header)
            return slot;
        if (!oldest || CPSaveFile::IsEarlier(header->time, oldestTime))
        {
            oldest = slot;
            oldestTime = header->time;
        }
    }
    return oldest;
}

// A name from a script (read by GameFileNameArg: empty when refused) may only name a file of
// the save folder.
bool AcceptSaveName(std::string_view name)
{
    if (name.empty())
        return false;
    if (CPSaveFile::IsPlainFileName(name))
        return true;
    GetErrorLog()->Write(0, "Refused the save name \"" + std::string(name) + "\"");
    return false;
}

bool Before(const CPTimeSplit& a, const CPTimeSplit& b)
{
    if (a.minutes != b.minutes)
        return a.minutes < b.minutes;
    if (a.seconds != b.seconds)
        return a.seconds < b.seconds;
    return a.hundredths < b.hundredths;
}

std::string FormatRecordTime(const CPScoreRecord& record)
{
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(record.minutes),
                  static_cast<int>(record.seconds), static_cast<int>(record.hundredths));
    return text;
}
} // namespace

int SetProfileName(lua_State* L)
{
    const std::string_view name = StringArg(L, 1);
    CPGameData& data = Data(L);
    if (data.profileName != name)
    {
        data.ResetProgress();
        data.profileName = name;
    }
    return 0;
}

int GetProfileName(lua_State* L)
{
    PushString(L, Data(L).profileName);
    return 1;
}

int SetPlayerName(lua_State* L)
{
    const std::string_view name = StringArg(L, 1);
    Data(L).playerName = name;
    return 0;
}

// With an argument: the name of the car participant it names, "" for anything else.
int GetPlayerName(lua_State* L)
{
    CPGameData& data = Data(L);
    if (lua_gettop(L) == 0)
    {
        PushString(L, data.playerName);
        return 1;
    }
    const CPPlayer* car = ObjectArgAs<CPPlayer>(L, 1);
    PushString(L, car ? car->participantName.c_str() : "");
    return 1;
}

// A new player always goes to the first slot. A save of another profile standing there is
// replaced, and the error log says whose it was.
int NewPlayer(lua_State* L)
{
    const std::string_view name = StringArg(L, 1);
    CPGameData& data = Data(L);
    data.playerName = name;
    const std::string fileName = CPSaveFile::SlotFileName(0);
    const std::optional<CPSaveFile> replaced = CPSaveFile::ReadHeader(fileName);
    if (WriteSave(data, fileName, replaced) && replaced && replaced->profileName != data.profileName)
        GetErrorLog()->Write(0, "The new player's save replaced the save of \"" +
                                    replaced->profileName + "\" in " + fileName);
    return 0;
}

int InitPlayer(lua_State* L)
{
    Data(L).LoadPlayerFile();
    return 0;
}

int GetNumRacesPassed(lua_State* L)
{
    PushNumber(L, Data(L).racesPassed);
    return 1;
}

int SetNumRacesPassed(lua_State* L)
{
    const int32_t count = IntArg(L, 1);
    Data(L).racesPassed = count;
    return 0;
}

int ClearGameData(lua_State* L)
{
    Data(L).Clear();
    return 0;
}

int SaveGame(lua_State* L)
{
    CPGameData& data = Data(L);
    if (data.saveSlot == -1)
    {
        const std::optional<int32_t> slot = ChooseSlot();
        if (!slot)
        {
            GetErrorLog()->Write(0, "No save slot could be used; the progress was not saved");
            return 0;
        }
        data.saveSlot = *slot;
    }
    const std::string fileName = CPSaveFile::SlotFileName(data.saveSlot);
    WriteSave(data, fileName, CPSaveFile::ReadHeader(fileName));
    return 0;
}

// The whole file is read before anything changes: a damaged save, or one whose counts claim
// more than it holds, leaves the game data as it was.
int LoadGame(lua_State* L)
{
    const std::string_view name = GameFileNameArg(L, 1);
    if (!AcceptSaveName(name))
        return 0;
    CPGameData& data = Data(L);
    const std::string fileName(name);
    std::optional<CPSaveFile> save = CPSaveFile::Read(fileName);
    if (!save)
    {
        if (!CPSaveFile::IsFree(fileName))
            ReportUnreadable(fileName);
        return 0;
    }
    if (data.profileName != save->profileName)
    {
        data.ResetProgress();
        data.profileName = save->profileName;
    }
    data.saveSlot = CPSaveFile::SlotOfFileName(name);
    data.playerName = save->playerName;
    data.racesPassed = save->racesPassed;
    data.points = save->points;
    // A record saved without samples has no ghost: the one in memory was another run's.
    data.levelRecords = std::move(save->records);
    return 0;
}

int GetSaves(lua_State* L)
{
    PushNumber(L, CPSaveFile::kSlotCount);
    NewList(L);
    for (int32_t slot = 0; slot < CPSaveFile::kSlotCount; ++slot)
    {
        const std::string fileName = CPSaveFile::SlotFileName(slot);
        const std::optional<CPSaveFile> header = CPSaveFile::ReadHeader(fileName);
        if (CannotBeRead(fileName, header))
            ReportUnreadable(fileName);
        SetListItem(L, slot + 1, header ? std::string_view(header->profileName) : "");
    }
    return 2;
}

// An empty file frees the slot. A save that does not exist is left so: nothing is written
// for a name that names no save.
int DeleteSave(lua_State* L)
{
    const std::string_view name = GameFileNameArg(L, 1);
    if (AcceptSaveName(name) && CPSaveFile::Exists(std::string(name)) &&
        !CPSaveFile::WriteEmpty(std::string(name)))
        GetErrorLog()->Write(0, "Could not empty the save " + std::string(name));
    return 0;
}

int GetRecords(lua_State* L)
{
    const int32_t track = IntArg(L, 1);
    const CPGameData& data = Data(L);
    NewList(L);
    if (track < 1 || static_cast<size_t>(track) > data.scoreTables.size())
        return 1;
    const CPScoreTable& table = data.scoreTables[static_cast<size_t>(track - 1)];
    for (size_t i = 0; i < table.size(); ++i)
    {
        const CPScoreRecord& record = table[i];
        NewList(L);
        SetListItem(L, 1, record.name);
        SetListItem(L, 2, record.name.empty() ? std::string() : FormatRecordTime(record));
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// The profile's best lap of the race just driven is offered to the track's table.
int CheckPlayerRecords(lua_State* L)
{
    const int32_t track = IntArg(L, 1);
    CPGameData& data = Data(L);
    const std::vector<float>& laps = data.playerRace.lapTimes;
    const size_t count = std::min(laps.size(), static_cast<size_t>(std::max(data.raceLaps, 1)));
    bool entered = false;
    if (!laps.empty())
    {
        CPTimeSplit best = SplitTime(laps[0]);
        for (size_t i = 1; i < count; ++i)
            if (const CPTimeSplit lap = SplitTime(laps[i]); Before(lap, best))
                best = lap;
        entered = data.InsertRecord(
            track, CPScoreRecord{data.profileName, best.minutes, best.seconds, best.hundredths});
    }
    PushBool(L, entered);
    return 1;
}

// A failure is told by the error log.
int SaveScore(lua_State* L)
{
    Data(L).SaveScores();
    return 0;
}

int GetScore(lua_State* L)
{
    PushNumber(L, Data(L).score);
    return 1;
}

// Scores are kept by the race itself; this answers its last argument and changes nothing.
int AddScore(lua_State* L)
{
    return ReturnLastArgument(L);
}

int IsInTable(lua_State* L)
{
    PushBool(L, false);
    return 1;
}

int SetScoreLine(lua_State* L)
{
    return 0;
}

int GetScoreLine(lua_State* L)
{
    PushString(L, "");
    PushNumber(L, 0);
    return 2;
}
} // namespace script
