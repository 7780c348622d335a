#include "platform/memory/Heap.h"

#include <cstdint>
#include <cstdlib>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace plat
{
namespace
{
constexpr uintptr_t kHugePage = uintptr_t(2) << 20;

// The whole huge pages inside the heap as it stands; only advice, so a refusal is harmless.
void AdviseHugePages(uintptr_t start, uintptr_t end)
{
    const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = end & ~(kHugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}
} // namespace

void ReserveHeap(size_t bytes)
{
    const int step = static_cast<int>(bytes);
    mallopt(M_TOP_PAD, step);
    mallopt(M_TRIM_THRESHOLD, 2 * step);
    mallopt(M_MMAP_THRESHOLD, step / 2);
    const auto start = reinterpret_cast<uintptr_t>(sbrk(0));
    // A block larger than any room left makes the heap take its first step; the step stays
    // when the block is freed, the trim threshold being above it.
    void* volatile grow = std::malloc(bytes / 4);
    std::free(grow);
    AdviseHugePages(start, reinterpret_cast<uintptr_t>(sbrk(0)));
}
} // namespace plat
