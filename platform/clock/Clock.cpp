/*
 * Provides elapsed milliseconds, sleeping and local time, the first two through replaceable
 * functions. LocalTime reads the system clock directly and ignores a replaced millisecond source.
 */
#include "platform/clock/Clock.h"

#include <chrono>
#include <thread>

namespace plat
{
namespace
{
const auto programStart = std::chrono::steady_clock::now();
std::function<uint32_t()> millisecondSource;
std::function<void(uint32_t)> sleeper;
} // namespace

uint32_t GetMilliseconds()
{
    if (millisecondSource)
        return millisecondSource();
    auto elapsed = std::chrono::steady_clock::now() - programStart;
    // The cast wraps to 0 after 2^32 ms, about 49.7 days, so intervals should be taken by unsigned
    // subtraction: from 4294967290 to 10 is 16 ms.
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void Sleep(uint32_t milliseconds)
{
    if (sleeper)
        sleeper(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

LocalDateTime LocalTime()
{
    // One reading for both, so the milliseconds belong to the second they are shown with.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    // 1234567 ms splits into 1234 whole seconds and 567 ms left over.
    const std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
    LocalDateTime local;
    // Fills the caller's own struct, where localtime would return shared storage.
    localtime_r(&seconds, &local.date);
    local.milliseconds = static_cast<int32_t>(milliseconds % 1000);
    return local;
}

void SetMillisecondSource(std::function<uint32_t()> source)
{
    millisecondSource = std::move(source);
}

void SetSleeper(std::function<void(uint32_t)> replacement)
{
    sleeper = std::move(replacement);
}
} // namespace plat
