#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define BRELOCK_TEST_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRELOCK_TEST_SANITIZER_HEAP 1
#endif
#endif

#if defined(BRELOCK_TEST_SANITIZER_HEAP)
// From the sanitizer's runtime, which every sanitized program links.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

// Bytes the program's live heap blocks hold, as its allocator counts them. The C library's
// count also takes in the few freed blocks each thread keeps back for reuse, so two states
// with the same live data may differ by some kilobytes; a sanitizer's allocator has its own
// count, which the C library's does not see.
inline size_t LiveHeapBytes()
{
#if defined(BRELOCK_TEST_SANITIZER_HEAP)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}
