#pragma once

#include "core/PObject.h"
#include "game/PGhostSample.h"
#include "platform/gfx/math/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

// An entry of a weighted list: the name owns the share [start, end) of the summed counts.
struct CPWeightedName
{
    std::string name;
    int32_t start = 0;
    int32_t end = 0;
};

// One stage of a mission, as its line in the mission file orders the fields.
struct CPMissionStage
{
    float value = 0.0f;
    int32_t first = 0;
    int32_t second = 0;
    int32_t third = 0;
    std::vector<CPWeightedName> enemyTypes;
    int32_t fourth = 0;
    std::vector<CPWeightedName> secondTypes;
};

// A place from which enemies of a mission come.
struct CPEnemySource
{
    plat::Vector3 position;
    bool side = false;
    float value = 0.0f;
    int32_t unused1 = 0; // the mission file has no fields for these two
    int32_t unused2 = 0;
    std::vector<CPWeightedName> enemyTypes;
};

// A lap time of a score table: minutes, seconds and hundredths; smaller is better.
struct CPScoreRecord
{
    std::string name;
    int32_t minutes = 0;
    int32_t seconds = 0;
    int32_t hundredths = 0;
};
using CPScoreTable = std::vector<CPScoreRecord>;

// Best time and ghost of one level of the time-attack mode.
struct CPLevelRecord
{
    float bestTime = 0.0f; // 0: none yet
    int32_t state = 0;     // 4 after a change of profile name
    std::string ghostModel;
    std::vector<CPGhostSample> ghostSamples;
};

// Lap record of one car in the race.
struct CPCarRaceRecord
{
    int32_t lap = 1;
    std::vector<float> lapTimes;
    int32_t progress = -1;
};

// A bonus object of the level and the value that goes with it.
struct CPBonusEntry
{
    CPRef object;
    int32_t value = 0;
};

// One row of a bonus source's drop table: a draw k from 0 to 99 with low <= k < high drops
// the object of that name.
struct CPBonusDrop
{
    std::string objectName;
    int32_t low = 0;
    int32_t high = 0;
};

// Where a destroyed object's bonus comes from: the chance, in percent, that anything drops,
// and which object a drop is.
struct CPBonusSource
{
    int32_t dropChance = 0;
    std::vector<CPBonusDrop> drops;
};
