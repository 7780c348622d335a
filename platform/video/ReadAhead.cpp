#include "platform/video/ReadAhead.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace plat
{
namespace video_detail
{
namespace
{
// Memory is asked of the system in huge pages where it lends them: a search keeps megabytes at
// once, and filling that many small pages costs more than reading the bytes into them.
constexpr size_t kHugePage = size_t{2} << 20;

size_t PageSize()
{
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

size_t RoundUp(size_t bytes, size_t step)
{
    return (bytes + step - 1) / step * step;
}

size_t RoundDown(size_t bytes, size_t step)
{
    return bytes / step * step;
}

// Maps `bytes` (a multiple of kHugePage) at an address huge pages can back; null on failure.
uint8_t* MapAligned(size_t bytes)
{
    void* mapped = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    auto* start = static_cast<uint8_t*>(mapped);
    const auto address = reinterpret_cast<uintptr_t>(start);
    const size_t lead = RoundUp(address, kHugePage) - address;
    if (lead > 0)
        munmap(start, lead);
    munmap(start + lead + bytes, kHugePage - lead);
    madvise(start + lead, bytes, MADV_HUGEPAGE);
    return start + lead;
}
} // namespace

ReadAhead::ReadAhead(int64_t from, size_t capacity) : from(from)
{
    if (capacity == 0)
        return;
    const size_t reserved = RoundUp(capacity, kHugePage);
    memory = MapAligned(reserved);
    if (!memory)
        return;
    mappedTo = limit = reserved;
    Keep(capacity);
}

ReadAhead::ReadAhead(ReadAhead&& other) noexcept
{
    *this = std::move(other);
}

ReadAhead& ReadAhead::operator=(ReadAhead&& other) noexcept
{
    if (this != &other)
    {
        Unmap(mappedFrom, mappedTo);
        memory = std::exchange(other.memory, nullptr);
        mappedFrom = std::exchange(other.mappedFrom, 0);
        mappedTo = std::exchange(other.mappedTo, 0);
        releasedTo = std::exchange(other.releasedTo, 0);
        held = std::exchange(other.held, 0);
        limit = std::exchange(other.limit, 0);
        from = other.from;
    }
    return *this;
}

ReadAhead::~ReadAhead()
{
    Unmap(mappedFrom, mappedTo);
}

size_t ReadAhead::Serve(int64_t at, uint8_t* into, size_t size)
{
    if (at < from || at >= End())
        return 0;
    const size_t offset = static_cast<size_t>(at - from);
    const size_t served = std::min(size, held - offset);
    std::memcpy(into, memory + releasedTo + offset, served);
    const size_t passed = offset + served;
    releasedTo += passed;
    held -= passed;
    from += static_cast<int64_t>(passed);
    // Given back a huge page at a time, not at every block served.
    const size_t whole = std::min(RoundDown(releasedTo, kHugePage), mappedTo);
    if (whole > mappedFrom)
    {
        Unmap(mappedFrom, whole);
        mappedFrom = whole;
    }
    return served;
}

void ReadAhead::Keep(size_t most)
{
    held = std::min(held, most);
    limit = std::min(limit, releasedTo + most);
    const size_t end = std::max(mappedFrom, RoundUp(limit, PageSize()));
    if (end < mappedTo)
    {
        Unmap(end, mappedTo);
        mappedTo = end;
    }
}

void ReadAhead::Unmap(size_t begin, size_t end)
{
    if (memory && end > begin)
        munmap(memory + begin, end - begin);
}

} // namespace video_detail
} // namespace plat
