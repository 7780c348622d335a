/*
 * Runs complete race scripts in the host for a set number of frames and checks level life, clocks,
 * lap times, rules and the bonus list. The body of a script runs first and its OnFrame function is
 * then called frame by frame; Run gives 0 on success and 1 after a script error, whose text lands
 * in errors. A level the script leaves open is gone when Run returns, while the engine and its
 * game data remain, so tests set values before a run and read results after it.
 */
#include "script/RaceFlowFunctions.h"

#include "core/PGlobalTimer.h"
#include "core/PTime.h"
#include "game/PLevel.h"
#include "game/PPlayer.h"
#include "tests/app/HostLevelFixture.h"

#include <algorithm>
#include <vector>

namespace
{
class RaceFlowFunctionsTest : public HostLevelFixture
{
};
} // namespace

TEST_F(RaceFlowFunctionsTest, LevelLifeInEveryOrderLeavesNothingBehind)
{
    const struct
    {
        const char* name;
        const char* script;
    } cases[] = {
        {"no level", "StartLevel() StopLevel() DeleteLevel() assert(IsRaceStarted() == nil)"},
        {"init, start, stop, delete",
         "InitLevel('level1', false, false) StartLevel() StopLevel() DeleteLevel()"},
        {"delete a running race", "InitLevel('level1', false, false) StartLevel() DeleteLevel()"},
        {"init over a running race",
         "InitLevel('level1', false, false) StartLevel() InitLevel('level1', true, false)\n"
         "assert(IsTimeMode() and not IsSingleMode())"},
        {"start after stop", "InitLevel('level1', false, false) StartLevel() StopLevel()\n"
                             "StartLevel() StopLevel() DeleteLevel() DeleteLevel()"},
        {"start twice", "InitLevel('level1', false, false) StartLevel() StartLevel()"},
        {"left running", "InitLevel('level1', false, true) StartLevel() assert(IsSingleMode())"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A first run fills the managers' caches; a second leaves no more behind.
        EXPECT_EQ(Run(c.script, 3), 0) << errors.str();
        // Taken between two runs of the same script, so any object that the second one leaves over
        // shows as a difference.
        const size_t before = LiveObjects();
        EXPECT_EQ(Run(c.script, 3), 0) << errors.str();
        EXPECT_EQ(GetCurrentLevel(), nullptr);
        EXPECT_TRUE(engine->drivers.GetOpponents().empty()) << "no driver steers a deleted car";
        for (const IPProcess* process : engine->tasks.GetProcesses())
            EXPECT_TRUE(process == &engine->drivers || process == &engine->physics ||
                        process == &engine->timer)
                << "only the drivers, the physics and the clock may stay listed";
        EXPECT_EQ(LiveObjects(), before);
    }
}

TEST_F(RaceFlowFunctionsTest, ARaceOnTheWrittenLevelRunsItsClocksFrameByFrame)
{
    // The clock is stopped at frame 60 * 30, which is 30 s, but the run goes on to 45 s; a clock
    // that kept going would end near 45. The parts given by GetTime may not exceed the full time
    // by more than the 0.01 allowed for rounding.
    ASSERT_EQ(Run(R"(
InitLevel('level1', false, false)
SetNumRounds(1)
StartLevel()
SetUpdateTime(true)
SetLevelStarted(true)
assert(IsRaceStarted() and IsLevelStarted() and GetCurrentRound() == 1)
local frames = 0
function OnFrame(step)
    local m, s, h = GetTime()
    assert(m * 60 + s + h / 100 <= GetFullTime() + 0.01)
    frames = frames + 1
    if frames == 60 * 30 then
        SetUpdateTime(false)
        assert(not IsRaceStarted())
    end
end
)",
                  60 * 45),
              0)
        << errors.str();
    // The clock the script stopped after 30 s stays stopped.
    EXPECT_NEAR(engine->gameData.raceTime, 30.0f, 0.05f);
    EXPECT_EQ(engine->gameData.playerRace.lap, 1) << "the player's car stood";
}

// The stop and start in the body must cancel out before the first frame. The doubled calls later
// check that stops are not counted: one start would be enough after two stops.
TEST_F(RaceFlowFunctionsTest, StoppingTheGameClockHoldsEveryClockUntilItStartsAgain)
{
    // Stopped after frame 10 and started again after frame 20 of 30: twenty steps count.
    ASSERT_EQ(Run(R"(
InitLevel('level1', false, false)
StartLevel()
SetUpdateTime(true)
StopGlobalTimer()
StartGlobalTimer()
local frame = 0
local held
function OnFrame(step)
    frame = frame + 1
    if frame == 10 then
        StopGlobalTimer()
        StopGlobalTimer()
        assert(GetDeltaTime() == 0, "the frame step goes at once")
        held = GetFullTime()
    elseif frame > 10 and frame <= 20 then
        assert(step == 0 and GetDeltaTime() == 0, "no step while stopped")
        assert(GetFullTime() == held, "the total time stands")
        if frame == 20 then StartGlobalTimer() StartGlobalTimer() end
    else
        assert(step > 0, "running at frame " .. frame)
    end
end
)",
                  30),
              0)
        << errors.str();
    // Frame 20 calls the start but still has a zero step itself, so time moves in frames 1 to 10
    // and 21 to 30. That makes 20 steps of 1/60 s, about 0.333 s.
    EXPECT_NEAR(TotalTime, 20.0 / 60.0, 1e-9);
    EXPECT_NEAR(engine->gameData.raceTime, 20.0f / 60.0f, 1e-4f);
    // Three start calls must leave the timer listed once. The list is held in a variable so that
    // begin and end belong to the same vector.
    const std::vector<IPProcess*> listed = engine->tasks.GetProcesses();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), &engine->timer), 1);
    EXPECT_TRUE(engine->timer.IsRunning());
}

