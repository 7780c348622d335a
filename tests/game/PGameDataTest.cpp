/*
 * Checks the game's stored and running data: the files it is filled from, the score tables, the
 * race state, shop prices and texts. The file tests work in a folder of their own, where they
 * write small input files, load them and compare the public fields; saved scores are read back
 * with the file reader. The other tests need no files and use a local data object. An absent
 * player or mission file empties the old values, while an absent coefficient file leaves them as
 * they were.
 */
#include "game/PGameData.h"

#include "core/PErrorLog.h"
#include "core/PFileReader.h"
#include "core/PGameObject.h"
#include "game/PLevel.h"
#include "tests/game/GameFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <limits>
#include <sys/resource.h>

namespace
{

// Each test has its own data object along with the folder, so nothing loaded in one test reaches
// the next. The cfg settings are global and are not separated in this way.
class GameDataFiles : public GameFolderTest
{
  protected:
    CPGameData data;
};

CPScoreRecord Score(const std::string& name, int32_t m, int32_t s, int32_t h)
{
    return {name, m, s, h};
}

CPShopItem Item(const std::string& name, int32_t price)
{
    CPShopItem item;
    item.name = name;
    item.price = price;
    return item;
}

// Keeps the stored order, so that one comparison checks both the content of a table and its
// ranking.
std::vector<std::string> Names(const CPScoreTable& table)
{
    std::vector<std::string> names;
    for (const CPScoreRecord& record : table)
        names.push_back(record.name);
    return names;
}

} // namespace

// The file has one line per slot in a fixed order, and the word none stands for an empty slot. The
// mine comes fourth, between the weapons and the armour, and the count follows the super weapon.
// One load fills both the current and the loaded setup.
TEST_F(GameDataFiles, PlayerFileFillsBothSetupsInItsLineOrder)
{
    // The name is in capitals here and in small letters in the next test; the loader finds both.
    folder.Write("data/PLAYER.DAT", "gun1\ngun2\nnone\nnone\narmour\nbumper\nv8\nrocket\n2\n"
                                    "radar\nnone\n");
    data.LoadPlayerFile();
    const CPCarSetup& s = data.currentSetup;
    EXPECT_EQ(s.weapon1, "gun1");
    EXPECT_EQ(s.weapon2, "gun2");
    EXPECT_EQ(s.weapon3, "");
    EXPECT_EQ(s.mine, "");
    EXPECT_EQ(s.armour, "armour");
    EXPECT_EQ(s.bumper, "bumper");
    EXPECT_EQ(s.engine, "v8");
    EXPECT_EQ(s.superWeapon, "rocket");
    EXPECT_EQ(s.superWeaponCount, 2);
    EXPECT_EQ(s.equipment1, "radar");
    EXPECT_EQ(s.equipment2, "");
    EXPECT_EQ(data.loadedSetup.engine, "v8");
}

TEST_F(GameDataFiles, ShortOrMissingPlayerFileLeavesTheRestEmpty)
{
    // The old engine shows that a load without a file still clears the setup instead of keeping
    // the previous one.
    data.currentSetup.engine = "old";
    data.LoadPlayerFile();
    EXPECT_EQ(data.currentSetup.engine, "");
    EXPECT_EQ(data.loadedSetup.weapon1, "");

    folder.Write("data/player.dat", "gun1\ngun2\n");
    data.LoadPlayerFile();
    EXPECT_EQ(data.currentSetup.weapon2, "gun2");
    EXPECT_EQ(data.currentSetup.weapon3, "");
    EXPECT_EQ(data.currentSetup.superWeaponCount, 0);
    EXPECT_EQ(data.currentSetup.equipment2, "");
}

