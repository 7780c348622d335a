#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

namespace plat
{
// Milliseconds since the program started, on a monotonic clock.
uint32_t GetMilliseconds();
void Sleep(uint32_t milliseconds);
std::tm LocalTime();

// Tests replace the clock and the sleep; an empty function restores the real one.
void SetMillisecondSource(std::function<uint32_t()> source);
void SetSleeper(std::function<void(uint32_t)> sleeper);
} // namespace plat
