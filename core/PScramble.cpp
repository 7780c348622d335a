#include "core/PScramble.h"

#include <array>

namespace
{
// A fixed table made at compile time from a small xorshift generator, so it sits in
// read-only data and never changes between builds: score files depend on it.
constexpr std::array<uint8_t, kScrambleTableSize> MakeTable()
{
    std::array<uint8_t, kScrambleTableSize> table{};
    uint32_t state = 0x2F6B9A31u;
    for (uint8_t& entry : table)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        entry = static_cast<uint8_t>(state >> 24);
    }
    return table;
}

constexpr std::array<uint8_t, kScrambleTableSize> kTable = MakeTable();
} // namespace

uint8_t ScrambleTableByte(size_t index)
{
    return kTable[index % kScrambleTableSize];
}

void ScrambleBuffer(uint8_t* data, size_t size)
{
    size_t t = 0;
    for (size_t i = 0; i < size; ++i)
    {
        data[i] = static_cast<uint8_t>(data[i] + kTable[t]);
        if (++t == kScrambleTableSize)
            t = 0;
    }
}

void UnscrambleBuffer(uint8_t* data, size_t size)
{
    size_t t = 0;
    for (size_t i = 0; i < size; ++i)
    {
        data[i] = static_cast<uint8_t>(data[i] - kTable[t]);
        if (++t == kScrambleTableSize)
            t = 0;
    }
}
