#include "platform/video/TsPesStarts.h"

#include "platform/video/ReadAhead.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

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
// The packet itself, after any time code before it.
constexpr int64_t kTsPacket = 188;
constexpr int kPacketsToSync = 3;
// The starts each stream keeps: a reading hands a stream's packets out at most a few PES after
// they began; older ones are forgotten.
constexpr size_t kStartsKept = 64;
// Streams followed at most: a damaged file can name thousands.
constexpr size_t kPidsKept = 64;
// The PES headers kept of the bytes seen (a second's worth of a TV broadcast's streams, and the
// sound of what FFmpeg's probe reads).
constexpr size_t kHeadersKept = 4096;
// What a search for a stream's first PES reads at once: a thirty-second of what it has read so far,
// so that it reads little past the start it finds, within these bounds.
constexpr int64_t kLeastSearchBlock = int64_t{16} << 10;
constexpr int64_t kSearchBlock = int64_t{1} << 20;

// A PES header's 33-bit stamp, in the five bytes that carry it with their marker bits.
int64_t PesStamp(const uint8_t* bytes)
{
    return (static_cast<int64_t>(bytes[0] & 0x0e) << 29) | (bytes[1] << 22) |
           ((bytes[2] >> 1) << 15) | (bytes[3] << 7) | (bytes[4] >> 1);
}

