/*
 * Runs the level's race update frame by frame over hand-made tracks, cars and zones, and checks
 * the messages sent out and the race state left behind. Most tests set level members directly,
 * advance time with Frame and read the messages since the last reading with Heard, so a message
 * that is not collected shows up in the next comparison. The flow tests cover the start, lap
 * counting, places, countdowns, checkpoints, boosts, the ghost, the demo cuts, the chase camera
 * and the lens flare in isolation. The last fixture lets a computer car drive a whole race through
 * the task manager, twice, and expects identical results.
 */
#include "game/PLevel.h"

#include "DynamicSky/PSkyInterface.h"
#include "Render/PIVBlock.h"
#include "Render/PMaterial.h"
#include "Render/PRenderList.h"
#include "Render/PRenderObject.h"
#include "Sound/NSound.h"
#include "core/PObjectList.h"
#include "game/PCar.h"
#include "interface/PLensFlare.h"
#include "platform/clock/Clock.h"
#include "platform/random/Random.h"
#include "tests/game/RaceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
using racetest::RaceTest;
using Events = std::vector<std::string>;

// The fixed time step of the player's car; what is left over from a frame must stay below it.
constexpr float kCarStep = 1.0f / 60.0f;

// A rectangle of 57 track points from (0, 0) to (200, 100).
const std::vector<plat::Vector3> kLongTrack = PathFiles::Rectangle(0, 0, 200, 100);
// A ring so short that the whole lap is a handful of points.
const std::vector<plat::Vector3> kShortTrack = PathFiles::Rectangle(0, 0, 20, 10);

// An object whose collision bounds are a box of half side `half` around `at`.
struct Zone
{
    Zone(const plat::Vector3& at, float half) : object("zone")
    {
        object.SetPosition(at);
        // The box is centred on the object, so the zone covers `half` to each side of `at`. The
        // transforms are updated last, when both the box and the position are in place.
        object.GetCollisionBoxes().emplace_back(plat::Vector3{}, plat::Vector3{half, half, half});
        object.UpdateTransforms();
    }
    CPGameObject object;
};

class RaceFlowTest : public RaceTest
{
  protected:
    // The player's walker on the start point of the track, the race started.
    CPPlayer* StartOn(const std::vector<plat::Vector3>& track, int32_t laps)
    {
        // The track is set first because the walker is placed on the start line, and the cars and
        // lap count must be in place before Start reads them.
        SetTrack(track);
        CPPlayer* player = Walker(level->startLineCentre, "player");
        level->playerCar = CPRef(player);
        level->activeCar = player;
        data.raceLaps = laps;
        level->Start();
        // Start leaves the race clock standing, so the helper sets it running by hand. The
        // messages of the start are then read and dropped, and a test hears just what its own
        // frames cause.
        level->updateTime = true;
        Heard();
        return player;
    }

    // The index wraps round the ring, so callers can count on past the last point: on 57 points,
    // index 58 is point 1.
    const plat::Vector3& Point(size_t index) const
    {
        return level->trackPoints[index % level->trackPoints.size()]->centre;
    }

    // Moves the cars point by point round the ring from the start point, one frame a point,
    // and answers the events of the last frame.
    Events DriveLap(const std::vector<CPGameObject*>& cars, float step = 0.1f)
    {
        const size_t start = size_t(level->startTrackIndex);
        Events last;
        // The loop includes the full count, so the last frame puts the cars back on the start
        // point, where the lap is completed. The messages are read after each frame, which
        // discards those of the earlier frames.
        for (size_t i = 1; i <= level->trackPoints.size(); ++i)
        {
            for (CPGameObject* car : cars)
                car->SetPosition(Point(start + i));
            Frame(step);
            last = Heard();
        }
        return last;
    }
};
} // namespace

