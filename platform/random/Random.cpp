/*
 * Each call advances one shared 32-bit state and returns its bits 16 to 30.
 */
#include "platform/random/Random.h"

namespace plat
{
namespace
{
uint32_t state = 1;
}

int32_t Random()
{
    state = state * 214013u + 2531011u;
    return static_cast<int32_t>((state >> 16) & 0x7fff);
}

void SeedRandom(uint32_t seed)
{
    state = seed;
}
} // namespace plat
