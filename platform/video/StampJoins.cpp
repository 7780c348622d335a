#include "platform/video/StampJoins.h"

#include <algorithm>
#include <cmath>

namespace plat
{
namespace video_detail
{

void StampJoins::Follow(int index, const AVStream& stream)
{
    Track track;
    track.timeBase = av_q2d(stream.time_base);
    const AVCodecParameters& codec = *stream.codecpar;
    track.picture = codec.codec_type == AVMEDIA_TYPE_VIDEO;
    track.reorderFrames = track.picture ? std::max(codec.video_delay, 0) : 0;
    if (track.picture && stream.avg_frame_rate.num > 0 && stream.avg_frame_rate.den > 0)
        track.usualLength = av_q2d(av_inv_q(stream.avg_frame_rate));
    else if (!track.picture && codec.frame_size > 0 && codec.sample_rate > 0)
        track.usualLength = static_cast<double>(codec.frame_size) / codec.sample_rate;
    tracks[index] = track;
}

void StampJoins::Unfollow(int index)
{
    tracks.erase(index);
}

// A packet lasts what it records, unless that is more than twice what the packet before it
// recorded: an MP4 stores a gap in its streams as the length of the frame before it.
double StampJoins::LengthOf(Track& track, const AVPacket& packet) const
{
    const double recorded = static_cast<double>(packet.duration) * track.timeBase;
    if (recorded <= 0.0)
        return track.usualLength;
    const bool gapRecorded = track.lastRecorded > 0.0 && recorded > 2.0 * track.lastRecorded;
    track.lastRecorded = recorded;
    if (gapRecorded)
        return track.usualLength;
    track.usualLength = recorded;
    return recorded;
}

bool StampJoins::Jumps(const Track& track, double stamp, double decode, double length) const
{
    // Reordered pictures lead the ones decoded after them by up to their reordering.
    const double reordered = track.reorderFrames * track.usualLength;
    if (stamp > track.end + kJumpSeconds + reordered)
        return true;
    if (!std::isnan(decode) && !std::isnan(track.lastDecode))
        return decode < track.lastDecode - kJumpSeconds;
    return stamp + length < track.end - kJumpSeconds - reordered - track.usualLength;
}

StampJoins::Track* StampJoins::OtherPending(int index)
{
    for (auto& [other, track] : tracks)
        if (other != index && track.pending)
            return &track;
    return nullptr;
}

// Both streams from their jumps on move by one offset: the later recording starts where the
// earlier one ended, whichever of its streams ended last, and whichever starts first.
void StampJoins::Join(Track& first, Track& second, const Jump& secondJump)
{
    const Jump& firstJump = *first.pending;
    offset += std::max(firstJump.lastEnd, secondJump.lastEnd) -
              std::min(firstJump.firstStamp, secondJump.firstStamp);
    first.offsets.emplace_back(firstJump.seq, offset);
    second.offsets.emplace_back(secondJump.seq, offset);
    first.pending.reset();
}

void StampJoins::Note(int index, const AVPacket& packet, uint64_t seq)
{
    const auto found = tracks.find(index);
    if (found == tracks.end())
        return;
    Track& track = found->second;
    const int64_t presented = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
    if (presented == AV_NOPTS_VALUE)
        return;
    const double stamp = static_cast<double>(presented) * track.timeBase;
    const double decode = packet.dts != AV_NOPTS_VALUE
                              ? static_cast<double>(packet.dts) * track.timeBase
                              : std::numeric_limits<double>::quiet_NaN();
    const double length = LengthOf(track, packet);
    const bool jumps = track.started && Jumps(track, stamp, decode, length);
    const Jump jump{seq, track.end, stamp};

    if (track.pending && stamp > track.pending->firstStamp + kWindowSeconds)
        track.pending.reset();
    bool joined = false;
    if (Track* other = OtherPending(index))
    {
        const double otherStep = other->pending->firstStamp - other->pending->lastEnd;
        joined = jumps && std::abs((stamp - track.end) - otherStep) <= kAgreeSeconds;
        if (joined)
            Join(*other, track, jump);
        else
            other->pending.reset();
    }
    if (jumps && !joined && tracks.size() > 1)
        track.pending = jump;

    track.end = jumps || !track.started ? stamp + length : std::max(track.end, stamp + length);
    if (!std::isnan(decode))
        track.lastDecode = decode;
    track.lastStamp = stamp;
    track.lastSeq = seq;
    track.started = true;
}

bool StampJoins::Undecided(int index, uint64_t seq) const
{
    const auto found = tracks.find(index);
    return found != tracks.end() && found->second.pending && found->second.pending->seq == seq;
}

void StampJoins::Settle()
{
    for (auto& [index, track] : tracks)
        track.pending.reset();
}

double StampJoins::OffsetAt(int index, uint64_t seq) const
{
    const auto found = tracks.find(index);
    if (found == tracks.end())
        return 0.0;
    double at = 0.0;
    for (const auto& [from, seconds] : found->second.offsets)
        if (from <= seq)
            at = seconds;
    return at;
}

double StampJoins::End(int index) const
{
    const auto found = tracks.find(index);
    return found != tracks.end() && found->second.started
               ? found->second.end
               : -std::numeric_limits<double>::infinity();
}

StampJoins::Beside StampJoins::LastOfOther(int index) const
{
    for (const auto& [other, track] : tracks)
        if (other != index)
            return {other, track.lastStamp, track.lastSeq};
    return {};
}

} // namespace video_detail
} // namespace plat