// A place slot holds -1 while free, 10 for the player and otherwise the index of a computer car.
// placeToFinish counts from 0, so 1 means that second place is enough; with -1 the place is
// announced and the race is over, but no ending follows. With the three slots taken by others the
// player has lost, while two others leave the race running.
TEST_F(RaceFlowTest, RaceEndsByThePlayersPlaceAndThePlaceToFinish)
{
    const struct
    {
        const char* name;
        int32_t first, second, third, placeToFinish;
        bool over, finished;
        Events events;
    } cases[] = {
        {"1st",
         10,
         -1,
         -1,
         0,
         true,
         true,
         {"game_interface place 1st", "game_interface show_message finish!", "jeep game_over"}},
        {"1st, no place to finish", 10, -1, -1, -1, true, false, {"game_interface place 1st"}},
        {"2nd within reach",
         0,
         10,
         -1,
         1,
         true,
         true,
         {"game_interface place 2nd", "game_interface show_message finish!", "jeep game_over"}},
        {"2nd out of reach",
         0,
         10,
         -1,
         0,
         true,
         true,
         {"game_interface place 2nd", "game_interface show_message lost!", "jeep game_over"}},
        {"3rd within reach",
         0,
         1,
         10,
         2,
         true,
         true,
         {"game_interface place 3rd", "game_interface show_message finish!", "jeep game_over"}},
        {"3rd out of reach",
         0,
         1,
         10,
         1,
         true,
         true,
         {"game_interface place 3rd", "game_interface show_message lost!", "jeep game_over"}},
        {"three others",
         2,
         0,
         1,
         2,
         true,
         true,
         {"game_interface show_message lost!", "jeep game_over"}},
        {"two others", 2, 0, -1, 2, false, false, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The flags keep an ending from being announced again, so they are cleared before the next
        // case.
        level->raceOver = level->raceFinished = false;
        level->firstPlace = c.first;
        level->secondPlace = c.second;
        level->thirdPlace = c.third;
        level->placeToFinish = c.placeToFinish;
        Frame(0.01f);
        EXPECT_EQ(Heard(), c.events);
        EXPECT_EQ(level->raceOver, c.over);
        EXPECT_EQ(level->raceFinished, c.finished);
        // Once over, the ending is not announced again.
        Frame(0.01f);
        EXPECT_EQ(Heard().size(), c.over ? 0u : c.events.size());
    }
}

// The level number counts from 1 and the records from 0, so level 3 uses record 2. The first run
// is taken as the best because nothing is stored yet; the second has the same 12.5 seconds, which
// is no improvement, and loses.
TEST_F(RaceFlowTest, TimeAttackSetsTheFirstBestAndLosesOnAnEqualTime)
{
    level->timeMode = true;
    level->levelNumber = 3;
    level->playerCarModelCopy = "jeep_";
    level->ghostSamples = {{{1, 2, 3}, {0, 0, 0, 1}, 0.05f}, {{4, 5, 6}, {0, 0, 0, 1}, 0.1f}};
    // The lap is the one being driven, counted from 1. Lap 2 therefore means that lap 1 is
    // complete and its time lies in slot 0.
    data.playerRace.lap = 2;
    data.playerRace.lapTimes = {12.5f, 0.0f};
    const CPLevelRecord& record = data.levelRecords[2];

    level->firstPlace = 10;
    Frame(0.01f);
    EXPECT_EQ(Heard(), (Events{"game_interface show_message finish!", "jeep game_over"}));
    EXPECT_EQ(record.bestTime, 12.5f);
    EXPECT_EQ(record.ghostModel, "jeep_");
    ASSERT_EQ(record.ghostSamples.size(), 2u);
    EXPECT_EQ(record.ghostSamples[1].position, (plat::Vector3{4, 5, 6}));

    level->raceOver = level->raceFinished = false;
    // With no samples recorded, a run that stored its ghost by mistake would empty the record, and
    // the size check below would show it.
    level->ghostSamples.clear();
    Frame(0.01f);
    EXPECT_EQ(Heard(), (Events{"game_interface show_message lost!", "jeep game_over"}));
    EXPECT_EQ(record.ghostSamples.size(), 2u) << "a lost race keeps the stored ghost";
}

// The members are given leftover values first, so each check shows that Start itself resets them.
// The player's lap is kept and just the time of the current lap is cleared: on lap 2 the times 3,
// 4, 5 become 3, 0, 5.
TEST_F(RaceFlowTest, StartResetsTheRaceAndTellsTheGameMenu)
{
    SetTrack(kLongTrack);
    CPPlayer* player = Walker(level->startLineCentre);
    level->playerCar = CPRef(player);
    level->activeCar = player;
    level->raceOver = true;
    level->firstPlace = 2;
    level->placeToFinish = 2;
    level->levelTimeLeft = 5.0f;
    data.money = 1234.5f;
    data.playerRace.lap = 2;
    data.playerRace.lapTimes = {3.0f, 4.0f, 5.0f};
    // A leftover frame step would advance the new race by half a second before its first real
    // frame, so Start must set it to 0.
    FrameStep = 0.5f;

    level->Start();
    level->Start(); // a second start counts the ring once
    EXPECT_EQ(Heard(), (Events{"gamemenu set_money 1234.50", "gamemenu init_game_interface",
                               "gamemenu set_money 1234.50", "gamemenu init_game_interface"}));
    EXPECT_FALSE(level->raceOver);
    EXPECT_EQ(level->firstPlace, -1);
    EXPECT_EQ(level->placeToFinish, 0);
    EXPECT_EQ(level->levelTimeLeft, 600.0f);
    EXPECT_EQ(FrameStep, 0.0f);
    EXPECT_EQ(data.playerRace.lapTimes, (std::vector<float>{3.0f, 0.0f, 5.0f}));
    EXPECT_EQ(level->trackPoints.size(), level->centerPath->GetLines().size());
    EXPECT_EQ(level->startTrackIndex, 1);
    EXPECT_EQ(level->playerTrackIndex, 1);
    EXPECT_EQ(level->startLineVector.z, 0.0f);
    // Computer drivers, physics and the race, in that order, once each.
    const auto processes = tasks.GetProcesses();
    ASSERT_GE(processes.size(), 3u);
    // The order matters because processes run in turn: the drivers choose the controls, physics
    // moves the cars, and the race then counts laps from the new positions.
    EXPECT_EQ(processes[0], &drivers);
    EXPECT_EQ(processes[1], &world);
    EXPECT_EQ(processes.back(), level->raceUpdater.get());

    // Lap 0 has no slot of its own and must not become index -1; it clears slot 0, as lap 1 does.
    data.playerRace.lap = 0;
    data.playerRace.lapTimes = {3.0f, 4.0f};
    level->Start();
    EXPECT_EQ(data.playerRace.lapTimes, (std::vector<float>{0.0f, 4.0f})) << "lap 0 counts as 1";
}

// The scene object is created first, so the order of the messages can't come from the order of
// creation. Both objects report their activation through the script receiver, and the game menu is
// told after them.
TEST_F(RaceFlowTest, StartActivatesThePlayerCarBeforeTheScene)
{
    CPPlayer* scene = Walker({}, "scene");
    CPPlayer* player = Walker({}, "player");
    for (CPPlayer* object : {scene, player})
        object->SetCommandReceiver(CPRef(&script));
    level->levelScene = CPRef(scene);
    level->playerCar = CPRef(player);
    level->Start();
    EXPECT_EQ(Heard(), (Events{"main add_object " + ObjectToText(player),
                               "main add_object " + ObjectToText(scene),
                               "gamemenu set_money 0.00", "gamemenu init_game_interface"}));
}

TEST_F(RaceFlowTest, AStoppedLevelLetsItsCameraGoAndStartsAgainWithItsRaceClockStill)
{
    CPPlayer* player = StartOn(kLongTrack, 3);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(data.raceTime, 0.1f);

    level->Stop();
    EXPECT_FALSE(level->updateTime) << "IsRaceStarted answers false";
    EXPECT_FALSE(level->GetCamera().IsValid());
    EXPECT_EQ(CurrentCamera, nullptr);

    // Stop let go of the player car, so it is set again before the restart. The camera is not set
    // again, and the frames below must run without one.
    level->playerCar = CPRef(player);
    level->Start();
    for (int i = 0; i < 3; ++i)
        Frame(0.1f);
    // Three more frames of 0.1 have passed, so a running clock would show 0.4 here.
    EXPECT_FLOAT_EQ(data.raceTime, 0.1f) << "the race clock waits for SetUpdateTime";
    EXPECT_FALSE(level->GetCamera().IsValid());
}

// Start overwrites the preset values 1 to 5 with the round time in all five slots. After that just
// the slot named by the timer runs down: 30 - 0.5 - 0.25 = 29.25. Slot 5 is one past the last
// index, so that timer changes nothing.
TEST_F(RaceFlowTest, NamedTimersStartFromTheRoundTimeAndCountTheirSlotDownWhileTheClockRuns)
{
    data.roundTime = 30.0f;
    data.namedTimers["bomb"].slot = 2;
    data.namedTimers["bomb"].slots = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    data.namedTimers["stray"].slot = 5; // names no slot
    StartOn(kLongTrack, 3);
    for (const auto& [name, timer] : data.namedTimers)
        EXPECT_EQ(timer.slots, (std::array<float, 5>{30.0f, 30.0f, 30.0f, 30.0f, 30.0f})) << name;

    Frame(0.5f);
    Frame(0.25f);
    EXPECT_EQ(data.namedTimers["bomb"].slots,
              (std::array<float, 5>{30.0f, 30.0f, 29.25f, 30.0f, 30.0f}));
    EXPECT_EQ(data.namedTimers["stray"].slots,
              (std::array<float, 5>{30.0f, 30.0f, 30.0f, 30.0f, 30.0f}));

    level->updateTime = false; // the race clock stands
    Frame(0.5f);
    EXPECT_EQ(data.namedTimers["bomb"].slots[2], 29.25f);
}

// Drives three laps of three. The message differs when the lap that begins is the last one, and
// completing the last lap sends none, because the frame looks at the places before it counts laps
// and the finish is announced one frame later.
TEST_F(RaceFlowTest, LapsAreCountedAtTheLineWithMessagesTimesAndALateFinish)
{
    CPPlayer* player = StartOn(kLongTrack, 3);
    const auto points = int32_t(level->trackPoints.size());
    ASSERT_GE(points, 50);

    EXPECT_EQ(DriveLap({player}), Events{"game_interface show_message krug_proiden!"});
    EXPECT_EQ(data.playerRace.lap, 2);
    // The player's progress counts the whole ring per lap.
    EXPECT_EQ(data.playerRace.progress, points);
    EXPECT_EQ(DriveLap({player}), Events{"game_interface show_message posledniy_krug!"});
    // Completing the last lap fills a slot; the race end reads it at the next frame.
    EXPECT_EQ(DriveLap({player}), Events{});
    EXPECT_EQ(level->firstPlace, 10);
    EXPECT_FALSE(level->raceOver);
    Frame(0.1f);
    EXPECT_EQ(Heard(), (Events{"game_interface place 1st", "game_interface show_message finish!",
                               "jeep game_over"}));

    // A lap's time runs from the frame after the line to the frame that crosses it.
    ASSERT_EQ(data.playerRace.lapTimes.size(), 4u);
    // With 57 points the first lap lasts 56 frames, or 5.6 seconds, and the others 57 frames, or
    // 5.7. The total is three times 57 frames plus the one that announces the finish: 172 frames,
    // or 17.2 seconds.
    EXPECT_NEAR(data.playerRace.lapTimes[0], 0.1f * float(points - 1), 1e-3f);
    EXPECT_NEAR(data.playerRace.lapTimes[1], 0.1f * float(points), 1e-3f);
    EXPECT_NEAR(data.playerRace.lapTimes[2], 0.1f * float(points), 1e-3f);
    EXPECT_NEAR(data.raceTime, 0.1f * float(3 * points + 1), 1e-3f);
}

// The car first drives the ring up to one point before the start, so its progress is already
// enough and just the distance to the line decides. At 2.5 units off the lap stays open, and it is
// counted later at 1.5, without driving the round again.
TEST_F(RaceFlowTest, TheLapNeedsTheCarNearTheStartLine)
{
    CPPlayer* player = StartOn(kLongTrack, 3);
    const size_t start = size_t(level->startTrackIndex);
    for (size_t i = 1; i < level->trackPoints.size(); ++i)
    {
        player->SetPosition(Point(start + i));
        Frame(0.1f);
    }
    // On the start point but 2.5 off the line through the posts: not yet.
    player->SetPosition(Point(start) + plat::Vector3{2.5f, 0.0f, 0.0f});
    Frame(0.1f);
    EXPECT_EQ(Heard(), Events{});
    player->SetPosition(Point(start) + plat::Vector3{1.5f, 0.0f, 0.0f});
    Frame(0.1f);
    EXPECT_EQ(Heard(), Events{"game_interface show_message krug_proiden!"});
}

// Progress is a signed sum of steps, which keeps a ring shorter than the usual allowance of 20
// points from counting laps at a standstill. A round driven backwards leaves a debt that the next
// round forward pays off, so the lap number rises from the second forward round on.
TEST_F(RaceFlowTest, AShortRingCountsOneLapPerRoundNotOnePerFrame)
{
    CPPlayer* player = StartOn(kShortTrack, 9);
    ASSERT_LT(level->trackPoints.size(), 20u);
    // Standing on the line and rocking across it counts nothing.
    for (int i = 0; i < 10; ++i)
    {
        player->SetPosition(Point(size_t(level->startTrackIndex) + size_t(i % 2)));
        Frame(0.1f);
    }
    EXPECT_EQ(data.playerRace.lap, 1);
    // Backwards over the seam is no lap either.
    for (size_t i = level->trackPoints.size(); i > 0; --i)
    {
        player->SetPosition(Point(size_t(level->startTrackIndex) + i - 1));
        Frame(0.1f);
    }
    EXPECT_EQ(data.playerRace.lap, 1);
    // The first round forward makes up for the one backwards.
    DriveLap({player});
    EXPECT_EQ(data.playerRace.lap, 1);
    DriveLap({player});
    EXPECT_EQ(data.playerRace.lap, 2);
    DriveLap({player});
    EXPECT_EQ(data.playerRace.lap, 3);
}

// On a ring long enough for it a lap needs all but 20 track points of progress for the player's
// car and all but 50 for a computer car; cars that start that far behind the start point
// complete a lap when they first reach it.
TEST_F(RaceFlowTest, ALapNeedsAllButTwentyOrFiftyPointsOnARingLongEnoughForBoth)
{
    CPPlayer* player = StartOn(kLongTrack, 9);
    CPPlayer* car = Walker(level->startLineCentre, "opponent");
    level->cars.emplace_back(car);
    const auto points = int32_t(level->trackPoints.size());
    ASSERT_GT(points, 50);
    const struct
    {
        int32_t behind; // track points behind the start point
        bool playerLap;
        bool computerLap;
    } cases[] = {{points - 51, false, false},
                 {points - 49, false, true},
                 {points - 21, false, true},
                 {points - 19, true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.behind);
        // One ring length is added so that subtracting `behind` can't go below zero in an unsigned
        // index; Point takes the extra round off again.
        const size_t start = size_t(level->startTrackIndex) + level->trackPoints.size();
        player->SetPosition(Point(start - size_t(c.behind)));
        car->SetPosition(Point(start - size_t(c.behind)));
        // Starting again after the move makes the new place the origin, so the jump there does not
        // count as driving.
        level->Start();
        Heard();
        // The table keeps its lap count from one case to the next, so the test compares with the
        // value before the drive and not with a fixed number.
        const int32_t computerLap = data.carRaceTable["opponent0"].lap;
        for (int32_t i = c.behind - 1; i >= 0; --i)
        {
            player->SetPosition(Point(start - size_t(i)));
            car->SetPosition(Point(start - size_t(i)));
            Frame(0.1f);
        }
        const Events lap{"game_interface show_message krug_proiden!"};
        EXPECT_EQ(Heard(), c.playerLap ? lap : Events{});
        EXPECT_EQ(data.carRaceTable["opponent0"].lap, computerLap + (c.computerLap ? 1 : 0));
    }
}

// A step of fewer than 15 track points is progress, one of 15 or more crosses the seam the
// other way round, on any ring long enough for the player's lap; on a ring shorter than 50
// points the computer cars' seam lies half the ring away.
TEST_F(RaceFlowTest, TheSeamLiesFifteenStepsAwayWhereTheLapRuleHolds)
{
    CPPlayer* player = StartOn(PathFiles::Rectangle(0, 0, 90, 45), 9);
    CPPlayer* car = Walker(level->startLineCentre, "opponent");
    level->cars.emplace_back(car);
    level->FindNearestTrackPoints();
    const auto points = int32_t(level->trackPoints.size());
    ASSERT_GT(points, 20);
    ASSERT_LT(points, 30) << "a ring on which half the ring is less than 15 steps";
    const int32_t ringSteps = points - 1;
    // Track-point indices, away from the start point (1) and the ring's seam.
    const struct
    {
        size_t from, to;
        int32_t playerProgress;
        int32_t computerProgress;
    } cases[] = {{2, 16, 14, 14 - ringSteps},
                 {16, 2, -14, ringSteps - 14},
                 {2, 17, 15 - ringSteps, 15 - ringSteps}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int32_t(c.to) - int32_t(c.from));
        player->SetPosition(Point(c.from));
        car->SetPosition(Point(c.from));
        level->Start();
        // The progress is read after Start and before the jump, so the difference is the effect of
        // exactly one frame.
        const int32_t playerBefore = data.playerRace.progress;
        const int32_t computerBefore = data.carRaceTable["opponent0"].progress;
        player->SetPosition(Point(c.to));
        car->SetPosition(Point(c.to));
        Frame(0.1f);
        EXPECT_EQ(data.playerRace.progress - playerBefore, c.playerProgress);
        EXPECT_EQ(data.carRaceTable["opponent0"].progress - computerBefore, c.computerProgress);
    }
}

