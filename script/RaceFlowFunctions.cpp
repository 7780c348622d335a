/*
 * Lua functions that drive the current level and answer questions about its race, laps, missions
 * and centre path. Level and game data are fetched afresh in each call, so a script may call at
 * any time, even with no level loaded. Lap times come from the player's race in the game data and
 * leave as minutes, seconds and hundredths. The one thing remembered here between calls is the
 * spline cursor, which is checked against the present path before use and dropped when the level
 * is deleted.
 */
#include "script/RaceFlowFunctions.h"

#include "Render/PParticleManager.h"
#include "core/PGameObject.h"
#include "core/PGlobalTimer.h"
#include "core/PSettings.h"
#include "core/PTaskManager.h"
#include "core/PTime.h"
#include "game/PGameData.h"
#include "game/PLevel.h"
#include "game/PLine.h"
#include "game/PPlayer.h"
#include "game/PSpline.h"
#include "script/PScriptArgs.h"
#include "script/PTimeSplit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr float kQuarterTurn = 1.5707964f;
// Serves both as the reach given to the path's nearest-line search and as the radius within which
// GetClosestLineCenter accepts a line.
constexpr float kLineSearch = 20.0f;
constexpr float kBonusSeconds = 4.0f;
// UpdateRoundsTime lists this many laps whatever the race length, so its table has a fixed size of
// 40 entries.
constexpr int32_t kRoundsListed = 10;

// The start line GetPlayerSplineAngle walks from, with the path it belongs to: a line of a
// path that has gone (a stopped or deleted level) is never used again.
struct SplineCursor
{
    const CPSpline* path = nullptr;
    // Not owned: the line belongs to the path and is followed only after OwnsLine has found it
    // there.
    CPLine* line = nullptr;
};
SplineCursor splineCursor;

// Compares addresses without following `line`, so it may be asked about a line that has already
// been destroyed.
bool OwnsLine(const CPSpline& path, const CPLine* line)
{
    return std::any_of(path.GetLines().begin(), path.GetLines().end(),
                       [line](const auto& owned) { return owned.get() == line; });
}

// Returns the result count, so a caller can end with `return PushTime(...)`. Scripts receive
// minutes, seconds and hundredths in that order.
int PushTime(lua_State* L, float time)
{
    const CPTimeSplit split = SplitTime(time);
    script::PushNumber(L, split.minutes);
    script::PushNumber(L, split.seconds);
    script::PushNumber(L, split.hundredths);
    return 3;
}

// Lap entry `index` of the player's race; 0 for an entry the list does not hold.
float LapTime(const CPGameData& data, int32_t index)
{
    const std::vector<float>& laps = data.playerRace.lapTimes;
    return index >= 0 && static_cast<size_t>(index) < laps.size() ? laps[static_cast<size_t>(index)]
                                                                  : 0.0f;
}

// The level keeps ownership; the pointer is for use within the current call.
CPSpline* CenterPath()
{
    CPLevel* level = GetCurrentLevel();
    return level ? level->centerPath.get() : nullptr;
}
} // namespace

