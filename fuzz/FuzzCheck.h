#pragma once

// A property the input broke: trapping makes the fuzzer keep the input as a crash.
inline void FuzzCheck(bool condition)
{
    if (!condition)
        __builtin_trap();
}
