#pragma once

#include "core/PConfig.h"
#include "game/PCarSetup.h"
#include "game/PCatalogue.h"
#include "game/PGameRecords.h"
#include "platform/gfx/math/Vector.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// A countdown that scripts name: five slots, of which the race counts the indexed one down.
struct CPNamedTimer
{
    static constexpr int32_t kSlotCount = 5;
    int32_t slot = 0;
    std::array<float, kSlotCount> slots{};
};

// The game's data and the player's profile between levels: shop catalogues and car
// setups, the current mission, difficulty coefficients, lap records, per-level best
// times and the score tables. The driver makes the one instance.
class CPGameData
{
  public:
    static constexpr int32_t kLevelRecordCount = 10;
    // Score tables are numbered from 1, one per level at most.
    static constexpr int32_t kScoreTableLimit = kLevelRecordCount;
    static constexpr size_t kScoreTableSize = 7;
    static constexpr const char* kScoresFile = "Data\\scores.dat";
    static constexpr const char* kPlayerFile = "DATA\\player.dat";
    static constexpr const char* kCoefficientsFile = "DATA\\coeff.dat";

    CPGameData();
    virtual ~CPGameData() = default;
    CPGameData(const CPGameData&) = delete;
    CPGameData& operator=(const CPGameData&) = delete;

    // Mission stages and, after the line "sources", the mission's enemy sources placed at
    // the current level's named positions. An unreadable file leaves no stages.
    void ReadMissionFile(const std::string& missionName);
    float AutoSettingCost(const CPCarSetup& setup) const;
    void LoadPlayerFile();
    void CommitLoadedParts() { currentSetup = loadedSetup; }
    // The weapon the committed setup carries in slot 0, 1 or 2; empty for none or another slot.
    const std::string& SlotWeaponName(int32_t slot) const;
    void LoadCoefficients();
    // Writes every score table; false (and a report in the error log) when the file
    // could not be replaced, which leaves the old one whole.
    bool SaveScores() const;
    // Offers a record to table n (from 1); false when it is not better than any of a
    // full table's seven, or when there is no table n.
    bool InsertRecord(int32_t tableNumber, const CPScoreRecord& record);
    void Clear();
    // Drops the bonus entries of objects about to be deleted, releasing their references.
    void ForgetBonuses(const std::unordered_set<const IPObject*>& doomed);
    // A new profile starts over: no save slot, the first mission, no points, no best times
    // and no ghosts.
    void ResetProgress();

    // The text under the key; a missing key is added with an empty text.
    const std::string& GetText(const std::string& key) { return texts[key]; }

    const std::string& GetCarModelName() const { return currentCarModel; }
    int32_t GetPlayerCarKind() const { return playerType; }
    void SetLapTime(float time);
    void SetCurrentLap(int32_t lap) { playerRace.lap = lap; }
    // Every slot of every named timer starts again from the round time.
    void RestartNamedTimers();
    // Counts each timer's indexed slot down by the step; an index outside the five slots
    // counts nothing down.
    void CountDownNamedTimers(float step);

    int32_t transportCount = 0;
    std::vector<CPBonusEntry> bonusList;
    std::vector<CPBonusSource> bonusSources;
    std::vector<CPScoreTable> scoreTables;
    CPCatalogue weaponCatalogue;
    CPCatalogue mineCatalogue;
    CPCatalogue superWeaponCatalogue;
    CPCatalogue bumperCatalogue;
    CPCatalogue equipmentCatalogue;
    CPCatalogue armourCatalogue;
    CPCatalogue engineCatalogue;
    // The setup the shop edits, and the one the race uses (committed from it).
    CPCarSetup loadedSetup;
    CPCarSetup currentSetup;
    // Three ready-made setups per mission, the first mission's first.
    std::vector<CPCarSetup> presetSetups;
    float money = 0.0f;
    std::vector<CPMissionStage> missionStages;
    std::unordered_map<std::string, std::vector<CPEnemySource>, CPKeyHash> enemySourceTypes;
    std::unordered_map<std::string, std::string, CPKeyHash> texts;
    // 0 unused by the race, 1 bonus, 2 damage, 3 level time.
    std::array<float, 4> difficultyCoefficients{1.0f, 1.0f, 1.0f, 1.0f};
    bool difficult = false;
    CPCarRaceRecord playerRace;
    std::string currentCarModel;
    std::string profileName;
    std::string playerName;
    int32_t saveSlot = -1; // -1: no slot chosen yet
    int32_t currentMission = 0;
    int32_t racesPassed = 0;
    int32_t points = 0;
    int32_t kills = 0;
    int32_t mana = 0;
    int32_t abilityLimit = 0;
    int32_t score = 0;
    std::map<std::string, plat::Vector2> opponentPositions;
    std::unordered_map<std::string, CPCarRaceRecord, CPKeyHash> carRaceTable;
    int32_t raceLaps = 0;
    int32_t playerType = 0;
    float raceTime = 0.0f;
    // The time scripts set for a round (SetRoundTime), and the copy kept beside it.
    float roundTime = 0.0f;
    float roundTimeCopy = 0.0f;
    std::map<std::string, CPNamedTimer> namedTimers;
    bool levelStarted = false;
    std::array<CPLevelRecord, kLevelRecordCount> levelRecords;
};

// The single game data, set by the driver; null until then.
CPGameData* GetGameData();
void SetGameData(CPGameData* data);
