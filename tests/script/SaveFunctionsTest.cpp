/*
 * Runs the script functions for profiles, save files, score tables and opening documents against a
 * temporary game folder. A test fills the game data or writes save bytes by hand, runs a Lua
 * chunk, then checks the game data, the files on disk and the reports caught from the error log.
 * The fixture makes the temporary folder the working directory and hooks its own data and report
 * list into the engine, so the order in which it undoes this matters.
 */
#include "core/PErrorLog.h"
#include "core/PSettings.h"
#include "game/PGameData.h"
#include "game/PPlayer.h"
#include "game/PSaveFile.h"
#include "script/PScriptProcess.h"
#include "tests/Sound/SoundTestSupport.h"
#include "tests/core/TempFolder.h"
#include "tests/script/ScriptFixture.h"

#include "platform/shell/Shell.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <thread>

namespace
{
using soundtest::Bytes;

// Save bytes as the game writes them, built by hand so the tests can make them lie.
struct SaveBytes
{
    // The methods below append here and return the object, so a chain of calls reads in file
    // order. Nothing ties a count to what follows it, which is what lets a test write a false one.
    Bytes bytes;

    // A 32-bit count comes first and no terminator follows, so "Ann" takes 4 + 3 = 7 bytes.
    SaveBytes& Text(const std::string& text)
    {
        bytes.U32(static_cast<uint32_t>(text.size()));
        bytes.data.insert(bytes.data.end(), text.begin(), text.end());
        return *this;
    }
    SaveBytes& Int(int32_t value)
    {
        bytes.U32(static_cast<uint32_t>(value));
        return *this;
    }
    SaveBytes& Float(float value)
    {
        // The bit pattern is copied, because a cast to an integer would convert the value and turn
        // 61.5 into 61.
        uint32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        bytes.U32(bits);
        return *this;
    }
    // Two names, a time of that year, races passed and points.
    SaveBytes& Head(const std::string& profile, uint16_t year = 2005, int32_t races = 3,
                    int32_t points = 40)
    {
        Text(profile).Text("Driver");
        // Eight 16-bit words, sixteen bytes, with the year first and the milliseconds last. Only
        // the year varies between calls, so it alone decides which of two such saves is older.
        bytes.U16(year).U16(6).U16(2).U16(14).U16(12).U16(30).U16(15).U16(500);
        return Int(races).Int(points);
    }
    // Records without ghosts, from the given one up to the tenth.
    SaveBytes& EmptyRecords(int from = 0)
    {
        // One record is 12 bytes: best time, state and sample count. A count of zero means that no
        // model name and no samples follow. A test that writes record 0 itself passes 1 to get the
        // other nine.
        for (int i = from; i < 10; ++i)
            Float(0).Int(4).Int(0);
        return *this;
    }
};

struct SaveFunctions : ScriptFixture
{
    SaveFunctions()
    {
        // The settings are shared by the whole process, so they are reset here and again in the
        // destructor to keep one test's values from the next.
        cfg::ResetToDefaults();
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path(""));
        std::filesystem::create_directories(folder.Path("Data/Saves"));
        // The sink captures this fixture, so it has to be taken out again before reports is
        // destroyed.
        GetErrorLog()->SetSink([this](int32_t, const std::string& text)
                               { reports.push_back(text); });
        SetGameData(&data);
    }
    ~SaveFunctions() override
    {
        // This body runs before the members die, so the engine lets go of data and reports while
        // both still exist, and the working directory leaves the temporary folder before that
        // member is destroyed. The base fixture's destructor follows with no game data set.
        SetGameData(nullptr);
        GetErrorLog()->SetSink({});
        std::filesystem::current_path(previous);
        cfg::ResetToDefaults();
    }

