#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace plat
{
namespace video_detail
{

class ReadAhead;

// Where each MPEG-TS stream's PES packets begin in the bytes a reading has read. The demuxer
// hands a picture out only once its stream's next PES has begun, so a reading can have passed
// the start of packets it still holds: a second reading that is to see them must start where
// they begin, and one that is to see nothing twice no earlier. Files that are not MPEG-TS
// (found by their first bytes) are not followed.
class TsPesStarts
{
  public:
    // The bytes read at `at`; reads that do not follow on from the last are synced anew.
    void Seen(int64_t at, const uint8_t* data, size_t size);
    // Where the first PES of `pid` after `after` begins (after -1: the first at all), or where
    // the bytes seen end when none has begun since; -1 when that cannot be told (not MPEG-TS,
    // or bytes seen out of order or out of sync since then).
    int64_t FirstAfter(int pid, int64_t after) const;
    // Where the bytes seen end.
    int64_t SeenTo() const { return seenTo; }
    // Where multiplexes begin in the bytes seen since the last call: where the tables that every
    // multiplex repeats (its programs, its services) break their count, a file put together with
    // `cat` starts the next file's.
    std::vector<int64_t> TakeMultiplexStarts() { return std::exchange(multiplexStarts, {}); }
    // Where any stream's count broke since the last call: where a multiplex may begin.
    std::vector<int64_t> TakeCountBreaks() { return std::exchange(countBreaks, {}); }

    static constexpr int64_t kNoStamp = std::numeric_limits<int64_t>::min();

    // A PES of another stream, where it begins and the stamps its header gives (kNoStamp: none),
    // as the demuxer would stamp its packet.
    struct Header
    {
        int pid = -1;
        int64_t pos = -1;
        int64_t pts = kNoStamp;
        int64_t dts = kNoStamp;
    };
    // The first PES header with a stamp seen (pid -1: none yet): the file's first where the bytes
    // were seen from its start.
    const Header& FirstStamped() const { return firstStamped; }

    struct Search
    {
        // Where the first PES of the stream sought begins; -1 when none does before the file's
        // end, or damage hides where.
        int64_t first = -1;
        // The PES of the streams `passing` that begin before it, in the file's order.
        std::vector<Header> passed;
    };
    // Finds where the first PES of `pid` at or after `from` begins in the MPEG-TS file at `path`
    // from its packets' headers alone, far cheaper than demuxing what lies before it, and the
    // PES of the streams `passing` it passes on the way: more than `mostPassed` of them, and it
    // gives up (first -1). `bytesRead` counts what was read. What it reads is kept in `kept`,
    // when given, empty and from `from` on, for as long as it has room.
    static Search FindFirst(const std::string& path, int pid, int64_t from,
                            const std::vector<int>& passing, size_t mostPassed, uint64_t& bytesRead,
                            ReadAhead* kept = nullptr);
    // Adds the headers of the PES of `pids` that begin in the bytes seen from `from` on, in the
    // file's order; false when those bytes are not all known (not seen, seen out of sync, or
    // too long ago: only the latest few thousand headers are kept).
    bool HeadersFrom(int64_t from, const std::vector<int>& pids, std::vector<Header>& out) const;

    // The longest packet, its time code or error correction included.
    static constexpr int kLargestPacket = 204;

  private:
    struct PidStarts
    {
        // Starts at or before this were forgotten.
        int64_t forgotten = -1;
        std::deque<int64_t> starts;
    };

    bool Sync(int64_t at, const uint8_t* data, size_t size);
    int ByteAt(int64_t offset, int64_t at, const uint8_t* data, size_t size) const;
    void Note(int pid, int64_t packetStart);
    void Count(int pid, int count);
    void ForgetCounts();
    void KeepHeader(int pid, int64_t header, int64_t at, const uint8_t* data, size_t size);
    // Where a search's walk through a block of bytes stopped.
    struct Walked
    {
        // The first packet it did not walk (cut by the block's end).
        int64_t next = -1;
        // Where the first PES of the stream sought begins (-1: not in the block).
        int64_t found = -1;
        // A packet lost the rhythm: a start may hide in the damage.
        bool damaged = false;
    };
    Walked Walk(int64_t from, int64_t at, const uint8_t* data, int64_t size, int pid,
                const std::vector<int>& passing, std::vector<Header>& passed) const;

    // 0 until the first bytes tell; -1 for a file that is not MPEG-TS.
    int packetSize = 0;
    int headerOffset = 0;
    bool synced = false;
    int64_t nextPacket = -1;
    int64_t seenTo = -1;
    // Starts are known from here on: where the bytes were last synced (-1: not synced).
    int64_t knownFrom = -1;
    uint8_t carry[4] = {};
    int64_t carryAt = -1;
    size_t carried = 0;
    std::map<int, PidStarts> pids;
    // Each stream's last count, plus one (0: none seen since the bytes were last synced, or since
    // the multiplex began), where a table's count repeated (-1: none since a count went on), and
    // where multiplexes begin and where counts broke.
    std::array<uint8_t, 0x2000> counts{};
    int64_t repeatedAt = -1;
    std::vector<int64_t> multiplexStarts;
    std::vector<int64_t> countBreaks;
    // The headers of the latest PES seen whole (a search notes its own), and where the ones
    // forgotten end.
    bool keepsHeaders = true;
    std::deque<Header> recent;
    int64_t recentForgotten = -1;
    Header firstStamped;
};

} // namespace video_detail
} // namespace plat
