#include "core/PFileReader.h"
#include "game/PLevelFile.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Far more frames than a one-lap race needs: the race, not the cap, ends the run.
constexpr int kFrameCap = 20000;
// Frames enough for the player's eleventh lap of a longer race (it ends near frame 27400),
// and not many more.
constexpr int kElevenPlayerLaps = 28500;
// The checks scripts/race asks of brelock-host.
constexpr const char* kRaceChecks = "--strict --files files.txt";

struct RaceRun
{
    int status = -1;
    std::string out;
    std::string err;
};

// The demo game folder as scripts/race makes it, in "demo" below the temporary folder; `sizes`
// are further arguments of brelock-demo-folder.
bool MakeDemoFolder(const TempFolder& root, const std::string& sizes = "")
{
    const std::string make = "mkdir -p '" + root.Path("demo") + "' && cp -R '" BRELOCK_SOURCE_DIR
                             "/demodata/.' '" + root.Path("demo") + "' && '" BRELOCK_BINARY_DIR
                             "/brelock-demo-folder' '" + root.Path("demo") + "' " + sizes;
    return std::system(make.c_str()) == 0;
}

// A fresh copy of the demo folder in "game".
void CopyDemoFolder(const TempFolder& root)
{
    std::filesystem::remove_all(root.Path("game"));
    std::filesystem::copy(root.Path("demo"), root.Path("game"),
                          std::filesystem::copy_options::recursive);
}

