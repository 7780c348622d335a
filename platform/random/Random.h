#pragma once

#include <cstdint>

namespace plat
{
constexpr int32_t randomMax = 32767;

// The system's one generator: the classic linear congruential sequence, values 0..32767.
int32_t Random();
void SeedRandom(uint32_t seed);
} // namespace plat
