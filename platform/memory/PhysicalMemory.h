#pragma once

#include <cstdint>

namespace plat
{
// Bytes of memory the machine has; 0 when the system does not say.
uint64_t PhysicalMemoryBytes();
} // namespace plat
