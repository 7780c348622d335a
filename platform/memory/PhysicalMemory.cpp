/*
 * Multiplies the page count by the page size in 64 bits, wherever long has only 32.
 */
#include "platform/memory/PhysicalMemory.h"

#include <unistd.h>

namespace plat
{
uint64_t PhysicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageBytes = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageBytes <= 0)
        return 0;
    return uint64_t(pages) * uint64_t(pageBytes);
}
} // namespace plat