// The cars drive together and cross the line in the same frame, so the order of counting decides
// the places: the player first, then the computer cars by index. The record keys end in that
// index, which is why six cars with the same name still have separate entries.
TEST_F(RaceFlowTest, ComputerCarsTakeTheSlotsAfterThePlayerAndOnlyFiveAreCounted)
{
    CPPlayer* player = StartOn(kLongTrack, 1);
    std::vector<CPGameObject*> everyone{player};
    for (int i = 0; i < 6; ++i)
    {
        CPPlayer* car = Walker(level->startLineCentre, "opponent");
        level->cars.emplace_back(car);
        everyone.push_back(car);
    }
    // The opponents joined after StartOn had started the race, so their nearest track points are
    // looked up now, before the first frame measures a step from them.
    level->FindNearestTrackPoints();

    DriveLap(everyone);
    EXPECT_EQ(level->firstPlace, 10) << "a tie in one frame goes to the player";
    EXPECT_EQ(level->secondPlace, 0);
    EXPECT_EQ(level->thirdPlace, 1);
    const CPCarRaceRecord& first = data.carRaceTable.at("opponent0");
    EXPECT_EQ(first.lap, 2);
    EXPECT_EQ(first.progress, int32_t(level->trackPoints.size()) - 1);
    EXPECT_EQ(first.lapTimes.size(), 20u);
    EXPECT_EQ(data.carRaceTable.count("opponent4"), 1u);
    EXPECT_EQ(data.carRaceTable.count("opponent5"), 0u) << "the sixth car is never counted";
    EXPECT_EQ(data.opponentPositions.size(), 5u);
    // Entry 0 of `everyone` is the player, so computer car 4 is entry 5.
    EXPECT_EQ(data.opponentPositions.at("4").x, everyone[5]->GetPosition().x);
}

