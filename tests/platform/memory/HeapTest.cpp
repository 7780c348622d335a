#include "platform/memory/Heap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>

namespace
{
// The block escapes, so the allocation cannot be left out.
void* volatile kept = nullptr;

// A sanitizer brings an allocator of its own, which the C library's tuning does not reach.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnAllocator = true;
#elif defined(__has_feature)
constexpr bool kOwnAllocator = __has_feature(address_sanitizer);
#else
constexpr bool kOwnAllocator = false;
#endif
} // namespace

// After the reservation the heap holds the step it grew by, and a large block is carved from
// it instead of being mapped on its own (and unmapped again when freed).
TEST(Heap, ReserveGrowsTheHeapAndKeepsLargeBlocksInIt)
{
    if (kOwnAllocator)
        GTEST_SKIP() << "the sanitizer's allocator stands in for the C library's";
    constexpr size_t kStep = size_t(16) << 20;
    plat::ReserveHeap(kStep);
    EXPECT_GE(mallinfo2().arena, kStep);

    const size_t mappedBefore = mallinfo2().hblkhd;
    kept = std::malloc(kStep / 4);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
    std::free(kept);
}
