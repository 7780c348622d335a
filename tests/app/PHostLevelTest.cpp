#include "app/PHost.h"
#include "app/PHostEngine.h"

#include "core/PErrorLog.h"
#include "core/PObjectList.h"
#include "core/PSettings.h"
#include "game/PLevel.h"
#include "tests/core/TempFolder.h"
#include "writers/PDemoLevelWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

// brelock-host in a game folder holding a written level, for a script to load.
class HostLevelTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        cfg::ResetToDefaults();
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path(""));
        demolevel::Write(folder.Path(""), CPDemoLevel{});
        engine = std::make_unique<CPHostEngine>();
        engine->gameData.currentCarModel = "jeep";
    }

    void TearDown() override
    {
        engine.reset();
        std::filesystem::current_path(previous);
        cfg::ResetToDefaults();
    }

    int Run(const std::string& script, int32_t frames)
    {
        folder.Write("level.lua", script);
        CPHostOptions options;
        options.script = "level.lua";
        options.frames = frames;
        return RunHost(options, *engine, errors, report);
    }

    static size_t LiveObjects() { return CPObjectList::Global().Objects().size(); }

    TempFolder folder;
    std::filesystem::path previous;
    std::unique_ptr<CPHostEngine> engine;
    std::ostringstream errors;
    std::ostringstream report;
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
    const size_t before = LiveObjects();
    std::filesystem::remove(folder.Path("Data/Levels/level1.lvl"));
    const int status = Run("InitLevel('level1', false, false)", 2);
    GetErrorLog()->SetSink({});
    EXPECT_EQ(status, 0) << errors.str();
    EXPECT_NE(reported.find("\"level1\""), std::string::npos) << reported;
    EXPECT_EQ(GetCurrentLevel(), nullptr);
    EXPECT_EQ(LiveObjects(), before);
}