// The countdown starts at 0.05 and a frame takes 0.03, so the first frame leaves 0.02 and the
// second runs it out. The time is then held at 0 instead of going negative, and the loss is
// announced once. In single mode the countdown does not move at all.
TEST_F(RaceFlowTest, CheckpointCountdownEndsTheRaceWhenItRunsOut)
{
    for (const bool single : {false, true})
    {
        SCOPED_TRACE(single ? "single mode" : "race");
        level->singleMode = single;
        level->raceOver = level->raceFinished = false;
        data.levelStarted = true;
        level->lastCheckpoint = 0;
        level->checkpointTime = 0.05f;
        Frame(0.03f);
        EXPECT_EQ(Heard(), Events{});
        Frame(0.03f);
        if (single)
        {
            EXPECT_EQ(Heard(), Events{});
            EXPECT_EQ(level->checkpointTime, 0.05f);
            continue;
        }
        EXPECT_EQ(Heard(), (Events{"game_interface checkpoint timeout!|1",
                                   "game_interface show_message lost!", "jeep game_over"}));
        EXPECT_TRUE(level->raceFinished);
        EXPECT_TRUE(level->raceOver);
        EXPECT_EQ(level->checkpointTime, 0.0f);
        Frame(0.03f);
        EXPECT_EQ(Heard(), Events{});
    }
}