    void WriteSave(const std::string& name, const SaveBytes& save)
    {
        folder.Write("Data/Saves/" + name,
                     std::string(save.bytes.data.begin(), save.bytes.data.end()));
    }
    std::string ReadSave(const std::string& name) const
    {
        return folder.Read("Data/Saves/" + name);
    }
    // A file the reader refuses: too large for its 32-bit length (sparse, so it costs no disk).
    void WriteUnreadableSave(const std::string& name)
    {
        folder.Write("Data/Saves/" + name, "");
        std::filesystem::resize_file(folder.Path("Data/Saves/" + name), kUnreadableSize);
    }
    size_t SizeOfSave(const std::string& name) const
    {
        return std::filesystem::file_size(folder.Path("Data/Saves/" + name));
    }
    // 2147483655, eight more than the largest signed 32-bit number. Tests also compare a file's
    // size with it afterwards, to see that the file was not replaced.
    static constexpr uintmax_t kUnreadableSize = (uintmax_t(1) << 31) + 7;

    static CPGhostSample Sample(float time)
    {
        CPGhostSample sample;
        // Position x repeats the time, so a test can tell from it which sample it got back.
        sample.position = {time, 2.0f, 3.0f};
        sample.time = time;
        return sample;
    }

    // Declared first and so destroyed last of these members.
    TempFolder folder;
    std::filesystem::path previous;
    std::vector<std::string> reports;
    CPGameData data;
};
} // namespace

TEST_F(SaveFunctions, ASaveHoldsTheLaidOutFieldsAndLoadsBackUnderItsProfile)
{
    Run("SetProfileName('Ann') SetPlayerName('Bobby') SetNumRacesPassed(5)");
    EXPECT_EQ(data.levelRecords[3].state, 4) << "a new profile's records";
    Run("SaveGame()");
    // Profile name 4 + 3, player name 4 + 5, time 16, races 4, points 4 and ten bare records of 12
    // bytes make 160.
    EXPECT_EQ(ReadSave("save0.sav").size(), 4u + 3 + 4 + 5 + 16 + 4 + 4 + 10 * 12);

    data.points = 70;
    data.levelRecords[1].bestTime = 61.5f;
    data.levelRecords[1].ghostModel = "Hornet";
    data.levelRecords[1].ghostSamples = {Sample(0.5f), Sample(1.0f)};
    Run("SaveGame()");
    // The second save went back to the slot the first one took, although later slots were free.
    EXPECT_EQ(data.saveSlot, 0);

    Run("SetProfileName('Carl')");
    // A new profile name starts from nothing, with -1 for no slot chosen yet. It also clears what
    // the load below has to bring back, so those checks cannot pass on leftovers.
    EXPECT_EQ(data.saveSlot, -1);
    EXPECT_EQ(data.points, 0);
    EXPECT_TRUE(data.levelRecords[1].ghostSamples.empty()) << "a ghost stays with its profile";
    EXPECT_EQ(data.currentMission, 1);

    Run(R"(
        LoadGame('save0.sav')
        expect(GetProfileName(), 'Ann', 'profile')
        expect(GetPlayerName(), 'Bobby', 'player')
        expect(GetNumRacesPassed(), 5, 'races')
    )");
    EXPECT_EQ(data.points, 70);
    EXPECT_EQ(data.saveSlot, 0);
    EXPECT_EQ(data.levelRecords[1].bestTime, 61.5f);
    EXPECT_EQ(data.levelRecords[1].ghostModel, "Hornet");
    ASSERT_EQ(data.levelRecords[1].ghostSamples.size(), 2u);
    EXPECT_EQ(data.levelRecords[1].ghostSamples[1].position.x, 1.0f);
    EXPECT_TRUE(reports.empty());
}

