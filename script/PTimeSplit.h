#pragma once

#include <cstdint>

// A time in seconds as scripts read it: whole minutes, the seconds left and hundredths.
struct CPTimeSplit
{
    int32_t minutes = 0;
    int32_t seconds = 0;
    int32_t hundredths = 0;
};

// Whole seconds, then minutes and the seconds left, then hundredths of what remains; every
// part truncated toward zero.
CPTimeSplit SplitTime(float time);