TEST_F(RaceFlowTest, CheckpointsCountOncePerPassAndGiveTheTimeLeft)
{
    CPPlayer* player = Walker({500, 500, 0});
    level->playerCar = CPRef(player);
    // The zones are held by pointer so that their addresses stay the same while the vector grows;
    // the checkpoints refer to the objects inside them.
    std::vector<std::unique_ptr<Zone>> zones;
    for (int i = 0; i < 3; ++i)
    {
        zones.push_back(std::make_unique<Zone>(plat::Vector3{float(i) * 100.0f, 0, 0}, 5.0f));
        level->checkpoints.push_back({CPRef(&zones.back()->object), 10.0f + float(i)});
    }
    data.texts["bonus_time"] = "Bonus";
    data.levelStarted = true;
    data.playerRace.lap = 3;
    // Puts the player in the middle of a zone, runs one frame and answers its messages. The zones
    // lie 100 apart with half size 5, so the player is never in two at once.
    auto pass = [&](int zone)
    {
        player->SetPosition({float(zone) * 100.0f, 0, 0});
        Frame(0.25f);
        return Heard();
    };

    // No earlier checkpoint has started a countdown, so the first pass brings no time bonus.
    EXPECT_EQ(pass(0), Events{"game_interface checkpoint checkpoint!|0"});
    EXPECT_EQ(pass(0), Events{}) << "the same checkpoint twice in a row counts once";
    EXPECT_EQ(level->checkpointsPassed, 1);
    // 10 s less two frames: the time left goes out as one number, cut to tenths.
    EXPECT_EQ(pass(1), (Events{"game_interface bonus_points time|Bonus|9.500000",
                               "game_interface checkpoint checkpoint!|1"}));
    EXPECT_EQ(level->checkpointTime, 11.0f);
    pass(2);
    EXPECT_EQ(level->checkpointsPassed, 3);
    // The fourth pass of three checkpoints on lap 3 is the race's last: bonus, no checkpoint.
    EXPECT_EQ(pass(0), Events{"game_interface bonus_points time|Bonus|11.700000"});
    EXPECT_EQ(level->checkpointsPassed, 1);
    EXPECT_EQ(level->lastCheckpoint, 0);
    EXPECT_EQ(pass(1).size(), 2u);
    EXPECT_EQ(level->checkpointsPassed, 2);
    // The level's counted entries let go of the zones before they go.
    level->checkpoints.clear();
}

// The countdown of 0.05 is shorter than the frame and stops at 0. A value already below zero sends
// no further message, so the level can't fail a second time.
TEST_F(RaceFlowTest, LevelCountdownFailsTheLevelOnce)
{
    level->levelTimeLeft = 0.05f;
    Frame(0.1f);
    EXPECT_EQ(Heard(), Events{"main level_failed"});
    EXPECT_EQ(level->levelTimeLeft, 0.0f);
    level->levelTimeLeft = -5.0f;
    Frame(0.1f);
    EXPECT_EQ(Heard(), Events{});
}

TEST_F(RaceFlowTest, PlayerCarStepsInFixedStepsAndAStallIsNotCaughtUp)
{
    const struct
    {
        // `left` is the time that stays in the accumulator, and -1 means that its exact value is
        // not checked. A frame of 0.03 takes one step and leaves 0.0133333, while 0.01 is too
        // short for a step and is carried over whole. 0.05 looks like three steps, but in floating
        // point the rest after two steps is a hair under the third, so it stays.
        float frame, left;
    } cases[] = {
        {0.05f, 0.0166666f}, {0.1f, 0.0f}, {0.01f, 0.01f}, {0.03f, 0.0133333f}, {5.0f, -1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.frame);
        level->physicsStepAccumulator = 0.0f;
        Frame(c.frame);
        EXPECT_LT(level->physicsStepAccumulator, kCarStep);
        if (c.left >= 0.0f)
        {
            EXPECT_NEAR(level->physicsStepAccumulator, c.left, 1e-5f);
        }
    }
}

TEST_F(RaceFlowTest, DemoCutsComeAfterMoreThanOneAndAHalfSecondsWithTheSeededDraws)
{
    level->rollingDemo = true;
    // The two views get different distances, so the distance found after a cut shows which view's
    // settings were used.
    level->cameraSettings[0].distance = 11.0f;
    level->cameraSettings[1].distance = 22.0f;
    for (int i = 0; i < 3; ++i)
        Frame(0.5f);
    EXPECT_EQ(level->demoCutTimer, 1.5f) << "exactly 1.5 does not cut";

    // Seeds whose first draw is odd pick a camera mode with the second; even ones a view.
    bool sawMode = false;
    bool sawView = false;
    for (uint32_t seed = 1; seed <= 12; ++seed)
    {
        SCOPED_TRACE(seed);
        // The two numbers are drawn in advance and the generator is then seeded again, so the
        // frame draws the same pair. The check therefore also depends on nothing else in the frame
        // drawing a random number before the cut does.
        plat::SeedRandom(seed);
        const int32_t first = plat::Random();
        const int32_t second = plat::Random();
        plat::SeedRandom(seed);
        const int32_t modeBefore = level->demoCameraMode;
        // The timer is set to the limit itself, so the short frame that follows is enough to pass
        // it.
        level->demoCutTimer = 1.5f;
        Frame(0.01f);
        EXPECT_EQ(level->demoCutTimer, 0.0f);
        if (first % 2 != 0)
        {
            sawMode = true;
            EXPECT_EQ(level->demoCameraMode, second % 3);
        }
        else
        {
            sawView = true;
            EXPECT_EQ(level->demoCameraMode, modeBefore);
            EXPECT_EQ(level->cameraView, second % 2);
            EXPECT_EQ(level->currentDistance, second % 2 == 0 ? 11.0f : 22.0f);
        }
    }
    // Makes sure that the twelve seeds reached both branches; otherwise one kind of cut could go
    // unchecked without a failure.
    EXPECT_TRUE(sawMode && sawView);
}