namespace script
{
int StartLevel(lua_State*)
{
    if (CPLevel* level = GetCurrentLevel())
        level->Start();
    return 0;
}

// Particles are reset before the level stops, and also when there is no level.
int StopLevel(lua_State*)
{
    if (CPParticleManager* particles = GetParticleManager())
        particles->ResetAll();
    if (CPLevel* level = GetCurrentLevel())
        level->Stop();
    return 0;
}

int DeleteLevel(lua_State*)
{
    // Cleared before the level goes, so the cursor never outlasts the path it points into.
    splineCursor = {};
    DeleteCurrentLevel();
    return 0;
}

int SetLevelTransportCount(lua_State* L)
{
    const int32_t count = IntArg(L, 1);
    if (CPGameData* data = GetGameData())
        data->transportCount = count;
    return 0;
}

// Without a level no value is returned, which Lua reads as nil; false therefore means that a level
// exists and is not in single mode.
int IsSingleMode(lua_State* L)
{
    const CPLevel* level = GetCurrentLevel();
    if (!level)
        return 0;
    PushBool(L, level->singleMode);
    return 1;
}

int IsTimeMode(lua_State* L)
{
    const CPLevel* level = GetCurrentLevel();
    if (!level)
        return 0;
    PushBool(L, level->timeMode);
    return 1;
}

int GetLevelSize(lua_State* L)
{
    const CPLevel* level = GetCurrentLevel();
    if (!level)
        return 0;
    PushNumber(L, level->levelWidth);
    PushNumber(L, level->levelHeight);
    return 2;
}

int SetLevelStarted(lua_State* L)
{
    const bool started = BoolArg(L, 1);
    if (CPGameData* data = GetGameData())
        data->levelStarted = started;
    return 0;
}

// Always answers a boolean: missing game data reads as not started.
int IsLevelStarted(lua_State* L)
{
    const CPGameData* data = GetGameData();
    PushBool(L, data && data->levelStarted);
    return 1;
}

int IsWeather(lua_State* L)
{
    PushBool(L, cfg::weather != 0);
    return 1;
}

// Zeroes only the shared frame step; TotalTime, which GetFullTime answers, keeps its value.
int ClearTimer(lua_State*)
{
    FrameStep = 0.0f;
    return 0;
}

// Without a clock made by the driver there is nothing to start.
int StartGlobalTimer(lua_State*)
{
    CPGlobalTimer* timer = GetGlobalTimer();
    if (CPTaskManager* tasks = GetTaskManager(); timer && tasks)
        tasks->AddTask(CPRef(timer));
    return 0;
}

int StopGlobalTimer(lua_State*)
{
    if (CPGlobalTimer* timer = GetGlobalTimer())
        timer->Stop();
    // Done even without a timer, so no step from the last frame is left behind.
    FrameStep = 0.0f;
    return 0;
}

int GetFullTime(lua_State* L)
{
    PushNumber(L, TotalTime);
    return 1;
}

// Resets the race clock only, and only while a level exists; the recorded lap times stay.
int ClearLevelTimers(lua_State*)
{
    CPGameData* data = GetGameData();
    if (GetCurrentLevel() && data)
        data->raceTime = 0.0f;
    return 0;
}

int SetUpdateTime(lua_State* L)
{
    const bool running = BoolArg(L, 1);
    if (CPLevel* level = GetCurrentLevel())
        level->updateTime = running;
    return 0;
}

// Answers the flag set by SetUpdateTime, which is separate from the levelStarted flag behind
// IsLevelStarted.
int IsRaceStarted(lua_State* L)
{
    const CPLevel* level = GetCurrentLevel();
    if (!level)
        return 0;
    PushBool(L, level->updateTime);
    return 1;
}

int SetLevelTime(lua_State* L)
{
    const float seconds = FloatArg(L, 1);
    CPLevel* level = GetCurrentLevel();
    const CPGameData* data = GetGameData();
    // The product is stored, so a coefficient changed later does not rescale the time already set.
    // For example, 60 seconds at a coefficient of 1.5 gives 90.
    if (level && data)
        level->levelTimeLeft = seconds * data->difficultyCoefficients[3];
    return 0;
}

int GetRoundsNumber(lua_State* L)
{
    const CPGameData* data = GetGameData();
    PushNumber(L, data ? data->raceLaps : 0);
    return 1;
}

int SetNumRounds(lua_State* L)
{
    const int32_t laps = IntArg(L, 1);
    if (CPGameData* data = GetGameData())
        data->raceLaps = laps;
    return 0;
}

int GetCurrentRound(lua_State* L)
{
    const CPGameData* data = GetGameData();
    PushNumber(L, data ? data->playerRace.lap : 0);
    return 1;
}

// Laps count from 1 and entries from 0: in lap 3 this reads entry 2. Before the first lap the
// index is -1, which LapTime turns into 0.
int GetTime(lua_State* L)
{
    const CPGameData* data = GetGameData();
    return PushTime(L, data ? LapTime(*data, data->playerRace.lap - 1) : 0.0f);
}

// Always reads the first entry, whatever lap the player is in.
int GetTimeAttack(lua_State* L)
{
    const CPGameData* data = GetGameData();
    return PushTime(L, data ? LapTime(*data, 0) : 0.0f);
}

// The best of the finished laps: the current lap's running time is not a lap time yet.
int GetTimeBest(lua_State* L)
{
    const CPGameData* data = GetGameData();
    // A starting value above any expected lap; if it is still there after the loop, no finished
    // lap was found and the answer is 0.
    float best = 100000.0f;
    if (data)
        for (int32_t i = 0; i + 1 < data->playerRace.lap; ++i)
            if (const float lap = LapTime(*data, i); lap > 0.0f && lap < best)
                best = lap;
    const bool none = !data || best == 100000.0f || data->playerRace.lap <= 0;
    return PushTime(L, none ? 0.0f : best);
}

// Answers the entry count and one flat table with four entries a lap: minutes, seconds, hundredths
// and whether the lap has been reached. Laps without a time are listed as zeros.
int UpdateRoundsTime(lua_State* L)
{
    const CPGameData* data = GetGameData();
    const int32_t current = data ? data->playerRace.lap : 0;
    PushNumber(L, 4 * kRoundsListed);
    lua_createtable(L, 4 * kRoundsListed, 0);
    for (int32_t lap = 1; lap <= kRoundsListed; ++lap)
    {
        const CPTimeSplit split = SplitTime(data ? LapTime(*data, lap - 1) : 0.0f);
        // Offset of the lap's group: lap 2 has k = 4, so its time fills entries 5 to 7 and its
        // flag entry 8.
        const int32_t k = 4 * (lap - 1);
        const std::array<int32_t, 3> parts{split.minutes, split.seconds, split.hundredths};
        for (int32_t i = 0; i < 3; ++i)
        {
            lua_pushnumber(L, parts[static_cast<size_t>(i)]);
            // lua_rawseti pops the value it stores, so the table is back on top for the next one.
            lua_rawseti(L, -2, k + i + 1);
        }
        // The lap being driven counts as reached too.
        lua_pushboolean(L, lap <= current);
        lua_rawseti(L, -2, k + 4);
    }
    return 2;
}

int SetRoundTime(lua_State* L)
{
    const float seconds = FloatArg(L, 1);
    if (CPGameData* data = GetGameData())
        data->roundTime = data->roundTimeCopy = seconds;
    // Both fields start out equal; GetRoundTime reads only the first.
    return 0;
}

int GetRoundTime(lua_State* L)
{
    const CPGameData* data = GetGameData();
    PushNumber(L, data ? data->roundTime : 0.0f);
    return 1;
}

int GetCheckpointTime(lua_State* L)
{
    const CPLevel* level = GetCurrentLevel();
    return PushTime(L, level ? level->checkpointTime : 0.0f);
}

int GetBestTimeAttack(lua_State* L)
{
    const CPLevel* level = GetCurrentLevel();
    const CPGameData* data = GetGameData();
    float best = 0.0f;
    // Level numbers start at 1 while the records start at 0. A number outside the record range
    // answers a time of 0 instead of reading past the array.
    if (level && data && level->levelNumber >= 1 &&
        level->levelNumber <= CPGameData::kLevelRecordCount)
        best = data->levelRecords[static_cast<size_t>(level->levelNumber - 1)].bestTime;
    return PushTime(L, best);
}

int SetTimeBonus(lua_State* L)
{
    if (auto* car = ObjectArgAs<CPPlayer>(L, 1))
        car->SetBonusTimer(kBonusSeconds);
    return 0;
}

int SetPlaceToFinish(lua_State* L)
{
    const int32_t place = IntArg(L, 1);
    if (CPLevel* level = GetCurrentLevel())
        level->placeToFinish = place;
    return 0;
}

int SetReversed(lua_State* L)
{
    const bool reversed = BoolArg(L, 1);
    if (CPLevel* level = GetCurrentLevel())
        level->reversed = reversed;
    return 0;
}

// A refused name reads as a mission file that cannot be read: no stages.
int LoadMissionInfo(lua_State* L)
{
    const std::string name(GameFileNameArg(L, 1));
    if (CPGameData* data = GetGameData())
        data->ReadMissionFile(name);
    return 0;
}

int GetCheckPointsCount(lua_State* L)
{
    const CPGameData* data = GetGameData();
    PushNumber(L, data ? static_cast<double>(data->missionStages.size()) : 0.0);
    return 1;
}

// The index counts from 0, so the last valid one is GetCheckPointsCount minus 1. Any other index
// returns no values.
int GetCheckPointInfo(lua_State* L)
{
    const int32_t index = IntArg(L, 1);
    const CPGameData* data = GetGameData();
    if (!data || index < 0 || static_cast<size_t>(index) >= data->missionStages.size())
        return 0;
    const CPMissionStage& stage = data->missionStages[static_cast<size_t>(index)];
    PushNumber(L, stage.first);
    PushNumber(L, stage.third);
    PushNumber(L, stage.fourth);
    PushNumber(L, stage.value);
    return 4;
}

int ChangeCheckpointPosition(lua_State* L)
{
    const float x = FloatArg(L, 1);
    const float y = FloatArg(L, 2);
    const CPLevel* level = GetCurrentLevel();
    // Stays null without a level, without a marker or when the marker is not a game object; the
    // call then does nothing.
    auto* marker = level ? level->checkpointMarker.As<CPGameObject>() : nullptr;
    if (!marker)
        return 0;
    // Its further levels of detail and its physics body move with it.
    marker->SetPosition({x, y, 0.0f});
    marker->UpdateTransforms();
    return 0;
}

int SetCurrentMission(lua_State* L)
{
    const int32_t mission = IntArg(L, 1);
    if (CPGameData* data = GetGameData())
        data->currentMission = mission;
    return 0;
}

int GetCurrentMission(lua_State* L)
{
    const CPGameData* data = GetGameData();
    PushNumber(L, data ? data->currentMission : 0);
    return 1;
}

// Answers the active car's heading and then the heading of the path near it, so a script can
// compare the two. Passing true starts the search again from the path's current line.
int GetPlayerSplineAngle(lua_State* L)
{
    const bool refresh = lua_gettop(L) >= 1 && BoolArg(L, 1);
    const CPLevel* level = GetCurrentLevel();
    CPSpline* path = CenterPath();
    if (!level || !path || !level->activeCar)
        return 0;
    // The path is compared first, so a cursor from another path is dropped before its line is
    // looked for. OwnsLine then catches a line that the same path no longer holds.
    if (refresh || splineCursor.path != path || !OwnsLine(*path, splineCursor.line))
        splineCursor = {path, path->GetCurrentLine()};
    float reach = kLineSearch;
    float heading =
        path->FindNearestLine(level->activeCar->GetPosition(), reach, 0, splineCursor.line);
    // In [0, 2 pi] in one step, whatever the stored heading.
    if (heading > kTwoPi || heading < 0.0f)
    {
        // fmod keeps the sign, hence the correction after it: -7 becomes about -0.717 and then
        // about 5.566.
        heading = std::fmod(heading, kTwoPi);
        if (heading < 0.0f)
            heading += kTwoPi;
    }
    PushNumber(L, level->activeCarHeading);
    PushNumber(L, heading);
    return 2;
}

// A constant answer that does not look at the path.
int GetSplineLineCount(lua_State* L)
{
    PushNumber(L, 1);
    return 1;
}

int GetSplineLinePoint(lua_State* L)
{
    const int32_t steps = IntArg(L, 1);
    const CPSpline* path = CenterPath();
    const CPLine* line = path ? path->GetFirstLine() : nullptr;
    if (!line)
        return 0;
    // The ring closes, so the walk is taken modulo its length.
    const auto count = static_cast<int32_t>(path->GetLines().size());
    // On a path of 10 lines, 23 steps move 3 lines on. Zero or negative steps stay at the first
    // line.
    for (int32_t i = 0; i < (steps > 0 ? steps % count : 0) && line->next; ++i)
        line = line->next;
    PushNumber(L, line->centre.x);
    PushNumber(L, line->centre.y);
    PushNumber(L, line->centre.z);
    return 3;
}

// Walks the path from the line after the first and takes the first centre within reach, which need
// not be the nearest. It then moves k lines along and answers x, y, a fixed 0.5 and an angle.
// Nothing is returned when no line is in reach.
int GetClosestLineCenter(lua_State* L)
{
    const float x = FloatArg(L, 1);
    const float y = FloatArg(L, 2);
    // The count is the fourth argument; the third is not read.
    const int32_t k = IntArg(L, 4);
    CPSpline* path = CenterPath();
    CPLine* first = path ? path->GetFirstLine() : nullptr;
    if (!first)
        return 0;
    CPLine* line = first->next;
    // Coming back to the first line means the whole ring was tried without a match.
    while (line && line != first)
    {
        const float dx = line->centre.x - x;
        const float dy = line->centre.y - y;
        // Squares are compared to spare a square root: offsets of 12 and 15 give 369, which is
        // under 400.
        if (dx * dx + dy * dy < kLineSearch * kLineSearch)
            break;
        line = line->next;
    }
    if (!line || line == first)
        return 0;
    const auto count = static_cast<int32_t>(path->GetLines().size());
    // The remainder takes the sign of k, so it is negated for negative counts: on 10 lines both 13
    // and -13 give 3 moves.
    const int32_t moves = (k < 0 ? -(k % count) : k % count);
    // The sign of k picks the direction: positive goes to previous lines, negative to next ones.
    for (int32_t i = 0; i < moves && line; ++i)
        line = k > 0 ? line->previous : line->next;
    if (!line)
        return 0;
    PushNumber(L, line->centre.x);
    PushNumber(L, line->centre.y);
    PushNumber(L, 0.5);
    float reach = kLineSearch;
    // A separate variable for the search to start from, so `line` itself is not handed over.
    CPLine* cursor = line;
    PushNumber(L, path->FindNearestLine(line->centre, reach, 0, cursor) - kQuarterTurn);
    return 4;
}

// Works on cfg::camSpeed and not on the flag of SetDifficult. GetDifficulty reduces the stored
// number to a boolean, so 3 comes back as true.
int SetDifficulty(lua_State* L)
{
    cfg::camSpeed = IntArg(L, 1);
    return 0;
}

int GetDifficulty(lua_State* L)
{
    PushBool(L, cfg::camSpeed != 0);
    return 1;
}

int SetDifficult(lua_State* L)
{
    const bool difficult = BoolArg(L, 1);
    if (CPGameData* data = GetGameData())
    {
        data->difficult = difficult;
        // Must follow the assignment, so that the loading finds the new flag in the game data.
        data->LoadCoefficients();
    }
    return 0;
}

// Answers a number, unlike GetDifficulty. In Lua 0 counts as true, so scripts have to compare the
// result with 0.
int GetDifficult(lua_State* L)
{
    const CPGameData* data = GetGameData();
    PushNumber(L, data && data->difficult ? 1 : 0);
    return 1;
}
} // namespace script
