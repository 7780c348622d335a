/*
 * Loads the text data files into the game data object and keeps race, score and profile state
 * there. File lines are split into fields, and a missing field reads as empty text. The player
 * file fills loadedSetup, which is then copied to currentSetup, the one SlotWeaponName reads.
 * ReadMissionFile looks up source positions in the current level, so that level's named places
 * must be known before the call.
 */
#include "game/PGameData.h"

#include "core/PDator.h"
#include "core/PErrorLog.h"
#include "core/PFileReader.h"
#include "core/PFileWriter.h"
#include "core/PLexer.h"
#include "core/PResult.h"
#include "core/PSettings.h"
#include "core/PStringUtil.h"
#include "core/PTokenizer.h"
#include "game/PLevel.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace
{

CPGameData* instance = nullptr;

// The meaningful lines of a text data file; false when it cannot be read.
bool ReadLines(const std::string& fileName, std::vector<std::string>& lines)
{
    CPFileReader reader(fileName, false);
    // Emptied before the load, so a failed read cannot leave the caller with old lines.
    lines.clear();
    if (Failed(reader.Load()))
        return false;
    CPLexer lexer(reader.GetData(), reader.GetLength());
    std::string line;
    while (lexer.ReadLine(line))
        lines.push_back(line);
    return true;
}

std::vector<std::string> Split(const std::string& text, const char* delimiter)
{
    CPTokenizer tokenizer(text, delimiter, false);
    std::vector<std::string> fields;
    std::string field;
    while (tokenizer.NextToken(field))
        fields.push_back(field);
    return fields;
}

// A short line answers empty fields rather than reading past its end.
const std::string& FieldAt(const std::vector<std::string>& fields, size_t index)
{
    // Static, because the caller gets a reference that must outlive this call.
    static const std::string none;
    return index < fields.size() ? fields[index] : none;
}

// "a,2;b,3" gives a: 0..2 and b: 2..5.
std::vector<CPWeightedName> ReadWeightedNames(const std::string& field)
{
    std::vector<CPWeightedName> names;
    int32_t sum = 0;
    for (const std::string& entry : Split(field, ";"))
    {
        if (entry.empty())
            continue;
        const std::vector<std::string> parts = Split(entry, ",");
        // A negative count gets no share; a huge one fills what is left of the range.
        const int64_t count = std::max(ParseInt(FieldAt(parts, 1)), 0);
        // The addition runs in 64 bits before the cap: a sum of 2147483000 plus a count of 1000
        // ends at 2147483647 instead of overflowing.
        const auto end = static_cast<int32_t>(
            std::min<int64_t>(sum + count, std::numeric_limits<int32_t>::max()));
        // An entry with count 0 is still listed, with start equal to end, so no draw can fall in
        // it.
        names.push_back({FieldAt(parts, 0), sum, end});
        sum = end;
    }
    return names;
}

CPMissionStage ReadStage(const std::string& line)
{
    // Spaces part the fields, so a weighted list must contain none: in "1.5 2 3 4 a,2;b,3 6 c,1"
    // field 4 is "a,2;b,3" and field 6 is "c,1".
    const std::vector<std::string> f = Split(line, " ");
    CPMissionStage stage;
    stage.value = ParseFloat(FieldAt(f, 0));
    stage.first = ParseInt(FieldAt(f, 1));
    stage.second = ParseInt(FieldAt(f, 2));
    stage.third = ParseInt(FieldAt(f, 3));
    stage.enemyTypes = ReadWeightedNames(FieldAt(f, 4));
    stage.fourth = ParseInt(FieldAt(f, 5));
    stage.secondTypes = ReadWeightedNames(FieldAt(f, 6));
    return stage;
}

std::string NameOrNone(const std::string& line)
{
    return line == "none" ? std::string() : line;
}

bool ScoreBefore(const CPScoreRecord& a, const CPScoreRecord& b)
{
    // Seconds count only when minutes are equal, and hundredths only when both are, so 1:59:99
    // comes before 2:00:00. Names play no part, and equal times are before neither.
    return std::tie(a.minutes, a.seconds, a.hundredths) <
           std::tie(b.minutes, b.seconds, b.hundredths);
}

} // namespace

CPGameData* GetGameData()
{
    return instance;
}

void SetGameData(CPGameData* data)
{
    instance = data;
}

CPGameData::CPGameData()
{
    carRaceTable.reserve(20);
}