TEST_F(RaceFlowFunctionsTest, WithoutAGameClockOnlyTheFrameStepIsCleared)
{
    SetGlobalTimer(nullptr);
    // A non-zero step is needed here, or the zero read by the script would prove nothing.
    FrameStep = 0.5f;
    EXPECT_EQ(Run("StartGlobalTimer() StopGlobalTimer() assert(GetDeltaTime() == 0)"), 0)
        << errors.str();
    EXPECT_TRUE(engine->timer.IsRunning()) << "the host's clock was not reached";
    // The global is put back because the engine and its timer live on after this check.
    SetGlobalTimer(&engine->timer);
}

TEST_F(RaceFlowFunctionsTest, AScriptErrorInTheMiddleOfARaceEndsTheRunCleanly)
{
    // The frame the error cuts short is never drawn; the level goes at the end of the run.
    EXPECT_EQ(Run(R"(
InitLevel('level1', false, false)
StartLevel()
local frame = 0
function OnFrame()
    frame = frame + 1
    if frame == 30 then error("stop at 30") end
end
)",
                  60),
              1);
    EXPECT_NE(errors.str().find("stop at 30"), std::string::npos) << errors.str();
    EXPECT_EQ(GetCurrentLevel(), nullptr);
    // Destroying the engine here, inside the test body, checks that it can still be taken down
    // after a run that was cut short.
    engine.reset();
}