// The second and third lines change places on loading: 1.5, 2.0, 0.5, 3.0 becomes 1.5, 0.5, 2.0,
// 3.0. Where both difficult and camSpeed are set, all four become 1 whatever the file says; with
// difficult alone the file still counts.
TEST_F(GameDataFiles, CoefficientsTakeTheFilesOrderAndNeutralDefaults)
{
    struct Case
    {
        const char* file; // null: no file
        bool difficult;
        int32_t camSpeed;
        std::array<float, 4> expected;
    };
    const Case cases[] = {
        {"1.5\n2.0\n0.5\n3.0\n", false, 0, {1.5f, 0.5f, 2.0f, 3.0f}},
        // Lines the file lacks give 1, not zeros from past its end.
        {"1.5\n2.0\n", false, 0, {1.5f, 1.0f, 2.0f, 1.0f}},
        {"", false, 0, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"1.5\n2.0\n0.5\n3.0\n", true, 1, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"1.5\n2.0\n0.5\n3.0\n", true, 0, {1.5f, 0.5f, 2.0f, 3.0f}},
        {nullptr, false, 0, {7.0f, 7.0f, 7.0f, 7.0f}}, // unreadable: unchanged
    };
    for (const Case& c : cases)
    {
        // The rows share one folder, so the file of the row before has to go, or the row without a
        // file would read it.
        std::filesystem::remove(folder.Path("DATA/coeff.dat"));
        if (c.file)
            folder.Write("DATA/coeff.dat", c.file);
        // None of the files holds a 7, so a 7 found afterwards means that nothing was written.
        data.difficultyCoefficients = {7.0f, 7.0f, 7.0f, 7.0f};
        data.difficult = c.difficult;
        // This setting is global and outlives the test; the last row leaves it at 0.
        cfg::camSpeed = c.camSpeed;
        data.LoadCoefficients();
        EXPECT_EQ(data.difficultyCoefficients, c.expected) << (c.file ? c.file : "(none)");
    }
}

// A stage line holds a number, three integers, a type list, a fourth integer and a second type
// list. A source line holds a place name, a type, a flag, a number and a type list. The line
// "sources" divides the two parts, and the comment line at the top makes no stage.
TEST_F(GameDataFiles, MissionFileGivesStagesAndSourcesAtTheLevelsPlaces)
{
    folder.Write("Data/Levels/mission1.txt", "// stages\n"
                                             "2.5 1 2 3 a,2;b,3 4 c,1\n"
                                             "7\n"
                                             "sources\n"
                                             "src1 tank 0 1.5 x,4\n"
                                             "nowhere tank 1 2 y,-4;z,1\n"
                                             "src1 jeep\n");
    // The level has to exist before the file is read, because place names are looked up in it.
    // Constructing it is enough to make it the current one.
    CPLevel level;
    level.enemySources["src1"] = {10.0f, 20.0f, 30.0f};
    data.ReadMissionFile("mission1.txt");

    ASSERT_EQ(data.missionStages.size(), 2u);
    const CPMissionStage& first = data.missionStages[0];
    EXPECT_FLOAT_EQ(first.value, 2.5f);
    EXPECT_EQ(first.first, 1);
    EXPECT_EQ(first.second, 2);
    EXPECT_EQ(first.third, 3);
    EXPECT_EQ(first.fourth, 4);
    ASSERT_EQ(first.enemyTypes.size(), 2u);
    EXPECT_EQ(first.enemyTypes[1].name, "b");
    // Counts turn into ranges on a running total: a,2 runs from 0 to 2 and b,3 goes on from 2 to
    // 5. The width is a type's share, and the last end is the total.
    EXPECT_EQ(first.enemyTypes[0].start, 0);
    EXPECT_EQ(first.enemyTypes[0].end, 2);
    EXPECT_EQ(first.enemyTypes[1].start, 2);
    EXPECT_EQ(first.enemyTypes[1].end, 5);
    ASSERT_EQ(first.secondTypes.size(), 1u);
    EXPECT_EQ(first.secondTypes[0].end, 1);
    // A short line reads as zeros and empty lists.
    EXPECT_FLOAT_EQ(data.missionStages[1].value, 7.0f);
    EXPECT_EQ(data.missionStages[1].third, 0);
    EXPECT_TRUE(data.missionStages[1].enemyTypes.empty());

    // Sources are grouped by type and not by place, so src1 appears under both tank and jeep.
    const std::vector<CPEnemySource>& tanks = data.enemySourceTypes.at("tank");
    ASSERT_EQ(tanks.size(), 2u);
    EXPECT_EQ(tanks[0].position, (plat::Vector3{10.0f, 20.0f, 30.0f}));
    EXPECT_FALSE(tanks[0].side);
    EXPECT_FLOAT_EQ(tanks[0].value, 1.5f);
    EXPECT_EQ(tanks[0].enemyTypes[0].end, 4);
    EXPECT_EQ(tanks[1].position, plat::Vector3{}); // a name the level does not define
    EXPECT_TRUE(tanks[1].side);
    ASSERT_EQ(tanks[1].enemyTypes.size(), 2u);
    EXPECT_EQ(tanks[1].enemyTypes[0].end, 0); // a negative count gets no share
    // The count of -4 does not lower the running total, so z still starts at 0 and ends at 1.
    EXPECT_EQ(tanks[1].enemyTypes[1].start, 0);
    EXPECT_EQ(tanks[1].enemyTypes[1].end, 1);
    ASSERT_EQ(data.enemySourceTypes.at("jeep").size(), 1u);
    EXPECT_TRUE(data.enemySourceTypes.at("jeep")[0].side); // a missing flag is not "0"
}