void CPGameData::ReadMissionFile(const std::string& missionName)
{
    // Cleared ahead of the checks, so a refused name also leaves no stages.
    missionStages.clear();
    // Mission names come from scripts: they may name a file below the levels folder only.
    if (!IsGameFileName(missionName))
        return;
    CPFileReader reader("Data\\Levels\\" + missionName, false);
    if (Failed(reader.Load()))
        return;

    CPLexer lexer(reader.GetData(), reader.GetLength());
    std::string line;
    bool inSources = false;
    // The sources stand at the current level's named places; without a level, or for a
    // name it does not define, at the origin.
    const CPLevel* level = GetCurrentLevel();
    enemySourceTypes.clear();
    while (lexer.ReadLine(line))
    {
        if (!inSources)
        {
            // The switch is one-way: after this exact line, each further line is read as a source.
            if (line == "sources")
                inSources = true;
            else
                missionStages.push_back(ReadStage(line));
            continue;
        }
        // Field 0 names the place, field 1 the list the source is filed under, field 2 the side,
        // field 3 the value and field 4 the weighted enemy types.
        const std::vector<std::string> f = Split(line, " ");
        CPEnemySource source;
        if (level)
        {
            const auto found = level->enemySources.find(FieldAt(f, 0));
            if (found != level->enemySources.end())
                source.position = found->second;
        }
        // Any text but "0" gives true, and so does a missing field.
        source.side = FieldAt(f, 2) != "0";
        source.value = ParseFloat(FieldAt(f, 3));
        source.enemyTypes = ReadWeightedNames(FieldAt(f, 4));
        // Sources sharing field 1 gather in one list, in file order.
        enemySourceTypes[FieldAt(f, 1)].push_back(std::move(source));
    }
}

float CPGameData::AutoSettingCost(const CPCarSetup& setup) const
{
    // Widening the first price makes the whole left-to-right sum run in 64 bits.
    int64_t sum = int64_t{weaponCatalogue.PriceOf(setup.weapon1)} +
                  weaponCatalogue.PriceOf(setup.weapon2) + weaponCatalogue.PriceOf(setup.weapon3) +
                  equipmentCatalogue.PriceOf(setup.equipment1) +
                  equipmentCatalogue.PriceOf(setup.equipment2) +
                  armourCatalogue.PriceOf(setup.armour) + bumperCatalogue.PriceOf(setup.bumper) +
                  engineCatalogue.PriceOf(setup.engine) + mineCatalogue.PriceOf(setup.mine);
    // Charged per piece and widened before multiplying: 3 pieces at 1000000000 give 3000000000,
    // beyond 32 bits.
    sum += int64_t{superWeaponCatalogue.PriceOf(setup.superWeapon)} * setup.superWeaponCount;
    return static_cast<float>(sum);
}

void CPGameData::LoadPlayerFile()
{
    std::vector<std::string> lines;
    // The result can be ignored: after a failed read there are no lines, so each part name becomes
    // empty and replaces the earlier one.
    ReadLines(kPlayerFile, lines);
    auto line = [&lines](size_t index) { return NameOrNone(FieldAt(lines, index)); };
    CPCarSetup setup;
    setup.weapon1 = line(0);
    setup.weapon2 = line(1);
    setup.weapon3 = line(2);
    setup.mine = line(3);
    setup.armour = line(4);
    setup.bumper = line(5);
    setup.engine = line(6);
    setup.superWeapon = line(7);
    setup.superWeaponCount = ParseInt(FieldAt(lines, 8));
    setup.equipment1 = line(9);
    setup.equipment2 = line(10);
    loadedSetup.Assign(setup);
    CommitLoadedParts();
}

void CPGameData::LoadCoefficients()
{
    // When both conditions hold, the file is not consulted and all four factors are neutral.
    if (cfg::camSpeed != 0 && difficult)
    {
        difficultyCoefficients.fill(1.0f);
        return;
    }
    std::vector<std::string> lines;
    // An unreadable file leaves the factors as they were, unlike a short one.
    if (!ReadLines(kCoefficientsFile, lines))
        return;
    // The file's order; a line the file lacks gives the neutral factor 1.
    constexpr size_t kSlotOfLine[4] = {0, 2, 1, 3};
    for (size_t i = 0; i < 4; ++i)
        difficultyCoefficients[kSlotOfLine[i]] = i < lines.size() ? ParseFloat(lines[i]) : 1.0f;
}

