#pragma once

#include <cstdint>

// Result codes of the file, WAVE and device layers: 0 is success, negative is failure.
constexpr int32_t kResultOk = 0;
constexpr int32_t kResultFail = static_cast<int32_t>(0x80004005u);

inline bool Failed(int32_t result)
{
    return result < 0;
}

inline bool Succeeded(int32_t result)
{
    return result >= 0;
}