// The stamps in the PES header that begins in the 188-byte packet; false where the packet holds
// no whole PES header. A PES without a decoding stamp is decoded at its presentation one.
bool PesStamps(const uint8_t* packet, int64_t& pts, int64_t& dts)
{
    constexpr size_t kPesStamped = 19;
    const int control = (packet[3] >> 4) & 3;
    size_t payload = 4;
    if (control & 2)
        payload += 1 + size_t{packet[4]};
    if (!(control & 1) || static_cast<int64_t>(payload + kPesStamped) > kTsPacket)
        return false;
    const uint8_t* pes = packet + payload;
    if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1)
        return false;
    const int flags = pes[7] >> 6;
    pts = flags & 2 ? PesStamp(pes + 9) : TsPesStarts::kNoStamp;
    dts = flags == 3 ? PesStamp(pes + 14) : pts;
    return true;
}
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
    while (synced && nextPacket + headerOffset + 4 <= end)
    {
        const int64_t header = nextPacket + headerOffset;
        // A header cut by the end of the bytes seen before lies partly in what was carried.
        uint8_t joined[4];
        const uint8_t* bytes = header >= at ? data + (header - at) : joined;
        for (int64_t nth = 0; bytes == joined && nth < 4; ++nth)
        {
            const int byte = ByteAt(header + nth, at, data, size);
            joined[nth] = static_cast<uint8_t>(byte);
            if (byte < 0)
                bytes = nullptr;
        }
        if (!bytes || bytes[0] != kSync)
        {
            const int64_t from = std::max(header + 1, at);
            synced = Sync(from, data + (from - at), static_cast<size_t>(end - from));
            continue;
        }
        const int flags = bytes[1];
        const int control = bytes[3];
        const int pid = ((flags & 0x1f) << 8) | bytes[2];
        if (flags & 0x40)
        {
            Note(pid, nextPacket);
            if (keepsHeaders)
                KeepHeader(pid, header, at, data, size);
        }
        // Packets with a payload count on. A search keeps neither headers nor multiplexes.
        if (keepsHeaders && (control & 0x10))
            Count(pid, control & 0x0f);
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
    ForgetCounts();
    pids.clear();
    recent.clear();
    recentForgotten = -1;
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

// A table's count that breaks begins a multiplex. One that repeats is a packet sent twice, or a
// new multiplex whose count starts where the last one's ended: the next packet of any stream
// tells, going on from its own count (sent twice) or breaking it. Any count that breaks may be
// where a multiplex begins whose tables' counts went on by chance, or only a packet lost.
void TsPesStarts::Count(int pid, int count)
{
    constexpr int kProgramTable = 0x00;
    constexpr int kServiceTable = 0x11;
    uint8_t& last = counts[static_cast<size_t>(pid)];
    const int before = std::exchange(last, static_cast<uint8_t>(count + 1)) - 1;
    if (before < 0)
        return;
    if (count == ((before + 1) & 0x0f))
    {
        repeatedAt = -1;
        return;
    }
    const bool table = pid == kProgramTable || pid == kServiceTable;
    if (count == before)
    {
        if (table && repeatedAt < 0)
            repeatedAt = nextPacket;
        return;
    }
    countBreaks.push_back(nextPacket);
    if (table || repeatedAt >= 0)
    {
        multiplexStarts.push_back(table && repeatedAt < 0 ? nextPacket : repeatedAt);
        ForgetCounts();
        last = static_cast<uint8_t>(count + 1);
    }
}

void TsPesStarts::ForgetCounts()
{
    counts.fill(0);
    repeatedAt = -1;
}

// A header cut by the end of the bytes read is left out: the stamps of the PES after it tell
// as much.
void TsPesStarts::KeepHeader(int pid, int64_t header, int64_t at, const uint8_t* data,
                             size_t size)
{
    if (header < at || header + kTsPacket > at + static_cast<int64_t>(size))
        return;
    Header pes{pid, nextPacket};
    if (!PesStamps(data + (header - at), pes.pts, pes.dts))
        return;
    if (firstStamped.pid < 0 && pes.pts != kNoStamp)
        firstStamped = pes;
    recent.push_back(pes);
    if (recent.size() > kHeadersKept)
    {
        recentForgotten = recent.front().pos;
        recent.pop_front();
    }
}

bool TsPesStarts::HeadersFrom(int64_t from, const std::vector<int>& pids,
                              std::vector<Header>& out) const
{
    if (knownFrom < 0 || from < knownFrom || from <= recentForgotten)
        return false;
    for (const Header& pes : recent)
        if (pes.pos >= from && std::find(pids.begin(), pids.end(), pes.pid) != pids.end())
            out.push_back(pes);
    return true;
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

TsPesStarts::Search TsPesStarts::FindFirst(const std::string& path, int pid, int64_t from,
                                           const std::vector<int>& passing, size_t mostPassed,
                                           uint64_t& bytesRead, ReadAhead* kept)
{
    std::ifstream file(path, std::ios::binary);
    if (!file || !file.seekg(from))
        return {};
    // The packets' rhythm is found as a reading finds it; from there on the search walks the
    // packets itself.
    TsPesStarts starts;
    starts.keepsHeaders = false;
    Search search;
    const auto block = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(kSearchBlock) +
                                                                 kLargestPacket);
    // The bytes of a packet cut by a block's end, which the next block takes at its front.
    const uint8_t* carriedFrom = nullptr;
    size_t carried = 0;
    bool keeping = kept && kept->From() == from && kept->Held() == 0;
    int64_t walkedTo = -1;
    for (int64_t at = from;;)
    {
        const int64_t want = std::clamp((at - from) / 32, kLeastSearchBlock, kSearchBlock);
        // Read on after the bytes kept while they have room (the cut packet lies whole before),
        // then into the block.
        keeping = keeping && kept->Room() >= static_cast<size_t>(want);
        uint8_t* into = keeping ? kept->Tail() : block.get() + carried;
        if (!keeping && carried > 0)
            std::memmove(block.get(), carriedFrom, carried);
        file.read(reinterpret_cast<char*>(into), want);
        const std::streamsize got = file.gcount();
        if (got <= 0)
            return {};
        bytesRead += static_cast<uint64_t>(got);
        if (keeping)
            kept->Append(static_cast<size_t>(got));
        const int64_t blockStart = at - static_cast<int64_t>(carried);
        const uint8_t* data = into - carried;
        if (walkedTo < 0)
        {
            starts.Seen(at, into, static_cast<size_t>(got));
            walkedTo = starts.knownFrom;
        }
        at += got;
        if (walkedTo < 0)
        {
            carried = 0;
            continue;
        }
        const Walked walked =
            starts.Walk(walkedTo, blockStart, data, at - blockStart, pid, passing, search.passed);
        // Damage that loses the packets' rhythm may hide a start: the demuxer is to find it.
        if (walked.damaged || search.passed.size() > mostPassed)
            return {};
        if (walked.found >= 0)
        {
            search.first = walked.found;
            return search;
        }
        walkedTo = walked.next;
        carried = static_cast<size_t>(at - std::max(walkedTo, blockStart));
        carriedFrom = data + (at - blockStart - static_cast<int64_t>(carried));
    }
}

// Walks the packets from `from` on in the bytes at `at`: notes the PES headers of the streams
// `passing` in those that lie whole there, up to where the first PES of `pid` begins.
TsPesStarts::Walked TsPesStarts::Walk(int64_t from, int64_t at, const uint8_t* data, int64_t size,
                                      int pid, const std::vector<int>& passing,
                                      std::vector<Header>& passed) const
{
    Walked walked;
    int64_t packet = from;
    for (; packet + headerOffset + 4 <= at + size; packet += packetSize)
    {
        const int64_t header = packet + headerOffset;
        if (header < at)
            continue;
        const uint8_t* bytes = data + (header - at);
        if (bytes[0] != kSync)
        {
            walked.damaged = true;
            return walked;
        }
        const int packetPid = ((bytes[1] & 0x1f) << 8) | bytes[2];
        if ((bytes[1] & 0x40) && packetPid == pid)
        {
            walked.found = packet;
            return walked;
        }
        // A packet cut by the block's end is walked with the next block.
        if (header + kTsPacket > at + size)
            break;
        if (!(bytes[1] & 0x40) ||
            std::find(passing.begin(), passing.end(), packetPid) == passing.end())
            continue;
        Header pes{packetPid, packet};
        if (PesStamps(bytes, pes.pts, pes.dts))
            passed.push_back(pes);
    }
    walked.next = packet;
    return walked;
}

} // namespace video_detail
} // namespace plat