bool CPGameData::SaveScores() const
{
    CPFileWriter writer(kScoresFile, true);
    for (size_t t = 0; t < scoreTables.size(); ++t)
        for (const CPScoreRecord& record : scoreTables[t])
        {
            // Each record carries its table's index, counted from 0 here but from 1 in
            // InsertRecord. An empty table writes nothing.
            writer.WriteInt(static_cast<int32_t>(t));
            writer.WriteString(record.name);
            writer.WriteInt(record.minutes);
            writer.WriteInt(record.seconds);
            writer.WriteInt(record.hundredths);
        }
    if (Succeeded(writer.Save()))
        return true;
    GetErrorLog()->Write(0, std::string("Could not save the scores to ") + kScoresFile);
    return false;
}

bool CPGameData::InsertRecord(int32_t tableNumber, const CPScoreRecord& record)
{
    if (tableNumber < 1 || tableNumber > kScoreTableLimit)
        return false;
    // Growing may move the tables, so the reference below is taken afterwards. A first record for
    // table 3 also creates tables 1 and 2, empty.
    if (scoreTables.size() < static_cast<size_t>(tableNumber))
        scoreTables.resize(static_cast<size_t>(tableNumber));
    CPScoreTable& table = scoreTables[static_cast<size_t>(tableNumber - 1)];
    // A table with room takes any time and appends it unsorted, which is why a full one is sorted
    // before the search.
    if (table.size() < kScoreTableSize)
    {
        table.push_back(record);
        return true;
    }
    std::stable_sort(table.begin(), table.end(), ScoreBefore);
    // Finds the first strictly slower entry, so a new time goes behind its equals and a tie with
    // the slowest is refused.
    const auto later =
        std::find_if(table.begin(), table.end(),
                     [&record](const CPScoreRecord& e) { return ScoreBefore(record, e); });
    if (later == table.end())
        return false;
    // The table briefly holds eight, then loses its slowest: with 1:10:00 to 1:16:00 a minute's
    // second apart, a new 1:12:00 lands fourth and 1:16:00 drops out.
    table.insert(later, record);
    table.resize(kScoreTableSize);
    return true;
}

const std::string& CPGameData::SlotWeaponName(int32_t slot) const
{
    static const std::string none;
    // The answers refer into currentSetup itself, so a later commit changes the text behind them.
    switch (slot)
    {
    case 0:
        return currentSetup.weapon1;
    case 1:
        return currentSetup.weapon2;
    case 2:
        return currentSetup.weapon3;
    default:
        return none;
    }
}

void CPGameData::Clear()
{
    // Twenty zero times stand ready, so SetLapTime overwrites entries for laps 1 to 20 and appends
    // beyond.
    playerRace = CPCarRaceRecord{1, std::vector<float>(20, 0.0f), -1};
    opponentPositions.clear();
    carRaceTable = {};
    carRaceTable.reserve(20);
    for (CPBonusEntry& bonus : bonusList)
        bonus.object = nullptr;
    bonusList.clear();
}

void CPGameData::ForgetBonuses(const std::unordered_set<const IPObject*>& doomed)
{
    // Matches by address; an entry whose reference is not valid stays in the list.
    std::erase_if(bonusList, [&doomed](const CPBonusEntry& entry)
                  { return entry.object.IsValid() && doomed.count(entry.object.Get()); });
}

void CPGameData::ResetProgress()
{
    saveSlot = -1;
    currentMission = 1;
    points = 0;
    for (CPLevelRecord& record : levelRecords)
    {
        record.bestTime = 0.0f;
        record.state = 4;
        record.ghostModel.clear();
        // The ghost belongs to the profile that drove it.
        record.ghostSamples.clear();
    }
}

void CPGameData::RestartNamedTimers()
{
    // The slot index is untouched, so the countdown goes on in the same slot.
    for (auto& [name, timer] : namedTimers)
        timer.slots.fill(roundTime);
}

void CPGameData::CountDownNamedTimers(float step)
{
    // There is no floor at zero: 0.5 less a step of 0.75 leaves -0.25.
    for (auto& [name, timer] : namedTimers)
        if (timer.slot >= 0 && timer.slot < CPNamedTimer::kSlotCount)
            timer.slots[static_cast<size_t>(timer.slot)] -= step;
}

void CPGameData::SetLapTime(float time)
{
    // Laps count from 1 and entries from 0: lap 3 writes entry 2. With 20 entries, lap 21 or 25
    // alike appends entry 20.
    const int32_t lap = playerRace.lap;
    // A lap number below 1 names no entry: the time is kept at the end.
    if (lap >= 1 && playerRace.lapTimes.size() >= static_cast<size_t>(lap))
        playerRace.lapTimes[static_cast<size_t>(lap - 1)] = time;
    else
        playerRace.lapTimes.push_back(time);
}
