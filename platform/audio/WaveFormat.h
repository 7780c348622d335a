#pragma once

#include <cstdint>
#include <vector>

namespace plat
{
constexpr uint16_t kWaveFormatPcm = 1;

// A wave format record; the extra bytes follow the 18-byte form in files.
struct WaveFormat
{
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    std::vector<uint8_t> extra;
};
} // namespace plat
