/*
 * Splits a time into truncated parts: 75.5 gives 1 minute, 15 seconds and 50 hundredths.
 */
#include "script/PTimeSplit.h"

#include "script/PScriptArgs.h"

CPTimeSplit SplitTime(float time)
{
    const int32_t whole = script::ToInt32(time);
    CPTimeSplit split;
    // Negative times also get 0 minutes, so -75 stays as -75 seconds.
    split.minutes = whole < 60 ? 0 : whole / 60;
    split.seconds = whole - 60 * split.minutes;
    split.hundredths = script::ToInt32((static_cast<double>(time) - whole) * 100.0);
    return split;
}
