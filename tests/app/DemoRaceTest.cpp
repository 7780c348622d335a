#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Far more frames than a one-lap race needs: the race, not the cap, ends the run.
constexpr int kFrameCap = 20000;

struct RaceRun
{
    int status = -1;
    std::string out;
    std::string err;
};

// The demo game folder as scripts/race makes it, then brelock-host running a one-lap race.lua
// at the fixed step.
RaceRun RunDemoRace()
{
    TempFolder folder;
    const std::string make = "cp -R '" BRELOCK_SOURCE_DIR "/demodata/.' '" + folder.Path("") +
                             "' && '" BRELOCK_BINARY_DIR "/brelock-demo-folder' '" +
                             folder.Path("") + "'";
    RaceRun run;
    if (std::system(make.c_str()) != 0)
        return run;
    const std::string race = "cd '" + folder.Path("") + "' && RACE_LAPS=1 '" BRELOCK_BINARY_DIR
                             "/brelock-host' --frames " + std::to_string(kFrameCap) +
                             " --step 0.016666667 --stats race.lua >out.txt 2>err.txt";
    const int raw = std::system(race.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = folder.Read("out.txt");
    run.err = folder.Read("err.txt");
    return run;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The result table's rows, after its heading and up to the figures.
std::vector<std::string> ResultRows(const std::string& out)
{
    std::vector<std::string> rows;
    bool inTable = false;
    for (const std::string& line : Lines(out))
    {
        if (line.rfind("frames: ", 0) == 0)
            break;
        if (inTable)
            rows.push_back(line);
        inTable = inTable || line == "place\tcar\tbest lap\ttotal";
    }
    return rows;
}

// Everything the race printed: the figures after it are times of this machine.
std::string RaceReport(const std::string& out)
{
    return out.substr(0, out.find("frames: "));
}

int FramesDriven(const std::string& out)
{
    const size_t at = out.find("frames: ");
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 8);
}
} // namespace

TEST(DemoRace, EveryCarFinishesTheRaceWhichEndsTheRunTheSameTwice)
{
    const RaceRun first = RunDemoRace();
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out.rfind("level level1 loaded: 1 laps\n", 0), 0u) << first.out;
    EXPECT_NE(first.out.find("\tevery car has finished\n"), std::string::npos) << first.out;
    const int frames = FramesDriven(first.out);
    EXPECT_GT(frames, 0) << first.out;
    EXPECT_LT(frames, kFrameCap) << "the race ended the run";

    const std::vector<std::string> rows = ResultRows(first.out);
    ASSERT_EQ(rows.size(), 4u) << first.out;
    std::set<std::string> cars;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        std::vector<std::string> fields;
        std::istringstream row(rows[i]);
        for (std::string field; std::getline(row, field, '\t');)
            fields.push_back(field);
        ASSERT_EQ(fields.size(), 4u) << rows[i];
        EXPECT_EQ(fields[0], std::to_string(i + 1)) << rows[i];
        cars.insert(fields[1]);
        EXPECT_EQ(fields[2], fields[3]) << "one lap: the best lap is the whole race";
        EXPECT_NE(fields[3], "did not finish") << rows[i];
    }
    EXPECT_EQ(cars, (std::set<std::string>{"player", "tvr1", "tvr2", "tvr3"}));
    EXPECT_NE(first.out.find("\tplayer\tlap 1\t"), std::string::npos) << first.out;

    const RaceRun second = RunDemoRace();
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(RaceReport(first.out), RaceReport(second.out)) << "the same race, frame for frame";
    EXPECT_EQ(FramesDriven(first.out), FramesDriven(second.out));
}
