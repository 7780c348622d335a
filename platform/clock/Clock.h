#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

namespace plat
{
// Milliseconds since the program started, on a monotonic clock.
uint32_t GetMilliseconds();
void Sleep(uint32_t milliseconds);
// The local date and time, with the milliseconds of the same second.
struct LocalDateTime
{
    std::tm date{};
    int32_t milliseconds = 0;
};
LocalDateTime LocalTime();

// Tests replace the clock and the sleep; an empty function restores the real one.
void SetMillisecondSource(std::function<uint32_t()> source);
void SetSleeper(std::function<void(uint32_t)> sleeper);
} // namespace plat