TEST_F(GameDataFiles, MissionFileWithoutLevelSourcesLineOrFile)
{
    // A level left over from another test would take part in the lookup of places. With none, the
    // position of a source is the zero vector.
    ASSERT_EQ(GetCurrentLevel(), nullptr);
    folder.Write("Data/Levels/m2", "1 1 1 1 a,1 1 b,1\nsources\nsrc tank 0 1 a,1\n");
    data.ReadMissionFile("m2");
    EXPECT_EQ(data.missionStages.size(), 1u);
    EXPECT_EQ(data.enemySourceTypes.at("tank")[0].position, plat::Vector3{});

    // With no dividing line both lines are stages, and the tank group read from m2 has to be gone.
    folder.Write("Data/Levels/m3", "1 1 1 1 a,1 1 b,1\n2 2 2 2 a,1 2 b,1\n");
    data.ReadMissionFile("m3");
    EXPECT_EQ(data.missionStages.size(), 2u);
    EXPECT_TRUE(data.enemySourceTypes.empty());

    // The first name meets the two stages of m3, which shows that a failed read clears the old
    // mission.
    for (const char* name : {"missing", "..\\..\\m3", ""})
    {
        data.ReadMissionFile(name);
        EXPECT_TRUE(data.missionStages.empty()) << name;
    }
}

// A record is stored as the index of its table, counted from 0, then the name and three numbers.
// An empty table leaves no trace, so the rows go from table 0 straight to table 2.
TEST_F(GameDataFiles, ScoresAreWrittenScrambledTableByTable)
{
    data.scoreTables = {
        {Score("ann", 1, 2, 3), Score("bo", 0, 59, 99)}, {}, {Score("cy", 2, 0, 0)}};
    // Saving reports a failure here and does not create the folder itself.
    EXPECT_FALSE(data.SaveScores()); // no Data folder yet
    std::filesystem::create_directory(folder.Path("DATA"));
    ASSERT_TRUE(data.SaveScores());

    // The flag makes the reader undo the scrambling. The path differs from the created folder in
    // case and separator and is still found.
    CPFileReader reader("Data\\scores.dat", true);
    ASSERT_EQ(reader.Load(), plat::kOk);
    struct Row
    {
        int32_t table;
        std::string name;
        int32_t m, s, h;
    };
    const Row expected[] = {{0, "ann", 1, 2, 3}, {0, "bo", 0, 59, 99}, {2, "cy", 2, 0, 0}};
    for (const Row& row : expected)
    {
        EXPECT_EQ(reader.ReadInt(), row.table);
        EXPECT_EQ(reader.ReadString(), row.name);
        EXPECT_EQ(reader.ReadInt(), row.m);
        EXPECT_EQ(reader.ReadInt(), row.s);
        EXPECT_EQ(reader.ReadInt(), row.h);
    }
    // Together these two checks fix the length of the file: the rows did not run past its end, and
    // nothing follows the last one.
    EXPECT_FALSE(reader.ReadPastEnd());
    EXPECT_EQ(reader.GetCursor(), reader.GetLength());
    // Plain on disk would show the name.
    EXPECT_EQ(folder.Read("DATA/scores.dat").find("ann"), std::string::npos);
}

