#pragma once

#include "platform/video/VideoDecoding.h"

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace plat
{
namespace video_detail
{

// Where a file's recordings were joined end to end (files put together with `cat`, or remuxed
// with their stamps copied): the one place that decides it, for every stream played.
//
// A stream's stamps jump where a packet lies further from the ones before it than any frame or
// reordering of the stream explains (kJumpSeconds past them, or that far back in decoding
// order). A jump is a join when the other stream played jumps by about as much at the same place
// in the file: its packet read next after the jump jumps too. The reader then moves the stamps of
// both streams from their jumps on by one offset, so that the later recording starts where the
// earlier one ended, each stream keeping its place against the other. A jump of one stream
// alone (a gap in the sound, a picture standing still, damage) is left to the line's rules
// (StampLine).
//
// A jump is undecided until the other stream's next packet is read; the reader reads on for it
// (the other stream may be stored seconds later), and a jump whose stream runs kWindowSeconds past
// it first, or that the reader cannot hold on for, is no join.
class StampJoins
{
  public:
    static constexpr double kJumpSeconds = 0.25;
    static constexpr double kAgreeSeconds = 1.0;
    static constexpr double kWindowSeconds = 10.0;

    // The other stream's stamp read last and where it lay in the file (NaN: none yet).
    struct Beside
    {
        int stream = -1;
        double stamp = std::numeric_limits<double>::quiet_NaN();
        uint64_t seq = 0;
    };

    void Follow(int index, const AVStream& stream);
    void Unfollow(int index);

    // Notes the stream's packet read as the `seq`th of the file.
    void Note(int index, const AVPacket& packet, uint64_t seq);
    // Whether the stream's packet at `seq` begins a jump not decided yet.
    bool Undecided(int index, uint64_t seq) const;
    // Every jump not decided yet is no join: the other stream's next packet cannot be had.
    void Settle();
    // Seconds that the joins add to the stamps of the stream's packet at `seq`.
    double OffsetAt(int index, uint64_t seq) const;
    Beside LastOfOther(int index) const;
    // Where the stream's frames read so far end at the latest, in its own stamps' seconds
    // (minus infinity before any).
    double End(int index) const;

  private:
    struct Jump
    {
        uint64_t seq = 0;
        double lastEnd = 0.0;
        double firstStamp = 0.0;
    };

    struct Track
    {
        double timeBase = 0.0;
        bool picture = false;
        // How far a picture's stamps may lead the ones after them (B-frames).
        int reorderFrames = 0;
        // How long its frames last, and what its packet read last recorded.
        double usualLength = 0.0;
        double lastRecorded = 0.0;
        bool started = false;
        // Where the stream's frames so far end at the latest, its decoding stamp read last, and
        // its stamp read last.
        double end = 0.0;
        double lastDecode = std::numeric_limits<double>::quiet_NaN();
        double lastStamp = std::numeric_limits<double>::quiet_NaN();
        uint64_t lastSeq = 0;
        std::optional<Jump> pending;
        // From which of its packets each offset holds.
        std::vector<std::pair<uint64_t, double>> offsets;
    };

    double LengthOf(Track& track, const AVPacket& packet) const;
    bool Jumps(const Track& track, double stamp, double decode, double length) const;
    Track* OtherPending(int index);
    void Join(Track& first, Track& second, const Jump& secondJump);

    std::map<int, Track> tracks;
    double offset = 0.0;
};

} // namespace video_detail
} // namespace plat
