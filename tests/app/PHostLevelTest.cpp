#include "tests/app/HostLevelFixture.h"

#include "core/PErrorLog.h"
#include "game/PLevel.h"
#include "tests/platform/memory/LiveHeap.h"

class HostLevelTest : public HostLevelFixture
{
};

TEST_F(HostLevelTest, AScriptLoadsAWrittenLevelAndTheRunEndsWithIt)
{
    // A first run fills the managers' caches, which live as long as the engine.
    ASSERT_EQ(Run("InitLevel('level1', false, false)", 0), 0) << errors.str();
    const size_t before = LiveObjects();

    ASSERT_EQ(Run("InitLevel('level1', false, false)\n"
                  "InitLevel('level1', false)\n", // the previous level goes first
                  3),
              0)
        << errors.str();
    EXPECT_TRUE(engine->physics.GetCars().empty()) << "the deleted level's cars are not stepped";
    EXPECT_TRUE(engine->drivers.GetOpponents().empty()) << "no driver steers a deleted car";
    EXPECT_EQ(GetCurrentLevel(), nullptr) << "the run deleted the level it left";
    EXPECT_EQ(LiveObjects(), before) << "neither level left anything behind";
}

TEST_F(HostLevelTest, ALevelThatCannotLoadIsReportedAndNotKept)
{
    std::string reported;
    GetErrorLog()->SetSink([&](int32_t, const std::string& text) { reported += text; });
    const size_t before = SettledObjects();
    std::filesystem::remove(folder.Path("Data/Levels/level1.lvl"));
    const int status = Run("InitLevel('level1', false, false)", 2);
    GetErrorLog()->SetSink({});
    EXPECT_EQ(status, 0) << errors.str();
    EXPECT_NE(reported.find("\"level1\""), std::string::npos) << reported;
    EXPECT_EQ(GetCurrentLevel(), nullptr);
    EXPECT_EQ(LiveObjects(), before);
}

// What a script releases is freed at the frame's end; a run that ends before its first frame
// frees it itself, or a later run's frames would.
TEST_F(HostLevelTest, WhatAScriptReleasesGoesWithARunThatDrawsNoFrame)
{
    const std::string releasesAStrike = "Release(StartLighting('bolt', 1, 2, 3, 0, 4, 0))";
    // A first run fills the managers' caches, which live as long as the engine.
    ASSERT_EQ(Run(releasesAStrike, 0), 0) << errors.str();
    const size_t before = SettledObjects();
    ASSERT_EQ(Run(releasesAStrike, 0), 0) << errors.str();
    EXPECT_TRUE(PendingObjects().empty());
    EXPECT_EQ(LiveObjects(), before);
}

TEST_F(HostLevelTest, AScriptHearsTheRaceAndEndsTheRunByStoppingItself)
{
    folder.Write("race.lua", R"(
SendCommandByName("game_interface", "place", "1st")
SendCommandByName("jeep", "game_over", "")
InitLevel('level1', false, false)
StartLevel()
local frames = 0
function OnFrame()
    frames = frames + 1
    while SetNextCommand(ScriptProcess) do
        local command = GetCurrentCommand(ScriptProcess)
        if command == "place" or command == "game_over" or command == "init_game_interface" then
            print(command)
        end
    end
    -- The race has handed this frame's cars and scene to the drawing when the level goes.
    if frames == 3 then
        StopLevel()
        DeleteLevel()
        StopScript(ScriptProcess)
    end
end
)");
    CPHostOptions options;
    options.script = "race.lua";
    options.frames = 100;
    options.stats = true;
    testing::internal::CaptureStdout();
    const int status = RunHost(options, *engine, errors, report);
    const std::string heard = testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0) << errors.str();
    EXPECT_EQ(heard, "place\ngame_over\ninit_game_interface\n");
    EXPECT_NE(report.str().find("frames: 3\n"), std::string::npos) << report.str();
    EXPECT_EQ(GetCurrentLevel(), nullptr);
}

// A script may load and delete levels in a loop without a frame drawn between: whatever a
// load files away for the run must go with its level, or every cycle keeps its share.
TEST_F(HostLevelTest, LevelsLoadedAndDeletedInOneFrameLeaveTheHeapAsItWas)
{
    const auto cycles = [](int count)
    {
        return "for i = 1, " + std::to_string(count) +
               " do InitLevel('level1', false, false) DeleteLevel() end";
    };
    // The first cycles also fill the managers' caches, which live as long as the engine.
    ASSERT_EQ(Run(cycles(20)), 0) << errors.str();
    const size_t after20 = LiveHeapBytes();
    ASSERT_EQ(Run(cycles(180)), 0) << errors.str();
    const size_t after200 = LiveHeapBytes();
    // Room for the blocks the allocator keeps back, no more: 100 bytes kept per cycle would
    // already exceed it.
    constexpr size_t kAllocatorSlack = 16 * 1024;
    EXPECT_LE(after200, after20 + kAllocatorSlack)
        << "180 more cycles kept " << (after200 - after20) << " bytes";
}