// brelock-host running race.lua (one lap unless asked) in "game" at the fixed step, as
// scripts/race does.
RaceRun RunRace(const TempFolder& root, int frames, const std::string& checks, int laps = 1)
{
    const std::string race = "cd '" + root.Path("game") + "' && RACE_LAPS=" + std::to_string(laps) +
                             " '" BRELOCK_BINARY_DIR "/brelock-host' --frames " +
                             std::to_string(frames) + " --step 0.016666667 --stats " + checks +
                             " race.lua >../out.txt 2>../err.txt";
    RaceRun run;
    const int raw = std::system(race.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = root.Read("out.txt");
    run.err = root.Read("err.txt");
    return run;
}

RaceRun RunDemoRace()
{
    TempFolder root;
    if (!MakeDemoFolder(root))
        return {};
    CopyDemoFolder(root);
    return RunRace(root, kFrameCap, kRaceChecks);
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

// The player's lap time of a "player\tlap N\tm:ss.ss" line, in seconds, or -1 without one.
double PlayerLapSeconds(const std::string& out, int lap)
{
    const std::string mark = "\tplayer\tlap " + std::to_string(lap) + "\t";
    const size_t at = out.find(mark);
    if (at == std::string::npos)
        return -1.0;
    const std::string time = out.substr(at + mark.size(), out.find('\n', at) - at - mark.size());
    const size_t colon = time.find(':');
    if (colon == std::string::npos)
        return -1.0;
    return std::atoi(time.c_str()) * 60.0 + std::atof(time.c_str() + colon + 1);
}

} // namespace

TEST(DemoRace, EveryCarFinishesTheRaceWhichEndsTheRunTheSameTwice)
{
    const RaceRun first = RunDemoRace();
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "") << "nothing reported";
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

// How many entries of the demo level's file have a name that starts with `prefix`.
size_t LevelEntries(const TempFolder& root, const std::string& prefix)
{
    CPFileReader reader(root.Path("demo") + "/Data/Levels/level1.lvl");
    CPLevelFile file;
    if (reader.Load() != 0 || !file.Read(reader))
        return 0;
    size_t count = 0;
    for (const CPLevelEntry& entry : file.entries)
        count += entry.name.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

// The folder can be made with other numbers of computer cars and scenery objects, for measuring
// how the engine grows with them; the race runs in it. Counts it cannot make are refused.
TEST(DemoRace, TheFolderIsMadeWithTheCarsAndSceneryAsked)
{
    TempFolder root;
    ASSERT_TRUE(MakeDemoFolder(root, "--cars 8 --objects 50"));
    EXPECT_EQ(LevelEntries(root, "enemy"), 8u);
    EXPECT_EQ(LevelEntries(root, "tree"), 50u);
    CopyDemoFolder(root);
    const RaceRun run = RunRace(root, 120, kRaceChecks);
    EXPECT_EQ(run.status, 0) << run.err;

    for (const char* sizes : {"--cars 21", "--cars -1", "--objects x", "--objects", "--laps 2"})
    {
        SCOPED_TRACE(sizes);
        TempFolder refused;
        EXPECT_FALSE(MakeDemoFolder(refused, std::string(sizes) + " 2>/dev/null"));
        EXPECT_FALSE(std::filesystem::exists(refused.Path("demo") + "/files.txt"));
    }
}

// A file missing or cut short (the table of every file is the file list's own test): the run
// is refused before anything runs, naming the file.
TEST(DemoRace, AFileMissingOrCutShortIsNamedAndEndsTheRun)
{
    TempFolder root;
    ASSERT_TRUE(MakeDemoFolder(root));
    const struct
    {
        const char* file;
        bool cut;
        const char* named;
    } cases[] = {
        {"Data/Meshes/car.p3d", true, "The game file Data\\Meshes\\car.p3d is cut short"},
        {"Data/Sounds/main.wav", false, "The game file Data\\Sounds\\main.wav is missing"},
        {"race.lua", true, "The game file race.lua is cut short"},
        {"files.txt", true, "The file list files.txt is cut short"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        CopyDemoFolder(root);
        const std::filesystem::path path = std::filesystem::path(root.Path("game")) / c.file;
        if (c.cut)
            std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
        else
            std::filesystem::remove(path);
        const RaceRun run = RunRace(root, 5, kRaceChecks);
        EXPECT_EQ(run.status, 3) << run.err;
        EXPECT_EQ(run.err.rfind(c.named, 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one message: " << run.err;
        EXPECT_EQ(run.out, "") << "nothing ran";
    }
}

// Without the list the engine still names what it cannot read: a missing file of each kind
// the race reads is reported, and the strict run ends with status 3 (the script itself, 1).
TEST(DemoRace, WithoutTheListTheEngineReportsWhatItCannotRead)
{
    TempFolder root;
    ASSERT_TRUE(MakeDemoFolder(root));
    const struct
    {
        const char* file;
        const char* named;
        int status;
    } cases[] = {
        {"Data/Levels/level1.lvl", "Data\\Levels\\level1.lvl", 3},
        {"Data/Meshes/tvr2_enemy.rdf", "Data\\Meshes\\tvr2_enemy.rdf", 3},
        {"Data/Meshes/car.p3d", "Data\\Meshes\\car.p3d", 3},
        {"Data/Meshes/road.msh", "Data\\Meshes\\road.msh", 3},
        {"Data/Descriptions/car.xml", "Data\\Descriptions\\car.xml", 3},
        {"Data/Sounds/main.wav", "Data\\Sounds\\main.wav", 3},
        {"Actions.cfg", "Actions.cfg", 3},
        {"config.cfg", "config.cfg", 3},
        {"race.lua", "race.lua", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        CopyDemoFolder(root);
        std::filesystem::remove(std::filesystem::path(root.Path("game")) / c.file);
        const RaceRun run = RunRace(root, 5, "--strict");
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    }
}

// The race's time table holds ten laps; the demo times the player's later laps itself. The
// run is cut off just after the player's eleventh lap.
TEST(DemoRace, ThePlayersLapsPastTheTenthAreTimedToo)
{
    TempFolder root;
    ASSERT_TRUE(MakeDemoFolder(root));
    CopyDemoFolder(root);
    const RaceRun run = RunRace(root, kElevenPlayerLaps, kRaceChecks, 12);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << "nothing reported";
    EXPECT_EQ(run.out.rfind("level level1 loaded: 12 laps\n", 0), 0u) << run.out;
    const double tenth = PlayerLapSeconds(run.out, 10);
    const double eleventh = PlayerLapSeconds(run.out, 11);
    ASSERT_GT(tenth, 0.0) << run.out;
    ASSERT_GT(eleventh, 0.0) << run.out;
    // The same car on the same ring: a lap of its own, not the race so far.
    EXPECT_NEAR(eleventh, tenth, tenth / 4) << run.out;
}

// A road whose vertex lies far out (its file whole, so the list passes it) would ask for a
// ground grid of any size: the load refuses it, naming the road, and the strict run ends.
TEST(DemoRace, ARoadTooLargeForTheGroundGridIsNamedAndEndsTheRun)
{
    TempFolder root;
    ASSERT_TRUE(MakeDemoFolder(root));
    CopyDemoFolder(root);
    std::string bytes = root.Read("game/Data/Meshes/road.msh");
    // The first vertex of the ring road lies at (72, 0): its x moves to 4e5.
    const float inner = 72.0f, zero = 0.0f, far = 4e5f;
    std::string vertex(8, '\0');
    std::memcpy(vertex.data(), &inner, 4);
    std::memcpy(vertex.data() + 4, &zero, 4);
    const size_t at = bytes.find(vertex);
    ASSERT_NE(at, std::string::npos);
    std::memcpy(bytes.data() + at, &far, 4);
    root.Write("game/Data/Meshes/road.msh", bytes);

    const RaceRun run = RunRace(root, 5, kRaceChecks);
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.err, "The road Data\\Meshes\\road_phys1.rdf spans more ground than the ground "
                       "grid can hold\n");
}
