#pragma once

#include <cstddef>

namespace plat
{
// Readies the heap for a program that loads levels: it grows in steps of `bytes` and keeps
// what it grew, large blocks come from it rather than from mappings of their own, and the
// first step is backed by huge pages where the system allows them. A first level load
// otherwise spends more time taking the heap's fresh pages one fault at a time, and a
// repeated one unmapping and mapping again, than reading its files. Call before anything
// large is allocated.
void ReserveHeap(size_t bytes);
} // namespace plat
