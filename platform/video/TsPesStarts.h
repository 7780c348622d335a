#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>

namespace plat
{
namespace video_detail
{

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

    // 0 until the first bytes tell; -1 for a file that is not MPEG-TS.
    int packetSize = 0;
    int headerOffset = 0;
    bool synced = false;
    int64_t nextPacket = -1;
    int64_t seenTo = -1;
    // Starts are known from here on: where the bytes were last synced (-1: not synced).
    int64_t knownFrom = -1;
    uint8_t carry[3] = {};
    int64_t carryAt = -1;
    size_t carried = 0;
    std::map<int, PidStarts> pids;
};

} // namespace video_detail
} // namespace plat