TEST_F(RaceFlowTest, BoostZonesFillTheTanksAndSoundOnlyForARealBoost)
{
    soundtest::WriteFile(folder / "Data" / "Sounds" / "fast.wav",
                         soundtest::SimpleWave(1, 8000, 8, soundtest::Ramp(800)));
    // The sound is registered under a name because the level looks it up that way when a boost
    // begins.
    auto* fast = sounds.LoadSound("fast.wav", 0, false).As<CNSound>();
    ASSERT_NE(fast, nullptr);
    sounds.RegisterSound("fast", fast);

    CPPlayer* player = BuildCar({0, 0, 1.2f});
    CPCar* playerCar = Attach(player);
    CPPlayer* opponent = BuildCar({20, 0, 1.2f});
    CPCar* opponentCar = Attach(opponent);
    level->playerCar = CPRef(player);
    level->activeCar = player;
    level->cars.emplace_back(opponent);
    // The cars stand 20 apart and the zones reach 5 to each side, so each car touches only its own
    // zone. The opponent's refill can then be told apart from the player's.
    Zone atPlayer({0, 0, 1.2f}, 5.0f);
    Zone atOpponent({20, 0, 1.2f}, 5.0f);
    level->arrowMarkers = {&atPlayer.object, &atOpponent.object};

    playerCar->nitroTank = 100.0f;
    opponentCar->nitroTank = 10.0f;
    Frame(0.1f);
    EXPECT_FALSE(fast->IsPlaying()) << "a full tank is no boost";
    EXPECT_EQ(level->boostCooldown, 0.0f);
    EXPECT_EQ(opponentCar->nitroTank, 100.0f);

    playerCar->nitroTank = 40.0f;
    Frame(0.1f);
    EXPECT_TRUE(fast->IsPlaying());
    // The cooldown still has its full 2 seconds at the end of the frame that starts the sound, so
    // that frame's step is not taken off it.
    EXPECT_EQ(level->boostCooldown, 2.0f);
    EXPECT_EQ(playerCar->nitroTank, 100.0f);

    // Within the cooldown the tank fills without another start of the sound.
    fast->Stop();
    // The sound was stopped by hand, so if it plays after this frame it was started again. The
    // cooldown falls from 2.0 to 1.5 and is not renewed by the refill.
    playerCar->nitroTank = 40.0f;
    Frame(0.5f);
    EXPECT_FALSE(fast->IsPlaying());
    EXPECT_EQ(level->boostCooldown, 1.5f);
    EXPECT_EQ(playerCar->nitroTank, 100.0f);
}

TEST_F(RaceFlowTest, GhostRecordsEveryTwentiethOfASecondAndReplaysTheStoredRecord)
{
    CPPlayer* player = Walker({0, 0, 0});
    CPPlayer* ghost = Walker({-1, -1, -1}, "ghost");
    level->playerCar = CPRef(player);
    level->timeMode = true;
    level->levelNumber = 1;
    // A sample needs more than 0.05 seconds since the last one. With frames of 0.02 that is
    // reached at every third frame, so ten frames give three samples.
    for (int i = 0; i < 10; ++i)
    {
        player->SetPosition({float(i), 0, 0});
        Frame(0.02f);
    }
    ASSERT_EQ(level->ghostSamples.size(), 3u);
    for (size_t i = 1; i < level->ghostSamples.size(); ++i)
        EXPECT_GT(level->ghostSamples[i].time - level->ghostSamples[i - 1].time, 0.05f);

    // Playback: an empty record leaves the ghost where it is.
    level->ghostCar = CPRef(ghost);
    level->ghostRecordTime = 0.25f;
    // A frame of length 0 runs the playback without moving the record time away from the value set
    // above.
    Frame(0.0f);
    EXPECT_EQ(ghost->GetPosition(), (plat::Vector3{-1, -1, -1}));

    CPLevelRecord& record = data.levelRecords[0];
    const plat::Quaternion turned{0, 0, 1, 0};
    record.ghostSamples = {{{0, 0, 0}, {0, 0, 0, 1}, 0.0f}, {{10, 0, 0}, turned, 1.0f}};
    level->ghostPlaybackIndex = 0;
    level->ghostRecordTime = 0.25f;
    Frame(0.0f);
    // A quarter of the way from x = 0 to x = 10 is 2.5, so the position is interpolated between
    // the two samples. The rotation is not: it is already that of the later sample.
    EXPECT_NEAR(ghost->GetPosition().x, 2.5f, 1e-5f);
    EXPECT_EQ(ghost->GetRotation().z, 1.0f);

    // Past the record's end, and with a record shorter than the cursor: the ghost holds.
    level->ghostRecordTime = 3.0f;
    Frame(0.0f);
    EXPECT_NEAR(ghost->GetPosition().x, 2.5f, 1e-5f);
    record.ghostSamples.resize(1);
    // The cursor lies beyond the single sample that is left, as it can when a shorter record
    // replaces a longer one. Playback must go back to index 0 and not read past the end.
    level->ghostPlaybackIndex = 7;
    Frame(0.0f);
    EXPECT_EQ(level->ghostPlaybackIndex, 0);
    EXPECT_NEAR(ghost->GetPosition().x, 2.5f, 1e-5f);
}

