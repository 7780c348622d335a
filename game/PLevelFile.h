#pragma once

#include "platform/gfx/math/Quaternion.h"
#include "platform/gfx/math/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

class CPFileReader;

// One object entry of a level file: its name says what it is (a marker, a checkpoint, a scene
// object); every entry carries all ten floats whatever its kind.
struct CPLevelEntry
{
    std::string name;
    plat::Vector3 position;
    plat::Quaternion rotation;
    plat::Vector3 scale{1.0f, 1.0f, 1.0f};
};

// The part of a level file in front of its track paths: a header of four floats, the light
// records (read past: the level's light is fixed), the object entries and the path count. The
// path records that follow are each read by a track path.
struct CPLevelFile
{
    static constexpr int32_t kHeaderBytes = 16;
    static constexpr int32_t kFirstLightBytes = 52;
    static constexpr int32_t kFurtherLightBytes = 28;
    // An entry with an empty name: the length and ten floats.
    static constexpr int32_t kMinEntryBytes = 4 + 40;
    // A path record with an empty name: the length, the closed flag and the segment count.
    static constexpr int32_t kMinPathBytes = 12;

    // Reads from the reader's start up to and with the path count. Every count is held
    // against the bytes that remain before anything is taken from it; a count below 0 holds
    // no records. False for a file that is cut short or whose counts claim more than it
    // holds, with nothing filled.
    bool Read(CPFileReader& reader);

    // The light records and the path records that follow, never below 0.
    int32_t lightCount = 0;
    std::vector<CPLevelEntry> entries;
    int32_t pathCount = 0;
};