TEST_F(GameDataFiles, FailedScoreSaveIsReportedAndKeepsTheOldFile)
{
    folder.Write("Data/scores.dat", "old scores");
    std::string report;
    // The sink holds a reference to the local report, so it has to be removed before the test
    // returns.
    GetErrorLog()->SetSink([&report](int32_t, const std::string& text) { report += text; });

    // The file-size limit makes the write of the new file fail part way.
    rlimit previousLimit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write return an error, which the save can then report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previousLimit;
    // Only the soft limit goes down, so that a process without special rights can raise it again.
    // Seven names of 40 characters make 280, well over the 64 bytes allowed.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    data.scoreTables = {CPScoreTable(7, Score(std::string(40, 'n'), 1, 2, 3))};
    const bool saved = data.SaveScores();
    ::setrlimit(RLIMIT_FSIZE, &previousLimit);
    // The limit, the handler and the sink are put back before the results are checked, because the
    // limit holds for every file the process writes, including test output sent to one.
    std::signal(SIGXFSZ, previousHandler);
    GetErrorLog()->SetSink({});

    EXPECT_FALSE(saved);
    EXPECT_NE(report.find("scores.dat"), std::string::npos);
    EXPECT_EQ(folder.Read("Data/scores.dat"), "old scores");
    EXPECT_EQ(folder.Names().size(), 1u); // no temporary file left beside it
}

// Table numbers count from 1, so number 2 fills scoreTables[1] and leaves an empty table before
// it. While there is room, records stay in order of arrival; in the full table they stand fastest
// first.
TEST(GameDataScores, InsertAppendsUntilSevenThenKeepsTheBestSeven)
{
    CPGameData data;
    for (const CPScoreRecord& r : {Score("c", 1, 0, 0), Score("a", 0, 50, 0), Score("b", 0, 55, 0)})
        EXPECT_TRUE(data.InsertRecord(2, r));
    EXPECT_TRUE(data.InsertRecord(2, Score("d", 0, 40, 0)));
    EXPECT_EQ(Names(data.scoreTables[1]), (std::vector<std::string>{"c", "a", "b", "d"}));
    EXPECT_TRUE(data.scoreTables[0].empty());

    for (const CPScoreRecord& r : {Score("e", 1, 4, 99), Score("f", 0, 58, 0), Score("g", 1, 1, 0)})
        EXPECT_TRUE(data.InsertRecord(2, r));
    // Full: no better than the worst (1:04.99), nor equal to it.
    EXPECT_FALSE(data.InsertRecord(2, Score("late", 1, 5, 0)));
    EXPECT_FALSE(data.InsertRecord(2, Score("tie", 1, 4, 99)));
    EXPECT_EQ(Names(data.scoreTables[1]),
              (std::vector<std::string>{"d", "a", "b", "f", "c", "g", "e"}));

    // The time 0:54.99 falls between a at 0:50.00 and b at 0:55.00, and the slowest, e at 1:04.99,
    // drops off the end.
    EXPECT_TRUE(data.InsertRecord(2, Score("new", 0, 54, 99)));
    EXPECT_EQ(Names(data.scoreTables[1]),
              (std::vector<std::string>{"d", "a", "new", "b", "f", "c", "g"}));
}

TEST(GameDataScores, TableNumbersOutsideTheTablesAreRefused)
{
    CPGameData data;
    // A refused number must not create tables either. The smallest int32 is among them because
    // numbers count from 1: taking 1 off before the range check would overflow.
    for (int32_t n : {0, -1, CPGameData::kScoreTableLimit + 1, std::numeric_limits<int32_t>::min()})
        EXPECT_FALSE(data.InsertRecord(n, Score("x", 0, 1, 0))) << n;
    EXPECT_TRUE(data.scoreTables.empty());
    EXPECT_TRUE(data.InsertRecord(CPGameData::kScoreTableLimit, Score("x", 0, 1, 0)));
}

