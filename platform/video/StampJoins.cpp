#include "platform/video/StampJoins.h"

#include "platform/video/StampLine.h"

#include <algorithm>
#include <cmath>

namespace plat
{
namespace video_detail
{

StampJoins::View StampJoins::NewView(View copyOf)
{
    const View view = nextView++;
    const auto copied = views.find(copyOf);
    if (copied != views.end())
        views.emplace(view, copied->second);
    else
    {
        Tracks& tracks = views[view];
        for (const auto& [index, timing] : followed)
            tracks.emplace(index, Track(timing));
    }
    return view;
}

void StampJoins::DropView(View view)
{
    views.erase(view);
}

void StampJoins::Follow(int index, const StreamTiming& timing)
{
    followed.insert_or_assign(index, timing);
    for (auto& [view, tracks] : views)
        tracks.insert_or_assign(index, Track(timing));
}

void StampJoins::Unfollow(int index)
{
    followed.erase(index);
    for (auto& [view, tracks] : views)
        tracks.erase(index);
}

StampJoins::Step StampJoins::StepOf(const Track& track, double stamp, double decode,
                                     double length)
{
    // Reordered pictures lead the ones decoded after them by up to their reordering.
    const double usual = track.lengths.Usual();
    const double reordered = std::max(track.timing.reorderFrames, track.reorderSeen) * usual;
    if (stamp > track.end + kJumpSeconds + reordered)
        return Step::Ahead;
    if (!std::isnan(decode) && !std::isnan(track.lastDecode))
        return decode < track.lastDecode - kJumpSeconds ? Step::Back : Step::On;
    return stamp + length < track.end - kJumpSeconds - reordered - usual ? Step::Back : Step::On;
}

// Whether a picture stamped `stamp` lies between where the frames before the jump ended and the
// jump's stamp: the jump was a picture stored ahead of the ones shown before it.
bool StampJoins::FillsIn(const Jump& jump, double stamp)
{
    return stamp < jump.firstStamp - kJumpSeconds && stamp >= jump.rawEnd - kJumpSeconds;
}

void StampJoins::LearnReordering(Track& track, const Jump& jump, double stamp)
{
    const double usual = track.lengths.Usual();
    const double frames = std::ceil((jump.firstStamp - stamp) / usual - 0.5);
    track.reorderSeen = std::max(track.reorderSeen, static_cast<int>(std::min(frames, 16.0)));
}

double StampJoins::LineEnd(int index, const Track& track) const
{
    return track.end + OffsetAt(index, track.lastPlace);
}

// The later recording starts where the earlier one ended, whichever of its streams ended last,
// and whichever of them starts first; without `secondJump`, the recording has no second stream.
void StampJoins::Join(int first, const Jump& firstJump, int second, const Jump* secondJump,
                      Tracks& tracks)
{
    Track& secondTrack = tracks.at(second);
    const double secondEnd = secondJump            ? secondJump->endedAt
                             : secondTrack.started ? LineEnd(second, secondTrack)
                                                   : -std::numeric_limits<double>::infinity();
    const double ended = std::max(firstJump.endedAt, secondEnd);
    const double starts =
        secondJump ? std::min(firstJump.firstStamp, secondJump->firstStamp) : firstJump.firstStamp;
    const double offset = ended - starts;
    tracks.at(first).clockFrom = firstJump.firstStamp;
    tracks.at(first).joinedOn = true;
    if (secondJump)
    {
        secondTrack.clockFrom = secondJump->firstStamp;
        secondTrack.joinedOn = true;
    }
    offsets[first][firstJump.place] = offset;
    Decided(first, firstJump.place, Verdict::Joined);
    if (secondJump)
    {
        offsets[second][secondJump->place] = offset;
        Decided(second, secondJump->place, Verdict::Joined);
    }
}

void StampJoins::Decided(int index, const FilePlace& place, Verdict verdict)
{
    verdicts.emplace(std::make_pair(index, place), verdict);
}

// The track's pending jump, no longer holding its partner's.
std::optional<StampJoins::Pending> StampJoins::TakePending(Track& track, Tracks& tracks)
{
    std::optional<Pending> taken = std::move(track.pending);
    track.pending.reset();
    if (taken && taken->partner == Partner::Jumped)
        tracks.at(taken->partnerIndex).parkedIn = -1;
    return taken;
}

// A jump is decided once it is the stream's own and the other stream's next packet is known: a
// join when that one jumped too (and its jump is its own), else a jump alone.
void StampJoins::Resolve(int index, Tracks& tracks)
{
    const std::optional<Pending>& pending = tracks.at(index).pending;
    if (!pending || !pending->jump.confirmed || pending->partner == Partner::Unknown ||
        (pending->partner == Partner::Jumped && !pending->partnerJump.confirmed))
        return;
    const Pending decided = *TakePending(tracks.at(index), tracks);
    if (decided.partner == Partner::Jumped)
        Join(index, decided.jump, decided.partnerIndex, &decided.partnerJump, tracks);
    else
        Decided(index, decided.jump.place, Verdict::Alone);
}

// A jump whose decision cannot wait any longer (its stream ran kWindowSeconds past it, or its
// reading can hold on no further). Without the other stream's next packet, it begins a recording
// without the other stream when that one ended together with the frames before the jump, and is
// a jump alone otherwise.
void StampJoins::Decide(int index, Track& track, Tracks& tracks)
{
    const Pending pending = *TakePending(track, tracks);
    if (pending.partner == Partner::Jumped)
    {
        Join(index, pending.jump, pending.partnerIndex, &pending.partnerJump, tracks);
        return;
    }
    if (pending.partner == Partner::Unknown)
        for (auto& [other, otherTrack] : tracks)
            if (other != index && otherTrack.started &&
                std::abs(LineEnd(other, otherTrack) - pending.jump.endedAt) <=
                    kEndedTogetherSeconds)
            {
                Join(index, pending.jump, other, nullptr, tracks);
                return;
            }
    Decided(index, pending.jump.place, Verdict::Alone);
}

// Jumps another view has decided are no longer the view's to decide.
void StampJoins::ForgetDecided(Tracks& tracks)
{
    for (auto& [index, track] : tracks)
        if (track.pending && verdicts.count({index, track.pending->jump.place}))
            TakePending(track, tracks);
}

// The stream's packet confirms or undoes its jumps that wait on it: its own pending one, and one
// held as another stream's partner. A packet that fills in behind a picture's jump shows it was
// reordering.
void StampJoins::Confirm(int index, Track& track, double stamp, Tracks& tracks)
{
    if (track.pending && !track.pending->jump.confirmed)
    {
        if (!FillsIn(track.pending->jump, stamp))
        {
            track.pending->jump.confirmed = true;
            Resolve(index, tracks);
        }
        else
        {
            LearnReordering(track, track.pending->jump, stamp);
            const Pending undone = *TakePending(track, tracks);
            // The partner's jump was read before this packet, which goes on.
            if (undone.partner == Partner::Jumped)
            {
                Track& partner = tracks.at(undone.partnerIndex);
                partner.pending = Pending{undone.partnerJump, Partner::WentOn};
                Resolve(undone.partnerIndex, tracks);
            }
        }
    }
    if (track.parkedIn >= 0)
    {
        const int holder = track.parkedIn;
        Pending& held = *tracks.at(holder).pending;
        if (FillsIn(held.partnerJump, stamp))
        {
            LearnReordering(track, held.partnerJump, stamp);
            held.partner = Partner::WentOn;
        }
        else
            held.partnerJump.confirmed = true;
        track.parkedIn = -1;
        Resolve(holder, tracks);
    }
}

// The packet is the next one read after the other streams' pending jumps: it tells them whether
// their stream went on or jumped too. Answers whether its jump became one's partner.
bool StampJoins::MeetOthers(int index, const Jump* jump, Tracks& tracks)
{
    bool taken = false;
    for (auto& [other, otherTrack] : tracks)
    {
        if (other == index || !otherTrack.pending ||
            otherTrack.pending->partner != Partner::Unknown)
            continue;
        Pending& pending = *otherTrack.pending;
        if (jump && !taken)
        {
            pending.partner = Partner::Jumped;
            pending.partnerIndex = index;
            pending.partnerJump = *jump;
            if (!jump->confirmed)
                tracks.at(index).parkedIn = other;
            taken = true;
        }
        else
            pending.partner = Partner::WentOn;
        Resolve(other, tracks);
    }
    return taken;
}

// Whether the jump leaves the recording before another stream's join for the clock of the
// recording that stream was joined on (and which is not itself waiting on a jump): it then takes
// that stream's offset.
bool StampJoins::JoinsOthersRecording(int index, const Jump& jump, Tracks& tracks)
{
    for (const auto& [other, track] : tracks)
    {
        if (other == index || !track.started || track.pending || !track.joinedOn)
            continue;
        const auto onItsClock = [&track](double stamp)
        {
            return stamp >= track.clockFrom - kEndedTogetherSeconds &&
                   stamp <= track.lastStamp + track.lengths.Usual() + kEndedTogetherSeconds;
        };
        if (!onItsClock(jump.firstStamp) || onItsClock(jump.rawEnd))
            continue;
        offsets[index][jump.place] = OffsetAt(other, track.lastPlace);
        Decided(index, jump.place, Verdict::Joined);
        Track& self = tracks.at(index);
        self.clockFrom = jump.firstStamp;
        self.joinedOn = true;
        return true;
    }
    return false;
}

void StampJoins::Note(View view, int index, const AVPacket& packet, const FilePlace& place)
{
    const auto viewFound = views.find(view);
    if (viewFound == views.end())
        return;
    Tracks& tracks = viewFound->second;
    const auto found = tracks.find(index);
    if (found == tracks.end())
        return;
    Track& track = found->second;
    const int64_t presented = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
    if (presented == AV_NOPTS_VALUE)
        return;
    const double base = track.timing.timeBase;
    const double stamp = static_cast<double>(presented) * base;
    const double decode = packet.dts != AV_NOPTS_VALUE ? static_cast<double>(packet.dts) * base
                                                       : std::numeric_limits<double>::quiet_NaN();
    const bool wasStarted = track.started;
    const double length = track.lengths.Note(stamp, static_cast<double>(packet.duration) * base);
    const Step step = wasStarted ? StepOf(track, stamp, decode, length) : Step::On;

    ForgetDecided(tracks);
    if (track.pending && stamp > track.pending->jump.firstStamp + kWindowSeconds)
        Decide(index, track, tracks);
    Confirm(index, track, stamp, tracks);
    if (!verdicts.count({index, place}))
    {
        const bool unsure = step == Step::Ahead && track.timing.picture;
        const Jump jump{place, LineEnd(index, track), track.end, stamp, !unsure};
        const bool partnered = MeetOthers(index, step != Step::On ? &jump : nullptr, tracks);
        if (step != Step::On && !partnered && tracks.size() > 1 &&
            !JoinsOthersRecording(index, jump, tracks))
            track.pending = Pending{jump};
    }

    // A recording starts at the stream's first packet, and where it is joined on.
    const bool joined = VerdictAt(index, place) == Verdict::Joined;
    if (!wasStarted || joined)
        track.clockFrom = stamp;
    track.joinedOn = track.joinedOn || joined;
    track.end = step != Step::On || !wasStarted ? stamp + length : std::max(track.end, stamp + length);
    if (!std::isnan(decode))
        track.lastDecode = decode;
    track.stampBefore = track.lastStamp;
    track.lastStamp = stamp;
    track.lastPlace = place;
    track.started = true;
    for (auto& [other, otherTrack] : tracks)
        if (other != index)
            otherTrack.stampAtOther = otherTrack.lastStamp;
}

bool StampJoins::Undecided(int index, const FilePlace& place) const
{
    if (verdicts.count({index, place}))
        return false;
    const auto at = [&place](const Jump& jump)
    { return !(jump.place < place) && !(place < jump.place); };
    for (const auto& [view, tracks] : views)
        for (const auto& [stream, track] : tracks)
        {
            if (!track.pending)
                continue;
            if ((stream == index && at(track.pending->jump)) ||
                (track.pending->partner == Partner::Jumped &&
                 track.pending->partnerIndex == index && at(track.pending->partnerJump)))
                return true;
        }
    return false;
}

void StampJoins::Settle(View view)
{
    const auto found = views.find(view);
    if (found == views.end())
        return;
    ForgetDecided(found->second);
    for (auto& [index, track] : found->second)
        if (track.pending)
            Decide(index, track, found->second);
}

double StampJoins::OffsetAt(int index, const FilePlace& place) const
{
    const auto found = offsets.find(index);
    if (found == offsets.end() || found->second.empty())
        return 0.0;
    const auto after = found->second.upper_bound(place);
    return after == found->second.begin() ? 0.0 : std::prev(after)->second;
}

StampJoins::Verdict StampJoins::VerdictAt(int index, const FilePlace& place) const
{
    const auto found = verdicts.find({index, place});
    return found != verdicts.end() ? found->second : Verdict::None;
}

double StampJoins::End(View view, int index) const
{
    const auto viewFound = views.find(view);
    if (viewFound == views.end())
        return -std::numeric_limits<double>::infinity();
    const auto found = viewFound->second.find(index);
    return found != viewFound->second.end() && found->second.started
               ? found->second.end
               : -std::numeric_limits<double>::infinity();
}

StampJoins::Beside StampJoins::LastOfOther(View view, int index) const
{
    const auto viewFound = views.find(view);
    if (viewFound == views.end())
        return {};
    const auto self = viewFound->second.find(index);
    if (self == viewFound->second.end())
        return {};
    const Track& own = self->second;
    if (own.stampBefore - own.stampAtOther > StampLine::kNoSyncSeconds)
        return {};
    // Muxers store packets by their decoding stamps, which a slideshow's reordered pictures hold
    // far behind the stamps they are shown at.
    for (const auto& [other, track] : viewFound->second)
        if (other != index && track.started)
            return {(std::isnan(track.lastDecode) ? track.lastStamp : track.lastDecode) +
                        OffsetAt(other, track.lastPlace),
                    (std::max(track.timing.reorderFrames, track.reorderSeen) + 1) *
                        track.lengths.Usual()};
    return {};
}

} // namespace video_detail
} // namespace plat