TEST_F(RaceFlowFunctionsTest, LapTimesAreSplitAndReadOnlyWithinTheList)
{
    const struct
    {
        std::vector<float> laps;
        int32_t lap;
        const char* expected; // GetTime, GetTimeAttack, GetTimeBest as m,s,h triples
    } cases[] = {
        {{75.25f, 59.999f, 0.0f}, 3, "0,0,0 1,15,25 0,59,99"},
        {{75.25f, 59.999f}, 2, "0,59,99 1,15,25 1,15,25"},
        {{}, 1, "0,0,0 0,0,0 0,0,0"},
        {{30.0f}, 0, "0,0,0 0,30,0 0,0,0"},
        {{12.5f}, 7, "0,0,0 0,12,50 0,12,50"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        engine->gameData.playerRace.lapTimes = c.laps;
        engine->gameData.playerRace.lap = c.lap;
        // The expected text is spliced between two raw strings, and got is the assert message, so
        // a failure shows the actual times. UpdateRoundsTime gives ten rows of four values; the
        // fourth of each row is true for rounds up to the current one.
        EXPECT_EQ(Run(std::string(R"(
local function text(m, s, h) return m .. ',' .. s .. ',' .. h end
local got = text(GetTime()) .. ' ' .. text(GetTimeAttack()) .. ' ' .. text(GetTimeBest())
assert(got == ')") + c.expected +
                      R"(', got)
local count, rounds = UpdateRoundsTime()
assert(count == 40 and #rounds == 40)
for i = 1, 10 do assert(rounds[4 * i] == (i <= GetCurrentRound())) end
)"),
                  0)
            << errors.str();
    }
}

TEST_F(RaceFlowFunctionsTest, RulesClocksCheckpointsAndDifficulty)
{
    engine->gameData.difficultyCoefficients[3] = 1.5f;
    // With a single stage, index 0 is the only valid one; 1 and -1 must give nil. The script
    // receives the second, fourth and sixth fields and then the first, that is 1, 3, 4 and 2.5.
    engine->gameData.missionStages = {{2.5f, 1, 2, 3, {}, 4, {}}};
    // The track angle must lie within one full turn, from 0 to 6.2831855, which is two pi as a
    // float. GetDifficulty and GetDifficult have to be kept apart: after these calls one gives
    // true and the other 0.
    EXPECT_EQ(Run(R"(
InitLevel('level1', false, false)
StartLevel()
local level = GetLevelSize()
assert(level > 0)
SetLevelTime(100)
SetPlaceToFinish(2)
SetReversed(true)
SetRoundTime(42.5)
assert(GetRoundTime() == 42.5)
assert(GetCheckPointsCount() == 1)
local a, b, c, d = GetCheckPointInfo(0)
assert(a == 1 and b == 3 and c == 4 and d == 2.5)
assert(GetCheckPointInfo(1) == nil and GetCheckPointInfo(-1) == nil)
SetCurrentRace(7)
assert(GetCurrentMission() == 7)
SetDifficulty(2)
SetDifficult(false)
assert(GetDifficulty() == true and GetDifficult() == 0)
assert(GetSplineLineCount() == 1)
local x0, y0 = GetSplineLinePoint(0)
local x1, y1 = GetSplineLinePoint(1)
assert(x0 ~= x1 or y0 ~= y1)
local cx, cy, half, heading = GetClosestLineCenter(x1, y1, 0, 0)
assert(half == 0.5 and heading ~= nil)
local car, track = GetPlayerSplineAngle(true)
assert(track >= 0 and track <= 6.2831855)
ClearLevelTimers()
SetTimeBonus(nil)
ChangeCheckpointPosition(3, 4)
)"),
              0)
        << errors.str();
    EXPECT_EQ(GetCurrentLevel(), nullptr);
    // These settings live outside the level, so they keep what the script wrote after the level is
    // gone.
    EXPECT_EQ(cfg::camSpeed, 2);
    EXPECT_EQ(engine->gameData.currentMission, 7);
}

// Without a level the angle is nil. The first call passes true and the last one passes nothing, so
// the cursor must already have been dropped with the old level and cannot rely on that argument to
// start afresh.
TEST_F(RaceFlowFunctionsTest, ThePathCursorDoesNotOutliveItsLevel)
{
    // The second level's path is new: the cursor of the first is never walked.
    EXPECT_EQ(Run(R"(
InitLevel('level1', false, false)
StartLevel()
GetPlayerSplineAngle(true)
DeleteLevel()
assert(GetPlayerSplineAngle() == nil)
InitLevel('level1', false, false)
StartLevel()
local car, track = GetPlayerSplineAngle()
assert(track >= 0 and track <= 6.2831855)
)"),
              0)
        << errors.str();
}

TEST_F(RaceFlowFunctionsTest, WhatOutlivesALevelLetsGoOfItsObjects)
{
    // The bonus list of the game data keeps the level's car and a copy the script made; the
    // car goes with its level, the copy stays. The next level's pickup, ClearBonuses and the
    // end of the run then meet no freed object.
    engine->gameData.playerType = CPPlayer::kSunguard; // the player's car is found as nearest
    // After the first DeleteLevel only the copy with value 99 is left. Adding the freed car still
    // makes an entry, but with a null handle in second place. In frame 3 the level is replaced
    // from inside the frame callback, and the new cars are added with value 7 so that the end of
    // the run has live entries to drop. Six frames leave time for the new level to run as well.
    EXPECT_EQ(Run(R"(
InitLevel('level1', false, false)
StartLevel()
local cars = {}
for _, nearest in ipairs({GetNearestSunguardPlayer, GetNearestMoonguardPlayer}) do
    local x, y, z, car = nearest(0, 0, 0)
    if car then
        cars[#cars + 1] = car
        AddBonus(car, #cars)
    end
end
assert(#cars > 0, "no car of the level")
AddBonus(Clone(cars[1]), 99)
DeleteLevel()
assert(GetBonusesCount() == 1, "bonuses left: " .. GetBonusesCount())
assert(GetBonusList()[1][2] == 99, "the copy stays")
InitLevel('level1', false, false)
StartLevel()
SetUpdateTime(true)
AddBonus(cars[1], 5)
assert(GetBonusList()[2][1] == StringToPointer("0"), "a freed car's handle is null")
local frames = 0
function OnFrame()
    frames = frames + 1
    if frames == 3 then
        ClearBonuses()
        StopLevel()
        DeleteLevel()
        InitLevel('level1', false, false)
        StartLevel()
        SetUpdateTime(true)
        for _, nearest in ipairs({GetNearestSunguardPlayer, GetNearestMoonguardPlayer}) do
            local x, y, z, car = nearest(0, 0, 0)
            if car then AddBonus(car, 7) end
        end
    end
end
)",
                  6),
              0)
        << errors.str();
    EXPECT_TRUE(engine->gameData.bonusList.empty()) << "the run's level went with its bonuses";
}

TEST_F(RaceFlowFunctionsTest, AnObjectAddedAfterItsReleaseLeavesTheBonusListBeforeItIsFreed)
{
    // Released in the body, the copy is freed at the end of the first frame.
    engine->gameData.playerType = CPPlayer::kSunguard;
    // AddBonus comes after Release, while the copy still exists, so the entry is made for an
    // object already due to go. By frame 2 it must have left the list, and ClearBonuses then has
    // no freed object to touch.
    EXPECT_EQ(Run(R"(
InitLevel('level1', false, false)
StartLevel()
local x, y, z, car = GetNearestSunguardPlayer(0, 0, 0)
local copy = Clone(car)
Release(copy)
AddBonus(copy, 4)
local frames = 0
function OnFrame()
    frames = frames + 1
    if frames == 2 then
        assert(GetBonusesCount() == 0, "bonuses left: " .. GetBonusesCount())
        ClearBonuses()
    end
end
)",
                  3),
              0)
        << errors.str();
}
