#include "tests/app/HostLevelFixture.h"

#include "core/PErrorLog.h"
#include "game/PLevel.h"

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
    const size_t before = LiveObjects();
    std::filesystem::remove(folder.Path("Data/Levels/level1.lvl"));
    const int status = Run("InitLevel('level1', false, false)", 2);
    GetErrorLog()->SetSink({});
    EXPECT_EQ(status, 0) << errors.str();
    EXPECT_NE(reported.find("\"level1\""), std::string::npos) << reported;
    EXPECT_EQ(GetCurrentLevel(), nullptr);
    EXPECT_EQ(LiveObjects(), before);
}