// A lap number that has an entry replaces it; otherwise the time goes to the end and the lap
// number is lost. The list runs 3, then 4, then 4 5, then 4 6, then 4 6 7: the time of lap 3 lands
// in the second place, where lap 2 then overwrites it.
TEST(GameDataRace, LapTimesReplaceTheCurrentLapOrAppend)
{
    CPGameData data;
    data.SetCurrentLap(1);
    data.SetLapTime(3.0f); // none yet: appended
    data.SetLapTime(4.0f); // lap 1 is there: replaced
    data.SetCurrentLap(3);
    data.SetLapTime(5.0f); // fewer entries than the lap number: appended
    data.SetCurrentLap(2);
    data.SetLapTime(6.0f);
    data.SetCurrentLap(0); // names no entry
    data.SetLapTime(7.0f);
    EXPECT_EQ(data.playerRace.lapTimes, (std::vector<float>{4.0f, 6.0f, 7.0f}));
}

// Clear leaves twenty zero lap times and not an empty list, so laps 1 to 20 of the new race
// replace entries instead of adding them.
TEST(GameDataRace, ClearStartsANewRace)
{
    CPGameData data;
    // Declared after data, bonus is destroyed before it, so the list has to give up its counted
    // reference first. The final count of 0 shows that Clear did this.
    CPGameObject bonus("bonus");
    data.bonusList.push_back({CPRef(&bonus), 5});
    data.playerRace = {4, {1.0f}, 17};
    data.opponentPositions["0"] = {1.0f, 2.0f};
    data.carRaceTable["1"].lap = 3;
    data.Clear();
    EXPECT_EQ(data.playerRace.lap, 1);
    EXPECT_EQ(data.playerRace.lapTimes, std::vector<float>(20, 0.0f));
    EXPECT_EQ(data.playerRace.progress, -1);
    EXPECT_TRUE(data.opponentPositions.empty());
    EXPECT_TRUE(data.carRaceTable.empty());
    EXPECT_TRUE(data.bonusList.empty());
    EXPECT_EQ(bonus.GetRefCount(), 0);
}

// The price is added up slot by slot: a gun in two slots is paid twice, and three nukes cost 3
// times 1000. An empty slot or a name that is not in the catalogue adds nothing, which gives 3700
// here.
TEST(GameDataShop, SetupCostAddsThePricesOfItsParts)
{
    CPGameData data;
    data.weaponCatalogue.Add(Item("gun", 100));
    data.weaponCatalogue.Add(Item("cannon", 250));
    data.equipmentCatalogue.Add(Item("radar", 30));
    data.armourCatalogue.Add(Item("plate", 40));
    data.bumperCatalogue.Add(Item("ram", 50));
    data.engineCatalogue.Add(Item("v8", 60));
    data.mineCatalogue.Add(Item("mine", 70));
    data.superWeaponCatalogue.Add(Item("nuke", 1000));

    CPCarSetup setup;
    EXPECT_EQ(data.AutoSettingCost(setup), 0.0f);
    setup.weapon1 = setup.weapon2 = "gun";
    setup.weapon3 = "cannon";
    setup.equipment1 = "radar";
    setup.equipment2 = "unknown";
    setup.armour = "plate";
    setup.bumper = "ram";
    setup.engine = "v8";
    setup.mine = "mine";
    setup.superWeapon = "nuke";
    setup.superWeaponCount = 3;
    EXPECT_EQ(data.AutoSettingCost(setup), 100 + 100 + 250 + 30 + 40 + 50 + 60 + 70 + 3000);

    // A part added again under its name replaces the first in place.
    data.weaponCatalogue.Add(Item("gun", 10));
    ASSERT_EQ(data.weaponCatalogue.List().size(), 2u);
    EXPECT_EQ(data.weaponCatalogue.List()[0].price, 10);
}

// A lookup can change the map: asking for an unknown key stores that key with an empty text.
TEST(GameDataTexts, MissingKeyIsAddedEmpty)
{
    CPGameData data;
    data.texts["bonus_time"] = "Bonus!";
    EXPECT_EQ(data.GetText("bonus_time"), "Bonus!");
    EXPECT_EQ(data.GetText("nothing"), "");
    EXPECT_EQ(data.texts.count("nothing"), 1u);
}