TEST_F(SaveFunctions, SaveGameTakesTheFirstFreeSlotElseTheOldest)
{
    struct Case
    {
        const char* what;
        std::vector<int> years; // per slot; 0: missing file, -1: empty file, -2: unreadable
        int32_t chosen;
    };
    // When times are equal the lower slot wins: in the second row slots 1 and 3 both hold 2003,
    // and 1 is chosen. The row that ends in slot 2 has to stay last, because the checks after the
    // loop go on from it.
    const Case cases[] = {
        {"an emptied slot is free", {2004, -1, 2004, 0, 0, 0}, 1},
        {"all full", {2004, 2003, 2005, 2003, 2006, 2007}, 1},
        {"all full, same time", {2004, 2004, 2004, 2004, 2004, 2004}, 0},
        {"an unreadable file is not free", {2004, -2, 0, 0, 0, 0}, 2},
        {"an unreadable file is never the oldest", {-2, 2004, 2005, 2006, 2007, 2008}, 1},
        {"slots 0 and 1 taken", {2004, 2004, 0, 0, 0, 0}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder.Path("Data/Saves"));
        for (int slot = 0; slot < 6; ++slot)
        {
            const std::string name = CPSaveFile::SlotFileName(slot);
            if (c.years[slot] > 0)
                WriteSave(name, SaveBytes().Head("Old", uint16_t(c.years[slot])).EmptyRecords());
            else if (c.years[slot] == -1)
                folder.Write("Data/Saves/" + name, "");
            else if (c.years[slot] == -2)
                WriteUnreadableSave(name);
        }
        // Without this the slot chosen in the previous row would be kept. The profile name is set
        // directly because SetProfileName would reset the progress as well.
        data.saveSlot = -1;
        data.profileName = "New";
        // The second save must stay where the first one went. In the "all full" row the first save
        // gives slot 1 the present time, so a fresh search would move on to slot 3, still dated
        // 2003.
        Run("SaveGame() SaveGame()");
        EXPECT_EQ(data.saveSlot, c.chosen);
        EXPECT_EQ(CPSaveFile::ReadHeader(CPSaveFile::SlotFileName(c.chosen))->profileName, "New");
        for (int slot = 0; slot < 6; ++slot)
            if (c.years[slot] == -2)
                EXPECT_EQ(SizeOfSave(CPSaveFile::SlotFileName(slot)), kUnreadableSize);
    }
    // Later saves keep to the slot chosen (2), even when an earlier one is freed.
    folder.Write("Data/Saves/save0.sav", "");
    Run("SaveGame()");
    EXPECT_EQ(data.saveSlot, 2);
    EXPECT_TRUE(ReadSave("save0.sav").empty());
}

