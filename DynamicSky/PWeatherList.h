#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One weather of the weather file, fields in file order. The values the engine does not use
// are kept for the cloud drawing.
struct CPWeatherRecord
{
    float fadeTime = 0.0f;
    float baseDuration = 0.0f;
    float spread = 0.0f;
    std::string groupName;
    int32_t value5 = 0;
    int32_t value6 = 0;
    float value7 = 0.0f;
    float value8 = 0.0f;
    int32_t value9 = 0;
    float value10 = 0.0f;
    int32_t value11 = 0;
    int32_t value12 = 0;
    int32_t overcast = 0;
    float acceptance = 0.0f; // 0..1: the chance that the record is taken when drawn
    int32_t value15 = 0;
};

// The weathers a sky moves between, read from its weather file.
class CPWeatherList
{
  public:
    static constexpr int32_t kLinesPerRecord = 15;

    CPWeatherList() = default;
    virtual ~CPWeatherList() = default;

    // Appends the records of "Data\Clouds\" + name; an unreadable file adds none.
    void Load(const std::string& name);

    // Draws the record that follows `current`: a record other than it, taken with the chance
    // of its acceptance weight. When no other record could ever be taken (fewer than two
    // records, or no other weight of 0 or more) the weather stays: `current` comes back.
    int32_t ChooseNext(int32_t current) const;
    // Weather-clock time until the next change under this record: from base - x up to about
    // base + x in steps of 0.1, x being base x spread. With too small a spread to step (a
    // spread of 0) it is exactly base - x.
    static float NextChangeTime(const CPWeatherRecord& record);

    std::vector<CPWeatherRecord> records;
};
