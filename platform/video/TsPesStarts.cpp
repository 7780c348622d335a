#include "platform/video/TsPesStarts.h"

#include <algorithm>

namespace plat
{
namespace video_detail
{
namespace
{
constexpr uint8_t kSync = 0x47;
// Plain MPEG-TS, and the same with a 4-byte time code before each packet (M2TS) or 16 bytes of
// error correction after it.
constexpr int kPacketSizes[] = {188, 192, 204};
constexpr int kPacketsToSync = 3;
// The starts each stream keeps: a reading hands a stream's packets out at most a few PES after
// they began; older ones are forgotten.
constexpr size_t kStartsKept = 64;
// Streams followed at most: a damaged file can name thousands.
constexpr size_t kPidsKept = 64;
} // namespace

void TsPesStarts::Seen(int64_t at, const uint8_t* data, size_t size)
{
    if (packetSize < 0 || size == 0)
        return;
    if (at != seenTo)
        synced = false;
    const int64_t end = at + static_cast<int64_t>(size);
    if (!synced)
        synced = Sync(at, data, size);
    while (synced && nextPacket + headerOffset + 3 <= end)
    {
        const int64_t header = nextPacket + headerOffset;
        const int flags = ByteAt(header + 1, at, data, size);
        const int low = ByteAt(header + 2, at, data, size);
        if (ByteAt(header, at, data, size) != kSync || flags < 0 || low < 0)
        {
            const int64_t from = std::max(header + 1, at);
            synced = Sync(from, data + (from - at), static_cast<size_t>(end - from));
            continue;
        }
        if (flags & 0x40)
            Note(((flags & 0x1f) << 8) | low, nextPacket);
        nextPacket += packetSize;
    }
    carried = std::min<size_t>(sizeof carry, size);
    carryAt = end - static_cast<int64_t>(carried);
    std::copy(data + size - carried, data + size, carry);
    seenTo = end;
}

// Finds packets of one size in a row; what was known of the starts before is dropped, since the
// bytes no longer follow on from them. A file whose first bytes show none is not MPEG-TS.
bool TsPesStarts::Sync(int64_t at, const uint8_t* data, size_t size)
{
    carried = 0;
    knownFrom = -1;
    pids.clear();
    for (size_t offset = 0; offset < size; ++offset)
    {
        if (data[offset] != kSync)
            continue;
        for (const int candidate : kPacketSizes)
        {
            const size_t header = candidate == 192 ? 4 : 0;
            if (offset < header || (packetSize > 0 && candidate != packetSize))
                continue;
            bool inRow = true;
            for (int nth = 1; nth < kPacketsToSync && inRow; ++nth)
            {
                const size_t next = offset + static_cast<size_t>(nth * candidate);
                inRow = next < size && data[next] == kSync;
            }
            if (!inRow)
                continue;
            packetSize = candidate;
            headerOffset = static_cast<int>(header);
            nextPacket = at + static_cast<int64_t>(offset - header);
            knownFrom = nextPacket;
            return true;
        }
    }
    if (packetSize == 0 && at == 0)
        packetSize = -1;
    return false;
}

int TsPesStarts::ByteAt(int64_t offset, int64_t at, const uint8_t* data, size_t size) const
{
    if (offset >= at)
        return offset - at < static_cast<int64_t>(size) ? data[offset - at] : -1;
    const int64_t inCarry = offset - carryAt;
    return carryAt >= 0 && inCarry >= 0 && inCarry < static_cast<int64_t>(carried) ? carry[inCarry]
                                                                                   : -1;
}

void TsPesStarts::Note(int pid, int64_t packetStart)
{
    auto found = pids.find(pid);
    if (found == pids.end())
    {
        if (pids.size() >= kPidsKept)
            return;
        found = pids.emplace(pid, PidStarts{knownFrom - 1, {}}).first;
    }
    PidStarts& kept = found->second;
    kept.starts.push_back(packetStart);
    if (kept.starts.size() > kStartsKept)
    {
        kept.forgotten = kept.starts.front();
        kept.starts.pop_front();
    }
}

int64_t TsPesStarts::FirstAfter(int pid, int64_t after) const
{
    if (packetSize <= 0 || knownFrom < 0 || after < knownFrom - 1)
        return -1;
    const auto found = pids.find(pid);
    if (found == pids.end())
        return pids.size() >= kPidsKept ? -1 : seenTo;
    const PidStarts& kept = found->second;
    if (after < kept.forgotten)
        return -1;
    const auto next = std::upper_bound(kept.starts.begin(), kept.starts.end(), after);
    return next == kept.starts.end() ? seenTo : *next;
}

} // namespace video_detail
} // namespace plat
