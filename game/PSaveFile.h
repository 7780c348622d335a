#pragma once

#include "game/PGameRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CPFileReader;
class CPFileWriter;
class CPGameData;

// The local time a save was written, as eight 16-bit words.
struct CPSaveTime
{
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t dayOfWeek = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
};

// One save slot's content: the profile's progress with its best times and ghosts. The file
// is little-endian without header: two strings, the time, races passed, points, then per
// level the best time, the record's state, the ghost sample count and, when there are
// samples, the ghost's car model and the samples byte for byte.
struct CPSaveFile
{
    static constexpr int32_t kSlotCount = 6;
    static constexpr const char* kFolder = "DATA\\Saves\\";

    std::string profileName;
    std::string playerName;
    CPSaveTime time;
    int32_t racesPassed = 0;
    int32_t points = 0;
    std::array<CPLevelRecord, 10> records;

    // "save%i.sav" of the slot.
    static std::string SlotFileName(int32_t slot);
    // The decimal number after "save" in a file name: 0 when there is none.
    static int32_t SlotOfFileName(std::string_view name);
    // Names from scripts stay inside the save folder: no folder separator, no "..".
    static bool IsPlainFileName(std::string_view name);

    static CPSaveFile Capture(const CPGameData& data);
    void WriteTo(CPFileWriter& writer) const;
    // Nothing when the bytes end early or a count claims more than they hold.
    static std::optional<CPSaveFile> ReadFrom(CPFileReader& reader);

    // Writes the file of that name in the save folder (made when missing) through a temporary
    // file; false when it could not be written, the old file then being whole.
    bool Write(const std::string& fileName) const;
    // An empty file frees its slot.
    static bool WriteEmpty(const std::string& fileName);
    // Whether the slot of that file is free: nothing stands there, or an empty file.
    static bool IsFree(const std::string& fileName);
    // Whether the save folder holds a file of that name, empty or not.
    static bool Exists(const std::string& fileName);
    // Nothing when the file is missing, empty or damaged.
    static std::optional<CPSaveFile> Read(const std::string& fileName);
    // The two names and the time only; nothing for a free slot (a missing or empty file) and
    // for a file that cannot be read. A damaged file gives what could be read, the rest left
    // empty.
    static std::optional<CPSaveFile> ReadHeader(const std::string& fileName);
    // Earlier by year, month, day, hour, minute and second.
    static bool IsEarlier(const CPSaveTime& a, const CPSaveTime& b);
    static CPSaveTime Now();
};