TEST_F(SaveFunctions, ADamagedOrLyingSaveChangesNothing)
{
    struct Case
    {
        const char* what;
        SaveBytes save;
    };
    SaveBytes ghostLies;
    // Claims 67108864 samples, yet after the model name come just the nine empty records.
    ghostLies.Head("Ann").Float(50).Int(4).Int(1 << 26).Text("Hornet").EmptyRecords(1);
    SaveBytes negative;
    negative.Head("Ann").Float(50).Int(4).Int(-1).EmptyRecords(1);
    SaveBytes nameLies;
    // The count belongs to the player name, and the file ends right behind it.
    nameLies.Text("Ann").Int(1000);
    SaveBytes modelLies;
    // With one sample announced a model name must follow. Its count says 999, but 9 records of 12
    // bytes, 108 in all, are left.
    modelLies.Head("Ann").Float(50).Int(4).Int(1).Int(999).EmptyRecords(1);
    SaveBytes short1;
    // Starting from 3 writes seven records, not ten. Records carry no index, so the reader takes
    // them as the first seven and runs out of bytes at the eighth.
    short1.Head("Ann").EmptyRecords(3);
    const Case cases[] = {
        {"sample count beyond the file", ghostLies},
        {"negative sample count", negative},
        {"name count beyond the file", nameLies},
        {"model count beyond the file", modelLies},
        {"records cut short", short1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteSave("save2.sav", c.save);
        // These differ from what the file holds (Ann, 40 points, slot 2), so even a partly applied
        // load would show.
        data.profileName = "Carl";
        data.points = 9;
        data.saveSlot = 4;
        reports.clear();
        Run("LoadGame('save2.sav')");
        EXPECT_EQ(reports.size(), 1u) << "the save could not be read";
        EXPECT_EQ(data.profileName, "Carl");
        EXPECT_EQ(data.points, 9);
        EXPECT_EQ(data.saveSlot, 4);
    }
}

TEST_F(SaveFunctions, LoadGameReadsTheSlotFromTheNameAndStaysInTheSaveFolder)
{
    struct Case
    {
        const char* name;
        int32_t slot;
    };
    // The slot is the number in the name, and a name without one gives 0. It is not limited to the
    // six slots that SaveGame searches, and it may be negative.
    const Case cases[] = {
        {"save3.sav", 3},
        {"save.sav", 0},
        {"sav", 0},
        {"s", 0},
        {"save7.sav", 7},
        {"save99.sav", 99},
        {"save-2.sav", -2},
        {"save2147483647.sav", INT32_MAX},
        {"save99999999999.sav", INT32_MAX}, // past 32 bits: held at the limit
        {"save-99999999999.sav", INT32_MIN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteSave(c.name, SaveBytes().Head("Ann").EmptyRecords());
        // No row expects 5, so a load that left the slot alone would fail.
        data.saveSlot = 5;
        Run(std::string("LoadGame('") + c.name + "')");
        EXPECT_EQ(data.saveSlot, c.slot);
    }
    // The slot read is the one the next save writes.
    WriteSave("save7.sav", SaveBytes().Head("Ann", 2001).EmptyRecords());
    // Saving stamps the present time, so a year other than 2001 shows that slot 7 itself was
    // rewritten.
    Run("LoadGame('save7.sav') SaveGame()");
    EXPECT_NE(CPSaveFile::ReadHeader("save7.sav")->time.year, 2001);

    // This is a readable save, so it can only be its place outside the save folder that gets it
    // refused.
    folder.Write("outside.sav", ReadSave("save3.sav"));
    data.saveSlot = 5;
    // The four backslashes shrink twice: C++ leaves two in the chunk and Lua reads those as one.
    for (const char* name :
         {"../outside.sav", "..\\\\outside.sav", "/etc/passwd", "x/save1.sav", ""})
    {
        SCOPED_TRACE(name);
        Run(std::string("LoadGame('") + name + "') DeleteSave('" + name + "')");
    }
    EXPECT_EQ(data.saveSlot, 5);
    EXPECT_FALSE(folder.Read("outside.sav").empty());
    EXPECT_NE(Fails("LoadGame({})").find("bad argument"), std::string::npos);
}

TEST_F(SaveFunctions, ALoadedRecordWithoutSamplesHasNoGhost)
{
    // The name matches the file's, so the ghost has to be cleared by the loaded record and not by
    // a change of profile.
    data.profileName = "Ann";
    data.levelRecords[0].ghostModel = "Hornet";
    data.levelRecords[0].ghostSamples = {Sample(1.0f)};
    WriteSave("save1.sav", SaveBytes().Head("Ann").EmptyRecords());
    Run("LoadGame('save1.sav')");
    EXPECT_TRUE(data.levelRecords[0].ghostModel.empty());
    EXPECT_TRUE(data.levelRecords[0].ghostSamples.empty());
}

TEST_F(SaveFunctions, SavesAreListedDeletedAndFailuresLogged)
{
    WriteSave("save1.sav", SaveBytes().Head("Ann").EmptyRecords());
    WriteSave("save4.sav", SaveBytes().Head("Bea").EmptyRecords());
    // Lua counts from 1, so slot 4 is saves[5]. The joined text shows six entries, with empty ones
    // for slots 0, 2, 3 and 5.
    Run(R"(
        local count, saves = GetSaves()
        expect(count, 6, 'count')
        expect(table.concat(saves, ','), ',Ann,,,Bea,', 'names')
        DeleteSave('save4.sav')
        count, saves = GetSaves()
        expect(saves[5], '', 'deleted slot')
    )");
    // Deleting empties the file and leaves it in place; SaveGame takes an empty file for a free
    // slot.
    EXPECT_TRUE(std::filesystem::exists(folder.Path("Data/Saves/save4.sav")));
    EXPECT_TRUE(ReadSave("save4.sav").empty());
    EXPECT_TRUE(reports.empty());

    // Deleting a save that is not there changes nothing on disk.
    Run(R"(
        for _, name in ipairs({'save3.sav', 'Data', '~', '%s%s%s%n%n', '.'}) do
            DeleteSave(name)
        end
    )");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path("Data/Saves")))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"save1.sav", "save4.sav"}));

    // A save that is there but cannot be read is listed empty and said so, and stays.
    WriteUnreadableSave("save2.sav");
    reports.clear();
    Run("local count, saves = GetSaves() expect(saves[3], '', 'unreadable') LoadGame('save2.sav')");
    // One report from GetSaves and one from LoadGame.
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(SizeOfSave("save2.sav"), kUnreadableSize);

    // A file in the folder's place: nothing can be written there, and there is no save to
    // delete.
    std::filesystem::remove_all(folder.Path("Data/Saves"));
    folder.Write("Data/Saves", "not a folder");
    reports.clear();
    Run("SaveGame() NewPlayer('Dee') DeleteSave('save1.sav')");
    // SaveGame and NewPlayer report one failure each, and DeleteSave adds none.
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(folder.Read("Data/Saves"), "not a folder");
}

// Success or failure, none of them answers anything: failures go to the error log.
TEST_F(SaveFunctions, SaveFunctionsAnswerNothing)
{
    WriteSave("save1.sav", SaveBytes().Head("Ann").EmptyRecords());
    const char* calls[] = {"NewPlayer('Bob')",        "SaveGame()",
                           "LoadGame('save1.sav')",   "LoadGame('save5.sav')",
                           "LoadGame('../x.sav')",    "DeleteSave('save1.sav')",
                           "DeleteSave('save5.sav')", "SaveScore()"};
    for (const char* call : calls)
    {
        SCOPED_TRACE(call);
        // select('#') counts nils too, so zero means that no value at all came back.
        Run(std::string("expect(select('#', ") + call + "), 0, 'results')");
    }
    // Loading or deleting the absent save5.sav is not reported; "../x.sav" is.
    EXPECT_EQ(reports.size(), 1u) << "the refused name";
}

// Slot 0 is always the new player's; a save of another profile there is replaced, and the log
// says whose. A file there that cannot be read is kept.
TEST_F(SaveFunctions, NewPlayerWritesTheFirstSlot)
{
    data.profileName = "Ann";
    data.saveSlot = 3;
    // The argument becomes the player name, while the profile written is the one in data. The
    // second call finds Ann's own save in slot 0.
    Run("NewPlayer('Bob') NewPlayer('Bob')");
    EXPECT_EQ(data.saveSlot, 3) << "the slot in use stays";
    EXPECT_EQ(CPSaveFile::ReadHeader("save0.sav")->playerName, "Bob");
    EXPECT_TRUE(reports.empty()) << "its own save replaced silently";

    data.profileName = "Cy";
    Run("NewPlayer('Cyd')");
    EXPECT_EQ(CPSaveFile::ReadHeader("save0.sav")->profileName, "Cy");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("\"Ann\""), std::string::npos);

    WriteUnreadableSave("save0.sav");
    Run("NewPlayer('Dee')");
    EXPECT_EQ(SizeOfSave("save0.sav"), kUnreadableSize);
    // The report about Ann's save is still in the list, so the kept file accounts for the second.
    EXPECT_EQ(reports.size(), 2u);
}

// When every slot holds a file that cannot be read, nothing is written.
TEST_F(SaveFunctions, SaveGameWritesNothingWhenNoSlotCanBeRead)
{
    for (int slot = 0; slot < 6; ++slot)
        WriteUnreadableSave(CPSaveFile::SlotFileName(slot));
    Run("SaveGame()");
    EXPECT_EQ(data.saveSlot, -1);
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(SizeOfSave(CPSaveFile::SlotFileName(slot)), kUnreadableSize);
    EXPECT_EQ(reports.size(), 7u) << "each slot, then the unsaved progress";
}

// The eighth word is the milliseconds of the local time it was saved at.
TEST_F(SaveFunctions, ASaveTimeCarriesItsMilliseconds)
{
    using Clock = std::chrono::system_clock;
    // Time zones are whole seconds apart, so the milliseconds of this clock are also those of the
    // local time.
    const auto millisecondOf = [](Clock::time_point at)
    { return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() % 1000; };
    // Early in a second, so the save lands in the same one, well away from 0.
    while (millisecondOf(Clock::now()) < 100 || millisecondOf(Clock::now()) > 500)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto before = millisecondOf(Clock::now());
    Run("SaveGame()");
    const auto after = millisecondOf(Clock::now());
    const CPSaveTime saved = CPSaveFile::ReadHeader("save0.sav")->time;
    // Past the turn of a second the milliseconds start again, say from 480 to 20, and no saved
    // value could lie between the two.
    if (after < before)
        GTEST_SKIP() << "the save took a second's turn";
    EXPECT_GE(saved.milliseconds, before);
    EXPECT_LE(saved.milliseconds, after);
}

TEST_F(SaveFunctions, ScoreTablesListAndTakeTheBestLap)
{
    data.profileName = "Ann";
    Run("local records = GetRecords(2) expect(next(records), nil, 'no table')");
    // Tracks count from 1, so track 2 is scoreTables[1].
    data.scoreTables.resize(2);
    // Minutes, seconds and hundredths follow the name. The parts are padded to two digits, 1, 5, 7
    // giving 01:05:07, but 123 minutes are not cut. An entry without a name gives an empty time,
    // not zeros.
    data.scoreTables[1] = {{"Zed", 1, 5, 7}, {"", 0, 0, 0}, {"Max", 123, 4, 99}};
    Run(R"(
        local records = GetRecords(2)
        expect(#records, 3, 'count')
        expect(records[1][1], 'Zed', 'name') expect(records[1][2], '01:05:07', 'time')
        expect(records[2][1], '', 'empty name') expect(records[2][2], '', 'empty time')
        expect(records[3][2], '123:04:99', 'long time')
        expect(next(GetRecords(11)), nil, 'no such track')
    )");

    data.raceLaps = 3;
    // With three laps in the race the 10.0 is ignored, and the best is 65.25 seconds: 1 minute, 5
    // seconds, 25 hundredths.
    data.playerRace.lapTimes = {75.5f, 65.25f, 65.25f, 10.0f}; // the fourth lap was not driven
    // Six entries leave room for one more, so the lap is taken and put at the end even though the
    // "Old" entries, at one minute, are faster.
    data.scoreTables[1].resize(6, {"Old", 1, 0, 0});
    Run("expect(CheckPlayerRecords(2), true, 'six records')");
    ASSERT_EQ(data.scoreTables[1].size(), 7u);
    EXPECT_EQ(data.scoreTables[1][6].name, "Ann");
    EXPECT_EQ(data.scoreTables[1][6].minutes, 1);
    EXPECT_EQ(data.scoreTables[1][6].seconds, 5);
    EXPECT_EQ(data.scoreTables[1][6].hundredths, 25);

    data.scoreTables[1].assign(7, {"Fast", 0, 30, 0});
    Run("expect(CheckPlayerRecords(2), false, 'slower than all seven')");
    // Track 1 has an empty table with room to spare, so the answer is false for want of a lap.
    data.playerRace.lapTimes.clear();
    Run("expect(CheckPlayerRecords(1), false, 'no laps')");
}

TEST_F(SaveFunctions, SmallFunctionsAnswerAsTheyShould)
{
    data.score = 1200;
    cfg::screenWidth = 1024;
    CPScriptProcess process("menu", {});
    SetGlobal("process", &process);
    CPPlayer car;
    car.participantName = "uaz";
    SetGlobal("car", &car);
    // AddScore hands back its last argument. GetPlayerName gives a car's participantName, and an
    // empty name for another object or a number. StopScript passes over nil, and for a process
    // raises a request that can be read afterwards.
    Run(R"(
        expect(GetScore(), 1200, 'score')
        expect(AddScore(5, 'last'), 'last', 'add score')
        expect(IsInTable(3), false, 'in table')
        local line, value = GetScoreLine(1)
        expect(line, '', 'line') expect(value, 0, 'value')
        expect(SetScoreLine('a', 1, 2), nil, 'set line')
        expect(SaveLog('x'), nil, 'save log')
        expect(GetCurrentResolution(), 1024, 'width')
        expect(GetPlayerName(car), 'uaz', 'a car')
        expect(GetPlayerName(process), '', 'not a car')
        expect(GetPlayerName(7), '', 'not an object')
        StopScript(nil)
        StopScript(process)
    )");
    EXPECT_TRUE(process.IsStopRequested());
}

// Documents, however their mode bits read, and web addresses go to the desktop's opener; no
// other scheme and nothing a script names is started as a program. A link starting with "www."
// that names no file of the game folder is a web address.
TEST_F(SaveFunctions, FilesAndAddressesOpenInsideTheGameFolderOnly)
{
    folder.Write("Data/Manual.txt", "read me");
    folder.Write("Www.Example.org", "a file named like an address");
    // If this were run as a program it would leave a file named "ran" in the working directory,
    // which is looked for at the end.
    folder.Write("Data/Run.txt", "#!/bin/sh\necho ran > ran\n");
    std::filesystem::permissions(folder.Path("Data/Run.txt"), std::filesystem::perms(0755));
    std::vector<std::vector<std::string>> started;
    // Takes the place of really starting anything: it records the arguments and reports success.
    // It refers to the local list, so it is removed again before the test ends.
    plat::SetProgramStarter(
        [&](const std::vector<std::string>& argv)
        {
            started.push_back(argv);
            return true;
        });
    testing::internal::CaptureStderr();
    Run(R"(
        expect(IsFileExists('data\\manual.TXT'), true, 'present')
        expect(IsFileExists('Data'), false, 'a folder')
        expect(IsFileExists('absent.txt'), false, 'absent')
        expect(IsFileExists('../' .. 'x'), false, 'outside')
        GoURL('absent.txt')
        GoURL('http://example.org')
        GoURL('data\\manual.txt')
        GoURL('data\\run.txt')
        GoURLlink('data\\run.txt')
        GoURLlink('http://example.org/a b;ls')
        GoURLlink('file:///etc/passwd')
        GoURLlink('javascript://alert(1)')
        GoURLlink('-x://y')
        GoURLlink('http://example.org/\n--help')
        GoURLlink('http://example.org/\194\155[2J')
        GoURLlink('http://example.org/\155[2J')
        GoURLlink('http://example.org/\194\133')
        GoURLlink('absent.txt')
        GoURLlink('www.example.com')
        GoURLlink('WWW.Example.com:8080/a?b')
        GoURLlink('www.example.org')
        GoURLlink('www.example.com/\27[2J')
        GoURLlink('wwwexample.com')
        GoURL('www.example.com')
        GoURL('www.example.org')
    )");
    const std::string errors = testing::internal::GetCapturedStderr();
    plat::SetProgramStarter({});
    using Argv = std::vector<std::string>;
    EXPECT_EQ(started, (std::vector<Argv>{{"xdg-open", "./Data/Manual.txt"},
                                          {"xdg-open", "./Data/Run.txt"},
                                          {"xdg-open", "./Data/Run.txt"},
                                          {"xdg-open", "http://example.org/a b;ls"},
                                          {"xdg-open", "http://www.example.com"},
                                          {"xdg-open", "http://WWW.Example.com:8080/a?b"},
                                          {"xdg-open", "./Www.Example.org"},
                                          {"xdg-open", "./Www.Example.org"}}));
    EXPECT_NE(errors.find("\"absent.txt\""), std::string::npos) << errors;
    EXPECT_NE(errors.find("\"wwwexample.com\""), std::string::npos) << errors;
    // An address that was opened must not also be logged as a failure.
    for (const std::string& report : reports)
        EXPECT_EQ(report.find("Example.com:8080"), std::string::npos) << report;
    EXPECT_FALSE(std::filesystem::exists(folder.Path("ran")));
    EXPECT_NE(Fails("GoURLlink({})").find("bad argument"), std::string::npos);
}
