#include "platform/memory/Heap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>
#include <vector>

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

// After the reservation a large block is carved from the heap instead of being mapped on its
// own (and unmapped again when freed), and a heap that has to grow takes the whole step at once.
// Other tests may have run in this process before, so the heap is not assumed to be fresh.
TEST(Heap, ReserveGrowsTheHeapAndKeepsLargeBlocksInIt)
{
    if (kOwnAllocator)
        GTEST_SKIP() << "the sanitizer's allocator stands in for the C library's";
    constexpr size_t kStep = size_t(16) << 20;
    plat::ReserveHeap(kStep);

    const size_t mappedBefore = mallinfo2().hblkhd;
    kept = std::malloc(kStep / 4);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
    std::free(kept);

    const size_t arenaBefore = mallinfo2().arena;
    std::vector<void*> blocks;
    while (mallinfo2().arena == arenaBefore && blocks.size() < 64)
        blocks.push_back(std::malloc(kStep / 4));
    EXPECT_GE(mallinfo2().arena - arenaBefore, kStep);
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
    for (void* block : blocks)
        std::free(block);
}
