#include "platform/memory/PhysicalMemory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

// The kernel's own count of the machine's memory, in kibibytes.
TEST(PhysicalMemory, AgreesWithTheKernelsMemoryTotal)
{
    std::ifstream info("/proc/meminfo");
    std::string key;
    uint64_t kib = 0;
    while (info >> key && key != "MemTotal:")
        info.ignore(256, '\n');
    ASSERT_TRUE(info >> kib) << "no MemTotal in /proc/meminfo";
    const uint64_t reported = plat::PhysicalMemoryBytes();
    // The two counts leave out slightly different reserved pages.
    EXPECT_NEAR(double(reported), double(kib) * 1024.0, double(kib) * 1024.0 * 0.05);
}
