#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

namespace
{
struct RaceRun
{
    int status = -1;
    std::string out;
    std::string err;
};

// The demo game folder as scripts/race makes it, then brelock-host running race.lua at the
// fixed step for the given frames.
RaceRun RunDemoRace(int frames)
{
    TempFolder folder;
    const std::string make = "cp -R '" BRELOCK_SOURCE_DIR "/demodata/.' '" + folder.Path("") +
                             "' && '" BRELOCK_BINARY_DIR "/brelock-demo-folder' '" +
                             folder.Path("") + "'";
    RaceRun run;
    if (std::system(make.c_str()) != 0)
        return run;
    const std::string race = "cd '" + folder.Path("") + "' && '" BRELOCK_BINARY_DIR
                             "/brelock-host' --frames " + std::to_string(frames) +
                             " --step 0.016666667 race.lua >out.txt 2>err.txt";
    const int raw = std::system(race.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = folder.Read("out.txt");
    run.err = folder.Read("err.txt");
    return run;
}
} // namespace

TEST(DemoRace, RunsToItsEndAndTwoRunsReportTheSame)
{
    const RaceRun first = RunDemoRace(240);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out.find("level level1 loaded"), 0u) << first.out;
    EXPECT_NE(first.out.find("3.00\tplayer at"), std::string::npos) << "a report each second";
    EXPECT_EQ(first.out.find("player at\t0.00\t0.00\t0.00"), std::string::npos)
        << "the player's car stands in the level: " << first.out;
    const RaceRun second = RunDemoRace(240);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(first.out, second.out);
}