TEST_F(RaceFlowTest, TheGhostIsDrawnWhateverTheLevelNumber)
{
    CPMaterial paint{1, CPRef(), CPRef()};
    CPRenderList list{CPRef()};
    // Drawn parts are collected in this list under their material, which lets the test count what
    // a frame has drawn.
    render.SetRenderList(CPRef(&list));
    CPPlayer* ghost = Walker({3, 0, 0}, "ghost");
    auto* part = new CPRenderObject(ghost); // the ghost owns it
    std::vector<CPVertex> triangle(3);
    triangle[1].position = {1, 0, 0};
    triangle[2].position = {0, 1, 0};
    part->SetGeometry(triangle, {0, 1, 2});
    part->SetMaterial(CPRef(&paint));
    ghost->SetDrawable(CPRef(part), CPGameObject::kMeshNode);
    level->playerCar = CPRef(Walker({0, 0, 0}));
    level->ghostCar = CPRef(ghost);
    level->timeMode = true;
    data.levelRecords[0].ghostSamples = {{{0, 0, 0}, {0, 0, 0, 1}, 0.0f},
                                         {{10, 0, 0}, {0, 0, 0, 1}, 1.0f}};
    // Levels 0 and 11 have no record: the ghost is drawn where it stands.
    const struct
    {
        int32_t levelNumber;
        float ghostX;
    } cases[] = {{1, 2.5f}, {0, 3.0f}, {11, 3.0f}, {-1, 3.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.levelNumber);
        // The ghost is put back at x = 3 before each case, so an x of 2.5 can come only from this
        // case's playback and not from an earlier one.
        ghost->SetPosition({3, 0, 0});
        level->levelNumber = c.levelNumber;
        level->ghostPlaybackIndex = 0;
        level->ghostRecordTime = 0.25f;
        Frame(0.0f);
        const CPIVBlock* batch = list.FindFrameBatch(&paint);
        // A missing batch means that nothing was drawn with this material and counts as 0 parts,
        // which fails the check without following a null pointer.
        EXPECT_EQ(batch ? batch->GetParts().size() : 0u, 1u);
        EXPECT_NEAR(ghost->GetPosition().x, c.ghostX, 1e-5f);
        // Empties the list so that the next case counts the parts of its own frame alone.
        list.ClearFrame();
    }
    // The list is a local of this test, so the renderer must let go of it before it is destroyed.
    render.SetRenderList(CPRef());
    part->SetMaterial(CPRef()); // the paint dies with this test; the ghost outlives it
}

TEST_F(RaceFlowTest, TheChaseCameraLooksIntoTheFollowedCarsSteering)
{
    const struct
    {
        // The yaw gained in one frame is -2 times steering times the step times 6, so a steering
        // of 0.5 over 0.05 seconds gives -0.3 and a steering of -0.25 gives +0.15.
        float wheelX, steering, steerYaw;
    } cases[] = {
        {0.8f, 0.5f, -2.0f * 0.5f * 0.05f * 6.0f}, // a wheel on the right: the look follows
        {-0.8f, 0.5f, 0.0f},                       // on the left: no look
        {0.8f, -0.25f, 2.0f * 0.25f * 0.05f * 6.0f},
    };
    CPPlayer* followed = Walker({0, 0, 0}, "followed");
    level->activeCar = followed;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.wheelX);
        // The car lives for one round of the loop, so it is attached here and taken off the walker
        // again before it is destroyed.
        CPCar car(followed);
        followed->SetCar(CPRef(&car));
        car.wheelPoint = {c.wheelX, 1.0f, 0.0f};
        car.steering = c.steering;
        // The yaw starts from zero, so that the value after the frame is the change made by that
        // frame.
        level->camera->steerYaw = 0.0f;
        Frame(0.05f);
        EXPECT_EQ(level->activeCarSteering, c.steering);
        EXPECT_EQ(level->activeCarWheelPoint.x, c.wheelX);
        EXPECT_NEAR(level->camera->steerYaw, c.steerYaw, 1e-6f);
        followed->SetCar(CPRef());
    }

    // A followed car stepped with the computer cars is read after its step, in the same frame.
    CPCar car(followed);
    followed->SetCar(CPRef(&car));
    car.wheelPoint = {0.8f, 1.0f, 0.0f};
    // The steering is given as a control and not written into the car, so it arrives there only
    // when the car is stepped. Reading 0.5 after a single frame shows that the camera data is
    // taken after that step.
    followed->SetControls(0.0f, 0.5f);
    level->cars = {CPRef(followed)};
    level->camera->steerYaw = 0.0f;
    Frame(0.05f);
    EXPECT_EQ(level->activeCarSteering, 0.5f);
    EXPECT_NEAR(level->camera->steerYaw, -2.0f * 0.5f * 0.05f * 6.0f, 1e-6f);
    level->cars.clear();
    followed->SetCar(CPRef());
}

TEST_F(RaceFlowTest, LensFlareFollowsTheSunWhileItIsOnTheScreenAndInSight)
{
    uint32_t now = 0;
    // The clock function refers to the local `now`, so it has to be taken out again at the end of
    // the test.
    plat::SetMillisecondSource([&now] { return now; });
    level->SetLensFlare({0, 0, 0});
    const auto* flare = level->lensFlare.As<CPLensFlare>();
    ASSERT_NE(flare, nullptr);
    // The stored view-projection is the identity: a point's x and y from -1 to 1 cover the
    // 1024 by 768 screen, y upwards. The main view looks along its sight.
    render.viewProjection = plat::Matrix::Identity();
    cfg::screenWidth = 1024;
    cfg::screenHeight = 768;
    CPPerspectiveCamera& view = level->camera->MainView();
    const plat::Vector3 up{0, 0, 1};
    const plat::Vector3 down{0, 0, -1};
    const struct
    {
        const char* name;
        plat::Vector3 sun;
        plat::Vector3 sight;
        int32_t lensflare;
        bool visible;
        // The x and y from -1 to 1 are scaled to the screen with y turned over: 0.5 becomes 1.5 /
        // 2 * 1024 = 768, and -0.5 becomes 1.5 / 2 * 768 = 576. An x of 1 gives 1024, one past the
        // last column, and is off the screen. When the sun is off the screen or below the horizon
        // the flare keeps its last position, so the cases depend on their order.
        int32_t x, y;
    } cases[] = {
        {"behind the sight: placed, hidden", {0.5f, -0.5f, 0.5f}, down, 1, false, 768, 576},
        {"on screen and in sight", {0.0f, 0.0f, 0.5f}, up, 1, true, 512, 384},
        {"the top left corner is on it", {-1.0f, 1.0f, 0.5f}, up, 1, true, 0, 0},
        {"below the horizon: kept where it was", {0.0f, 0.0f, -0.5f}, down, 1, false, 0, 0},
        {"the right edge is off the screen", {1.0f, 0.0f, 0.5f}, up, 1, false, 0, 0},
        {"in sight again", {0.25f, 0.5f, 0.5f}, up, 1, true, 640, 192},
        {"flares switched off: nothing changes", {0.0f, 0.0f, -0.5f}, down, 0, true, 640, 192},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // SunPosition is a plain array of three floats shared by the program, which is why it is
        // filled by copying and set back to zero after the loop.
        std::copy(&c.sun.x, &c.sun.x + 3, SunPosition);
        view.eye = {0, 0, 0};
        // The eye is at the origin, so the target is also the direction of sight.
        view.target = c.sight;
        cfg::lensflare = c.lensflare;
        const float alphaBefore = flare->GetAlpha();
        // A whole second passes between cases, which gives the fade a time step to work with.
        now += 1000;
        Frame(0.02f);
        EXPECT_EQ(flare->IsVisible(), c.visible);
        EXPECT_EQ(flare->GetScreenX(), c.x);
        EXPECT_EQ(flare->GetScreenY(), c.y);
        // The flare fades in or out each frame it is drawn (not the first, which has no step).
        if (c.lensflare == 0)
        {
            EXPECT_EQ(flare->GetAlpha(), alphaBefore);
        }
    }
    EXPECT_GT(flare->GetAlpha(), 0.0f);
    std::fill(SunPosition, SunPosition + 3, 0.0f);
    plat::SetMillisecondSource({});
}

namespace
{
// Computer cars on the oval, driven by their drivers through the task manager: the computer
// drivers, the physics and the race update, frame by frame, as brelock-host runs them.
class RaceOnTheOvalTest : public RaceTest
{
  protected:
    // What a race leaves behind, copied out before the level is destroyed. The places start at -1,
    // which stands for a free slot.
    struct Result
    {
        int32_t frames = 0;
        std::vector<float> lapTimes;
        int32_t first = -1;
        int32_t second = -1;
    };

    static constexpr const char* kSteadyCar = R"(<physics>
      <geometry><wheels count="4" x="0.1" y="0" length="1.5" radius="0.5"/></geometry>
      <params><wheels spring1="300" spring2="300" damping="60"/>
        <friction front="40" back="80" slide="0.9"/><acceleration front="20" back="10"/></params>
    </physics>)";

    // Sets up the ground, level, drivers and race data from nothing, runs one race and answers its
    // outcome. As much as possible is rebuilt here because the test compares two runs exactly, and
    // anything left from the first would change the second.
    Result RunRace()
    {
        world.Destroy();
        const cartest::GroundMesh wide(56, 5.0f, -140.0f);
        world.BuildGroundGrid(wide.vertices.data(), int32_t(wide.vertices.size()),
                              wide.indices.data(), int32_t(wide.indices.size()),
                              plat::Matrix::Identity());
        world.Create();
        level = std::make_unique<CPLevel>();
        level->rollingDemo = false;
        level->camera = std::make_unique<CPCamera>();
        auto reader = files.Open({PathFiles::Oval()});
        level->centerPath = std::make_unique<CPSpline>();
        level->centerPath->Load(*reader);
        // The path is fitted to the ground, so the ground mesh has to be in the world before this
        // call.
        level->centerPath->SnapToGround();
        const auto& lines = level->centerPath->GetLines();
        level->startLineCentre = lines[2]->centre;
        level->startLineVector = {0.0f, 10.0f, 0.0f};

        drivers.ResetAll();
        drivers.AddDrivers(0);
        drivers.enabled = 1;
        drivers.raceMode = 1;
        // The quaternion {0, 0, s, s} is a quarter turn about the z axis: both parts are the sine
        // and cosine of half the angle, 45 degrees.
        const float s = std::sin(3.14159265f / 4);
        CPPlayer* car = BuildCar({-50, -35, 1.33f}, kSteadyCar, 20.0f);
        car->SetRotation({0, 0, s, s});
        car->rangeMin = 3;
        car->rangeMax = 8;
        Attach(car);
        level->cars.emplace_back(car);
        // The camera follows the computer car, so its laps are timed.
        level->activeCar = car;
        drivers.SetTarget(0, AI_Vehicle::kCentreSlot, level->centerPath->GetFirstLine());
        // The race data belongs to the fixture and outlives the level, so laps and times from an
        // earlier run are cleared by hand.
        data.playerRace = CPCarRaceRecord();
        data.carRaceTable.clear();
        data.raceLaps = 1;

        level->Start();
        level->updateTime = true;
        Result result;
        // The limit is 3600 frames, one minute of race time. It keeps a car that gets stuck from
        // hanging the test, and the caller recognises that case by the frame count.
        for (; result.frames < 60 * 60 && !level->raceOver; ++result.frames)
        {
            // The step and the frame number are set by hand because the task manager is run
            // directly here, so that drivers, physics and race take their turns in the order Start
            // gave them.
            FrameStep = 1.0f / 60.0f;
            ++FrameSerial;
            tasks.RunFrame();
        }
        result.lapTimes = data.playerRace.lapTimes;
        result.first = level->firstPlace;
        result.second = level->secondPlace;
        level->Stop();
        // The task manager was given the race updater, which belongs to the level, so one more
        // frame runs between Stop and the destruction of the level.
        tasks.RunFrame();
        level.reset();
        return result;
    }
};
} // namespace

TEST_F(RaceOnTheOvalTest, AComputerCarRacesALapByItselfTheSameWayTwice)
{
    const Result first = RunRace();
    // The messages are read between the two races, so the search below covers the first race
    // alone.
    const Events events = Heard();
    const Result second = RunRace();

    ASSERT_LT(first.frames, 60 * 60) << "the race ends";
    // The car counts as itself, with no test of the line, and a frame or more later as the
    // followed car, whose lap is the player's.
    EXPECT_EQ(first.first, 0);
    EXPECT_EQ(first.second, 10);
    ASSERT_EQ(first.lapTimes.size(), 2u);
    EXPECT_GT(first.lapTimes[0], 10.0f);
    EXPECT_NE(std::find(events.begin(), events.end(), "game_interface place 2nd"), events.end());
    // Frame counts and lap times are compared without a tolerance, since the same start and the
    // same fixed step must give the same floats.
    EXPECT_EQ(second.frames, first.frames);
    EXPECT_EQ(second.lapTimes, first.lapTimes);
}
