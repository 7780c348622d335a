#include "platform/video/StampJoins.h"

#include "platform/video/StampLine.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace plat
{
namespace video_detail
{

namespace
{
// Where a stream that has not begun ends.
constexpr double kNoEnd = std::numeric_limits<double>::infinity();
} // namespace

StampJoins::View StampJoins::NewView(View copyOf, int keeps)
{
    const View view = nextView++;
    const auto copied = views.find(copyOf);
    if (copied != views.end())
    {
        ViewState& state = views.emplace(view, copied->second).first->second;
        if (keeps >= 0)
            for (auto& [index, track] : state.tracks)
                if (index != keeps)
                {
                    Track fresh(track.timing);
                    fresh.resumes = true;
                    if (track.started && !OnUnknownClock(index, track))
                        fresh.copied = Recording{track.clockFrom, track.joinedOn,
                                                 track.lastStamp + track.lengths.Usual()};
                    track = fresh;
                }
    }
    else
    {
        Tracks& tracks = views[view].tracks;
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
    for (auto& [view, state] : views)
        state.tracks.insert_or_assign(index, Track(timing));
}

void StampJoins::Unfollow(int index)
{
    followed.erase(index);
    for (auto& [view, state] : views)
        state.tracks.erase(index);
}

StampJoins::Step StampJoins::StepOf(const Track& track, double stamp, double decode, double length)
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

bool StampJoins::LandsOnMovedOther(const Jump& jump) const
{
    return jump.otherIndex >= 0 && jump.firstStamp > jump.before.end + StampLine::kNoSyncSeconds &&
           jump.firstStamp >= jump.otherBefore.lastStart - kRecordingSeconds &&
           jump.firstStamp <= jump.otherBefore.end + kRecordingSeconds &&
           OffsetAt(jump.otherIndex, jump.otherBefore.place) != 0.0;
}

// Whether the jump goes back, or further on than a gap or a still the lines keep.
bool StampJoins::ChangesClock(const Jump& jump)
{
    const double step = jump.firstStamp - jump.before.end;
    return step < -kJumpSeconds || step > StampLine::kNoSyncSeconds;
}

// Whether the jump goes from where its stream ended onto another clock, the other stream having
// gone on past that end by then: a recording without this stream lies before it.
bool StampJoins::AfterRecordingWithout(const Jump& jump)
{
    return ChangesClock(jump) && jump.otherBefore.end > jump.before.end + kJumpSeconds;
}

double StampJoins::EndedAt(int index, const Jump& jump) const
{
    return jump.before.end + OffsetAt(index, jump.before.place);
}

double StampJoins::OtherEndedAt(const Jump& jump) const
{
    return jump.otherIndex >= 0
               ? jump.otherBefore.end + OffsetAt(jump.otherIndex, jump.otherBefore.place)
               : -std::numeric_limits<double>::infinity();
}

StampJoins::Ending StampJoins::EndingOf(const Track& track)
{
    const bool picture = track.timing.picture;
    return {track.end, track.lastStart, picture ? track.lengths.LastStep() : 0.0, track.lastPlace,
            picture ? track.lengths.LongestStep() : 0.0};
}

// How the stream's frames that the view has read ended before `place`: where they have come to,
// unless they were read on past a jump of their own that lies after `place` in the file (handed out
// before the packet at `place`, as MPEG-TS holds a picture until its next two begin), where they
// ended before that jump.
StampJoins::Ending StampJoins::EndingBefore(int index, const Track& track,
                                            const FilePlace& place) const
{
    const Jump* passed = track.timing.handedOutLate && track.jumped && place < track.jumpedAt
                             ? Find(index, track.jumpedAt)
                             : nullptr;
    return passed && passed->before.place < place ? passed->before : EndingOf(track);
}

// Where each stream's frames end, a recording's last picture lasting by its stream's step beside
// the other stream (see LastPictureEnd).
std::pair<double, double> StampJoins::StreamEnds(int first, const Ending& firstEnding, int second,
                                                 const Ending* secondEnding) const
{
    const auto recorded = [this](int index, const Ending& ending)
    {
        const double moved = OffsetAt(index, ending.place);
        return ending.pictureStep > 0.0 ? ending.lastStart + moved : ending.end + moved;
    };
    double firstEnd = recorded(first, firstEnding);
    double secondEnd =
        secondEnding ? recorded(second, *secondEnding) : -std::numeric_limits<double>::infinity();
    const auto lasts = [](const Ending& ending, double otherEnd, double& end)
    {
        if (ending.pictureStep > 0.0)
            end = LastPictureEnd(end, ending.pictureStep, otherEnd);
    };
    const double firstStart = firstEnd;
    lasts(firstEnding, secondEnd, firstEnd);
    if (secondEnding)
        lasts(*secondEnding, firstStart, secondEnd);
    return {firstEnd, secondEnd};
}

// The outer of two streams' bounds of a recording, `outward` (+1: the later end, -1: the earlier
// start), but the other's where the outer is the sound's and runs past it by less than one of its
// frames: the coder's padding of its last frame, or its priming before its first.
double StampJoins::OuterBound(int a, double aBound, int b, double bBound, double outward) const
{
    const auto overhang = [this](int index)
    {
        const auto timing = followed.find(index);
        return timing != followed.end() && !timing->second.picture ? timing->second.declaredLength
                                                                   : 0.0;
    };
    const double past = (aBound - bBound) * outward;
    if (past > 0.0)
        return past < overhang(a) ? bBound : aBound;
    return -past < overhang(b) ? aBound : bBound;
}

double StampJoins::RecordingEnd(int first, const Ending& firstEnding, int second,
                                const Ending* secondEnding) const
{
    const auto [firstEnd, secondEnd] = StreamEnds(first, firstEnding, second, secondEnding);
    return OuterBound(first, firstEnd, second, secondEnd, 1.0);
}

double StampJoins::LineEnd(int index, const Track& track) const
{
    return track.end + OffsetAt(index, track.lastPlace);
}

StampJoins::Jump* StampJoins::Find(int index, const FilePlace& place)
{
    const auto found = jumps.find({index, place});
    return found != jumps.end() ? &found->second : nullptr;
}

const StampJoins::Jump* StampJoins::Find(int index, const FilePlace& place) const
{
    const auto found = jumps.find({index, place});
    return found != jumps.end() ? &found->second : nullptr;
}

// The later recording starts where the earlier one ended, whichever of its streams ended last,
// and whichever of them starts first, but for the sound's coder's padding and priming (see
// OuterBound); without `second`, the recording has no second stream.
void StampJoins::Join(const JumpKey& first, const JumpKey* second)
{
    Jump& firstJump = jumps.at(first);
    Jump* secondJump = second ? &jumps.at(*second) : nullptr;
    const double ended =
        secondJump ? RecordingEnd(first.first, firstJump.before, second->first, &secondJump->before)
                   : RecordingEnd(first.first, firstJump.before, firstJump.otherIndex,
                                  firstJump.otherIndex >= 0 ? &firstJump.otherBefore : nullptr);
    const double starts = secondJump ? OuterBound(first.first, firstJump.firstStamp, second->first,
                                                  secondJump->firstStamp, -1.0)
                                     : firstJump.firstStamp;
    const double offset = ended - starts;
    const auto joined = [this, offset](const JumpKey& key, Jump& jump)
    {
        offsets[key.first][key.second] = offset;
        jump.verdict = Verdict::Joined;
        // The views that have read the jump are in the new recording.
        for (auto& [view, state] : views)
            JoinedOn(state, key.first, key.second, jump.firstStamp);
    };
    joined(first, firstJump);
    if (second)
        joined(*second, *secondJump);
}

// The oldest decided jumps go once there are more than kJumpsKept: a view so far behind decides
// them again where it meets them.
void StampJoins::Forget()
{
    size_t decided = 0;
    for (const auto& [key, jump] : jumps)
        decided += jump.verdict != Verdict::None || jump.undone;
    for (auto at = jumps.begin(); decided > kJumpsKept && at != jumps.end();)
    {
        if ((at->second.verdict != Verdict::None || at->second.undone) && !open.count(at->first))
        {
            at = jumps.erase(at);
            --decided;
        }
        else
            ++at;
    }
}

void StampJoins::JoinedOn(ViewState& state, int index, const FilePlace& place, double stamp)
{
    const auto found = state.tracks.find(index);
    if (found == state.tracks.end() || !found->second.started || found->second.lastPlace < place)
        return;
    Track& track = found->second;
    track.clockFrom = stamp;
    track.beganUnseen = false;
    track.joinedOn = true;
    if (const auto read = state.jumpsRead.find({index, place}); read != state.jumpsRead.end())
        track.lengths.ForgetBefore(read->second);
}

// A jump is decided once it is its stream's own and the other stream's first packet after it is
// known (and, where that one jumped too, once that jump is its own).
void StampJoins::Resolve(const JumpKey& key)
{
    const Jump& jump = jumps.at(key);
    if (jump.verdict != Verdict::None || jump.undone || !jump.confirmed ||
        jump.partner == Partner::Unknown)
        return;
    if (!UndecidedBefore(key).empty())
    {
        deferred.insert(key);
        return;
    }
    DecideAndRelease(key);
}

// Decides the jump, then the jumps that waited on its decision as they become free, in the
// file's order.
void StampJoins::DecideAndRelease(const JumpKey& key)
{
    deferred.erase(key);
    Decide(key);
    for (bool decided = true; decided;)
    {
        decided = false;
        for (const JumpKey& waiting : deferred)
            if (UndecidedBefore(waiting).empty())
            {
                const JumpKey next = waiting;
                deferred.erase(next);
                Decide(next);
                decided = true;
                break;
            }
    }
}

// The undecided jumps that lie before this one in the streams it is decided with: a join's
// offset starts from where the recordings before it were moved to.
std::vector<StampJoins::JumpKey> StampJoins::UndecidedBefore(const JumpKey& key) const
{
    const Jump& jump = jumps.at(key);
    std::vector<JumpKey> ends{key};
    if (jump.partner == Partner::Jumped)
    {
        // One whose partner was decided follows it, waiting only on the jumps before the
        // partner that lie before this one in the file, which move the partner's offset: the
        // later ones may wait on this one.
        const Jump* partner = Find(jump.partnerIndex, jump.partnerPlace);
        if (partner && partner->verdict == Verdict::None)
            ends.push_back({jump.partnerIndex, jump.partnerPlace});
        else if (partner)
            ends.push_back({jump.partnerIndex, std::min(jump.partnerPlace, key.second)});
    }
    // A jump the other stream went on past, which no jump of that stream took as its partner, is
    // its stream's own, whatever that stream's jumps before it are.
    else if (jump.otherIndex >= 0 && (jump.partner != Partner::WentOn || jump.heldByIndex >= 0))
        ends.push_back({jump.otherIndex, jump.otherBefore.place});
    std::vector<JumpKey> undecided;
    for (const JumpKey& end : ends)
    {
        if (!followed.count(end.first))
            continue;
        for (auto at = jumps.lower_bound({end.first, FilePlace{}});
             at != jumps.end() && at->first.first == end.first && at->first.second < end.second;
             ++at)
            if (at->second.verdict == Verdict::None && !at->second.undone)
                undecided.push_back(at->first);
    }
    return undecided;
}

void StampJoins::Decide(const JumpKey& key)
{
    Jump& jump = jumps.at(key);
    if (jump.verdict != Verdict::None || jump.undone || !jump.confirmed)
        return;
    if (jump.partner != Partner::Jumped && jump.heldByIndex < 0)
        if (const JumpKey* twin = DecidedTwin(key, jump))
        {
            // As where a partner was decided otherwise: the stream follows the recording the
            // other one went on to, moved or not.
            offsets[key.first][key.second] = OffsetAt(twin->first, twin->second);
            jump.verdict = Verdict::Joined;
            return;
        }
    switch (jump.partner)
    {
    case Partner::Unknown:
        return;
    case Partner::WentOn:
        jump.verdict = Verdict::Alone;
        return;
    case Partner::Jumped:
    {
        const JumpKey partnerKey{jump.partnerIndex, jump.partnerPlace};
        const Jump* partner = Find(partnerKey.first, partnerKey.second);
        if (partner && partner->undone)
            jump.verdict = Verdict::Alone;
        else if (partner && partner->confirmed && partner->verdict == Verdict::None)
        {
            // Both streams jumping at one place in the file is a join, whatever the amounts: the
            // later recording starts where the earlier one ended.
            Join(key, &partnerKey);
        }
        else if (!partner || partner->verdict != Verdict::None)
        {
            // Its partner was decided otherwise: the stream follows the recording it joined.
            offsets[key.first][key.second] = OffsetAt(partnerKey.first, partnerKey.second);
            jump.verdict = Verdict::Joined;
        }
        return;
    }
    case Partner::Elsewhere:
        DecideElsewhere(key, jump);
        return;
    }
}

// The other stream's jump, decided already, that is one join with this one though no reading read
// the two beside each other (a slideshow stored after all its sound, the pictures' own reading
// started past the sound's jump, the main one not at the pictures yet): both go onto another clock,
// from where their recording ended, landing within kRecordingSeconds of each other.
const StampJoins::JumpKey* StampJoins::DecidedTwin(const JumpKey& key, const Jump& jump) const
{
    if (!ChangesClock(jump))
        return nullptr;
    for (const auto& [otherKey, other] : jumps)
    {
        if (otherKey.first == key.first || other.verdict == Verdict::None || other.undone ||
            other.partner == Partner::Jumped || other.heldByIndex >= 0 || !ChangesClock(other) ||
            std::abs(other.firstStamp - jump.firstStamp) > kRecordingSeconds)
            continue;
        const auto [ended, otherEnded] =
            StreamEnds(key.first, jump.before, otherKey.first, &other.before);
        if (std::abs(ended - otherEnded) <= kRecordingSeconds)
            return &otherKey;
    }
    return nullptr;
}

// The other stream jumped onto a clock of its own after this one's jump, or has none after it.
void StampJoins::DecideElsewhere(const JumpKey& key, Jump& jump)
{
    // A jump ahead onto the clock the other stream's frames were on where it jumped, which a
    // join of that stream, undecided then, has since moved: it follows that stream there (a
    // recording's sound coming back after a recording without sound on the same clock).
    if (LandsOnMovedOther(jump))
    {
        offsets[key.first][key.second] = OffsetAt(jump.otherIndex, jump.otherBefore.place);
        jump.verdict = Verdict::Joined;
        return;
    }
    // A jump where a multiplex begins, the other stream's frames read when it was read all
    // lying before that, is a join however little it steps, wherever that stream ended: both
    // ended with the multiplexes before.
    const bool newMultiplex = BeginsMultiplex(key.second, jump);
    // In a recording a join began without the other stream, which has not come back since,
    // before the other stream has begun, or long after it ended (further than the lines keep
    // the two in step), only the stream's own frames tell: a step past them is a join, but where
    // they are stills (a slideshow, or a recording's single picture so far), whose step ahead is
    // the picture's own length, up to the longest a frame lasts.
    const JumpKey* began = BeganWithoutOther(key);
    const bool otherLongEnded =
        jump.otherIndex >= 0 &&
        OtherEndedAt(jump) < EndedAt(key.first, jump) - StampLine::kNoSyncSeconds;
    if (began || jump.otherIndex < 0 || otherLongEnded)
    {
        const bool stills = (began && jump.before.place == began->second) ||
                            jump.before.pictureStep >= kStillSeconds;
        const bool ownLength = jump.firstStamp > jump.before.end &&
                               jump.firstStamp - jump.before.lastStart <= kLongestFrameSeconds;
        if (newMultiplex || (ChangesClock(jump) && !(stills && ownLength)))
            Join(key, nullptr);
        else
            jump.verdict = Verdict::Alone;
        return;
    }
    // A recording without the other stream begins where that one ended with the frames
    // before the jump; a step on within kNoSyncSeconds is a gap or a still the lines keep.
    const auto [ended, otherEnded] =
        StreamEnds(key.first, jump.before, jump.otherIndex,
                   jump.otherIndex >= 0 ? &jump.otherBefore : nullptr);
    // So is a step from a picture that alone begins where the other stream ended: the first
    // still of a recording without it, joined on at once, lasts until its next picture.
    const double step = jump.before.pictureStep;
    const double lastStart = jump.before.lastStart + OffsetAt(key.first, jump.before.place);
    const bool firstStill = step > 0.0 && lastStart >= otherEnded - step / 4 &&
                            lastStart - step < otherEnded - step / 4 &&
                            jump.firstStamp - jump.before.lastStart <= kLongestFrameSeconds;
    // So is a slideshow's step no longer than its stills have stepped so far, the other stream
    // having ended beside it (music shorter than the pictures).
    const bool stillStep = step >= kStillSeconds && jump.firstStamp - jump.before.lastStart <=
                                                        jump.before.longestStep + kJumpSeconds;
    // Moving pictures that step on there, no longer beside the other stream, are a recording
    // without it however little they step.
    const bool movingOn =
        step > 0.0 && step < kStillSeconds && jump.firstStamp > jump.before.end + kJumpSeconds;
    if (newMultiplex || ((ChangesClock(jump) || movingOn) && !firstStill && !stillStep &&
                         std::abs(otherEnded - ended) <= kRecordingSeconds))
        Join(key, nullptr);
    else
        jump.verdict = Verdict::Alone;
}

// The view's jump of the stream that waits on its next packet: one that fills in behind it
// was reordering, and is undone; else it is the stream's own. Answers whether the packet filled
// in behind it.
bool StampJoins::Confirm(int index, Track& track, double stamp)
{
    if (!track.unsure)
        return false;
    track.unsure = false;
    const JumpKey key{index, track.unsurePlace};
    Jump* jump = Find(index, track.unsurePlace);
    if (!jump || jump->confirmed || jump->undone)
        return false;
    const bool fillsIn =
        stamp < jump->firstStamp - kJumpSeconds && stamp >= jump->before.end - kJumpSeconds;
    if (fillsIn)
    {
        const double frames = std::ceil((jump->firstStamp - stamp) / track.lengths.Usual() - 0.5);
        track.reorderSeen = std::max(track.reorderSeen, static_cast<int>(std::min(frames, 16.0)));
        jump->undone = true;
        // The jump it took as its partner is its stream's own again, for the packets after it.
        Jump* held = jump->partner == Partner::Jumped
                         ? Find(jump->partnerIndex, jump->partnerPlace)
                         : nullptr;
        if (held && held->heldByIndex == index && held->heldByPlace == track.unsurePlace)
        {
            held->heldByIndex = -1;
            if (held->verdict == Verdict::None && !held->undone)
                open.emplace(JumpKey{jump->partnerIndex, jump->partnerPlace}, true);
        }
    }
    else
        jump->confirmed = true;
    Resolve(key);
    // The jump that took this one as its partner learns what it was.
    if (Jump* holder =
            jump->heldByIndex >= 0 ? Find(jump->heldByIndex, jump->heldByPlace) : nullptr)
    {
        if (fillsIn)
            holder->partner = Partner::WentOn;
        Resolve({jump->heldByIndex, jump->heldByPlace});
    }
    return fillsIn;
}

// The packet is read after the other streams' jumps that the view read and that are still open:
// it tells them whether its stream went on, or jumped too (onto their clock, or one of its own).
// A packet of the recording before the jump that an encoder stored after it (its stream's
// pictures so far reaching no further than where the jumping stream's frames had come to) tells
// nothing: the stream's next packets do; so does one that lies before the jump in the file, read
// after it only because the demuxer hands a packet out once its stream's next begins (MPEG-TS;
// an MP4's packets lie in chunks, whose order is no order of time).
// Reordered pictures come in a stamp below the latest shown, so the stream has come as far as its
// latest stamp.
void StampJoins::MeetOthers(View view, ViewState& state, int index, const Track& track,
                            const FilePlace& place, double stamp, Jump* jump)
{
    const double reached = track.started ? std::max(stamp, track.lastStart) : stamp;
    std::vector<JumpKey> met;
    for (auto at = open.begin(); at != open.end();)
    {
        const Jump* other = Find(at->first.first, at->first.second);
        // A packet of a recording this stream was joined on to, after the other stream's frames
        // before its jump and apart from theirs, is on another clock: it does not tell that the
        // other went on. Nor does one after a jump of its stream still undecided there, whose
        // clock is not known yet, nor one of a stream that had not begun there.
        const bool laterRecording =
            !jump && other &&
            ((track.jumped && other->before.place < track.jumpedAt &&
              (OffsetAt(index, track.jumpedAt) != OffsetAt(at->first.first, other->before.place) ||
               OnUnknownClock(index, track))) ||
             BeganAfter(index, other->before.place));
        // Nor does one of a recording without the other stream, which had gone on past that
        // stream's end when it jumped (stored beside the next recording's first packets), far
        // short of where it jumped to: this stream's own next jump tells.
        const bool withoutOther = !jump && other && AfterRecordingWithout(*other) &&
                                  reached < other->firstStamp - StampLine::kNoSyncSeconds;
        if (!other || other->partner != Partner::Unknown || other->undone ||
            other->verdict != Verdict::None)
            at = open.erase(at);
        else if (at->first.first != index && other->blindIn != view && !laterRecording &&
                 !withoutOther && state.jumpsRead.count(at->first) &&
                 !(track.timing.handedOutLate && place < at->first.second) &&
                 (other->apart ? std::abs(reached - other->firstStamp) <= StampLine::kNoSyncSeconds
                               : reached >= other->before.end + kJumpSeconds ||
                                     (jump && std::abs(jump->firstStamp - other->firstStamp) <=
                                                  kRecordingSeconds)))
        {
            met.push_back(at->first);
            at = open.erase(at);
        }
        else
            ++at;
    }
    for (const JumpKey& key : met)
    {
        Jump* other = Find(key.first, key.second);
        if (!other)
            continue;
        // Recordings joined end to end (MPEG-TS) end in both streams before either jumps: frames
        // of this stream's recording before its jump, stored after the other's jump, went on
        // past it, however close the two land.
        const bool wentOnPast = jump && track.started && track.timing.handedOutLate &&
                                key.second.Known() && key.second < jump->before.place;
        // A stream's first packet stamped after the other's last frame before its jump started,
        // short of where that jump lands, begins beside that frame (a recording's sound starting
        // after its first still): on the clock the other stream went on from there.
        const bool beginsBeside = jump && jump->before.end == -kNoEnd &&
                                  stamp >= other->before.lastStart &&
                                  stamp < other->firstStamp - kJumpSeconds;
        if (!jump || wentOnPast || beginsBeside)
            other->partner = Partner::WentOn;
        else if (std::abs(jump->firstStamp - other->firstStamp) <= kRecordingSeconds &&
                 jump->heldByIndex < 0 && multiplexes.InOne(key.second, place))
        {
            Pair(key, index, place, *jump);
            continue;
        }
        else
        {
            // A gap of this stream's own (sound lost) still runs on on its clock. So does a jump
            // that lands where the other's frames before its jump were, as a recording keeps its
            // streams, far short of where they jumped to: a recording's sound, handed out after
            // the still its pictures step on from, joins the recording that still stands in.
            const bool landsBeside = !other->apart &&
                                     std::abs(stamp - other->before.end) <= kRecordingSeconds &&
                                     stamp < other->firstStamp - kRecordingSeconds;
            // Nor is one that lands on this stream's clock, which a join has moved: it follows
            // this stream there (see DecideElsewhere).
            other->partner = (ChangesClock(*jump) && !landsBeside) || LandsOnMovedOther(*other)
                                 ? Partner::Elsewhere
                                 : Partner::WentOn;
        }
        Resolve(key);
    }
}

// Packets of the other stream that lie after the jump in the file but were read before it (an
// MPEG-TS demuxer hands a packet out only once the next one of its stream begins) tell as the
// ones read after it do: where they run past the stream's frames before the jump, on the clock
// they were on then, that stream went on.
void StampJoins::MetBefore(const Tracks& tracks, int index, const FilePlace& place, Jump& jump)
{
    if (jump.partner != Partner::Unknown || jump.apart || jump.blindIn >= 0)
        return;
    const auto wentOn = [&] {
        jump.partner = Partner::WentOn;
        open.erase(JumpKey{index, place});
        Resolve({index, place});
    };
    for (const auto& [other, track] : tracks)
    {
        if (other == index || !track.timing.handedOutLate || !track.started ||
            !(place < track.lastPlace))
            continue;
        if (!track.jumped || !(jump.before.place < track.jumpedAt))
        {
            if (track.lastStart >= jump.before.end + kJumpSeconds)
                return wentOn();
            continue;
        }
        // That stream jumped after this jump in the file, its jump read first. Where its frames
        // before its jump lie after this jump, and ran past this stream's frames before it on
        // their clock, it went on past this one first (a still's step, then a hole in the
        // sound). Else onto a clock that agrees (a recording's sound beginning after a recording
        // without sound), the two are one join.
        const JumpKey otherKey{other, track.jumpedAt};
        const Jump* otherJump = Find(other, track.jumpedAt);
        if (!otherJump)
            continue;
        if (otherJump->before.place.Known() && place < otherJump->before.place &&
            !BeganAfter(other, jump.before.place) &&
            otherJump->before.end >= jump.before.end + kJumpSeconds &&
            (otherJump->before.end <= jump.firstStamp + kRecordingSeconds ||
             !multiplexes.InOne(otherJump->before.place, track.jumpedAt)))
            return wentOn();
        if (place < track.jumpedAt && multiplexes.InOne(place, track.jumpedAt) &&
            open.count(otherKey) && otherJump->partner == Partner::Unknown &&
            otherJump->heldByIndex < 0 &&
            std::abs(otherJump->firstStamp - jump.firstStamp) <= kRecordingSeconds)
            return Pair(otherKey, index, place, jump);
    }
}

// The two jumps are one join: the partner's fate is the pair's. The waiting key is taken by
// value: a caller may pass one held in `open`, which this erases.
void StampJoins::Pair(const JumpKey waiting, int index, const FilePlace& place, Jump& jump)
{
    Jump& other = jumps.at(waiting);
    other.partner = Partner::Jumped;
    other.partnerIndex = index;
    other.partnerPlace = place;
    jump.heldByIndex = waiting.first;
    jump.heldByPlace = waiting.second;
    open.erase(JumpKey{index, place});
    open.erase(waiting);
    Resolve(waiting);
}

// A jump read blind, and another stream's jump still open onto a clock that agrees with it, are
// one join, whichever was read first: the reading that skipped ahead passed no packet of the
// other stream between them, or the main reading, which read them, would have decided it.
void StampJoins::PairBlind(int index, const FilePlace& place, Jump& jump)
{
    for (const auto& [key, isOpen] : open)
    {
        if (key.first == index)
            continue;
        Jump& other = jumps.at(key);
        if ((jump.blindIn < 0 && other.blindIn < 0) || other.partner != Partner::Unknown ||
            other.undone || other.verdict != Verdict::None || other.heldByIndex >= 0 ||
            std::abs(jump.firstStamp - other.firstStamp) > kRecordingSeconds ||
            !(ChangesClock(jump) || ChangesClock(other)))
            continue;
        Pair(key, index, place, jump);
        return;
    }
}

// A packet of a stream that a view knows, stamped past where another stream's blind jump ahead
// landed, in a recording of its own that began before that stream's frames before the jump
// ended: the stream went on, and the jump was that stream's alone.
void StampJoins::PassBlind(View view, int index, const Track& track, double stamp)
{
    std::vector<JumpKey> passed;
    for (const auto& [key, isOpen] : open)
    {
        const Jump& other = jumps.at(key);
        if (key.first == index || other.blindIn < 0 || other.blindIn == view ||
            other.partner != Partner::Unknown || other.undone || other.verdict != Verdict::None)
            continue;
        const bool ahead = other.firstStamp > other.before.end + kJumpSeconds;
        const bool cameFromBefore =
            track.started && track.clockFrom <= other.before.end + kRecordingSeconds;
        if (ahead && cameFromBefore && stamp >= other.firstStamp + kJumpSeconds)
            passed.push_back(key);
    }
    for (const JumpKey& key : passed)
    {
        jumps.at(key).partner = Partner::WentOn;
        open.erase(key);
        Resolve(key);
    }
}

// Whether the jump lands where the other stream's stamps already are, which decides it at once:
// from the recording before that stream's join onto the clock it was joined on, it takes that
// stream's offset; a step on within that stream's stamps (a gap in the sound, a picture of its
// own length, a still screen) is a jump alone. A step back stays a join's to decide.
bool StampJoins::OnOthersClock(int index, Jump& jump, const FilePlace& place, bool ahead,
                               const Tracks& tracks)
{
    for (const auto& [other, track] : tracks)
    {
        // Frames of that stream read before a multiplex began are of the recording before.
        if (other == index || !track.started || OnUnknownClock(other, track) ||
            multiplexes.Begun(track.lastPlace, place) >= 0)
            continue;
        const double reach = track.lastStamp + track.lengths.Usual();
        const auto onItsClock = [from = track.clockFrom, reach](double stamp) {
            return stamp >= from - kRecordingSeconds && stamp <= reach + kRecordingSeconds;
        };
        if (!onItsClock(jump.firstStamp))
            continue;
        jump.confirmed = true;
        if (track.joinedOn && !onItsClock(jump.before.end))
        {
            // Before a gap still undecided, which moves nothing, where the stream was read.
            const FilePlace at = track.jumped && Undecided(other, track.jumpedAt)
                                     ? jumps.at({other, track.jumpedAt}).before.place
                                     : track.lastPlace;
            offsets[index][place] = OffsetAt(other, at);
            jump.verdict = Verdict::Joined;
            return true;
        }
        // A step on no further than where that stream's stamps have come to; one past them may
        // be where both streams jump, which that stream's next packets tell. Where that stream
        // jumped too, from where this one's frames ended (or at the start of the multiplex this
        // one's jump starts) onto a clock that agrees with this one, and that jump still waits on
        // this stream, the two are one join, which MeetOthers pairs: whichever of its jumps it is,
        // as its reading may have read on past several stills since.
        bool jumpedToo = false;
        for (auto waiting = open.lower_bound({other, FilePlace{}});
             waiting != open.end() && waiting->first.first == other; ++waiting)
        {
            const Jump& waitingJump = jumps.at(waiting->first);
            if (waitingJump.partner != Partner::Unknown || waitingJump.undone ||
                waitingJump.verdict != Verdict::None)
                continue;
            jumpedToo |= (std::abs(waitingJump.before.end - jump.before.end) <= kRecordingSeconds ||
                          AtOneMultiplexStart(waitingJump, waiting->first.second, jump, place)) &&
                         std::abs(waitingJump.firstStamp - jump.firstStamp) <= kRecordingSeconds;
        }
        if (ahead && jump.firstStamp <= reach + kJumpSeconds && !jumpedToo)
        {
            jump.verdict = Verdict::Alone;
            return true;
        }
    }
    return false;
}

bool StampJoins::AtOneMultiplexStart(const Jump& a, const FilePlace& aAt, const Jump& b,
                                     const FilePlace& bAt) const
{
    const int64_t begun = multiplexes.Begun(a.before.place, aAt);
    return begun >= 0 && begun == multiplexes.Begun(b.before.place, bAt);
}

// A stream's first packet after another's jump is kept as a jump of its own, its frames before
// it ending nowhere. A reading that read the file's start later (a stream's own) knows the stream
// as begun where it has not begun yet.
bool StampJoins::BeganAfter(int index, const FilePlace& place) const
{
    const auto first = jumps.lower_bound({index, FilePlace{}});
    return first != jumps.end() && first->first.first == index &&
           first->second.before.end == -kNoEnd && place < first->first.second;
}

// The join that began the recording the stream's jump lies in, where it was joined without the
// other stream and that one has read nothing since (null: none such).
const StampJoins::JumpKey* StampJoins::BeganWithoutOther(const JumpKey& key) const
{
    const Jump& jump = jumps.at(key);
    for (auto at = jumps.find(key); at != jumps.begin();)
    {
        --at;
        if (at->first.first != key.first)
            return nullptr;
        const Jump& before = at->second;
        if (before.undone || before.verdict != Verdict::Joined)
            continue;
        const bool withoutOther = before.partner == Partner::Elsewhere &&
                                  before.otherIndex == jump.otherIndex &&
                                  !(before.otherBefore.place < jump.otherBefore.place);
        return withoutOther ? &at->first : nullptr;
    }
    return nullptr;
}

// Whether a stream's first packet lies on a clock of its own: further than the lines trust
// (kNoSyncSeconds) from the stamps of every other stream started on a known clock.
bool StampJoins::ApartFromOthers(int index, double stamp, const Tracks& tracks) const
{
    bool apart = false;
    for (const auto& [other, track] : tracks)
    {
        if (other == index || !track.started || OnUnknownClock(other, track))
            continue;
        const double reach = track.lastStamp + track.lengths.Usual();
        const double from = track.beganUnseen ? -kNoEnd : track.clockFrom;
        if (stamp >= from - StampLine::kNoSyncSeconds && stamp <= reach + StampLine::kNoSyncSeconds)
            return false;
        apart = true;
    }
    return apart;
}

// Whether a stream's first packet, on a clock apart from the other streams begun so far, lies in
// a multiplex before each of their first packets: the demuxer handed theirs out first (MPEG-TS
// hands a picture out once its stream's next one begins, which may lie a recording on). Those
// are then a later recording's start, apart (see StartApart, which a view that read this packet
// before may have taken them for already), and this packet begins its stream plainly.
bool StampJoins::BeginsBeforeApart(int index, const FilePlace& place, const Tracks& tracks) const
{
    bool before = false;
    for (const auto& [other, track] : tracks)
    {
        if (other == index || !track.started || OnUnknownClock(other, track))
            continue;
        const Jump* first = Find(other, track.firstPlace);
        if (multiplexes.Begun(place, track.firstPlace) < 0 ||
            (first ? !(first->apart && first->otherIndex < 0) : track.jumped))
            return false;
        before = true;
    }
    return before;
}

// Whether the stream's first packet, stored before another stream's jump that no reading has
// decided yet, lies where that jump lands, on a clock far from where that stream began: the
// other stream's first recording lay on a clock of its own, and this packet begins the recording
// it jumps to (a Matroska slideshow without sound before a recording whose sound the file stores
// ahead of every picture: its first stamps, 22 hours on, are the second recording's, and move
// with it).
bool StampJoins::BeginsWhereOtherLands(int index, const FilePlace& place, double stamp) const
{
    for (const auto& [key, isOpen] : open)
    {
        const Jump& jump = jumps.at(key);
        const Track* other = FirstSeen(key.first);
        if (key.first != index && other && place < key.second && ChangesClock(jump) &&
            std::abs(jump.firstStamp - stamp) <= kRecordingSeconds &&
            std::abs(other->firstStamp - stamp) > StampLine::kNoSyncSeconds)
            return true;
    }
    return false;
}

// The stream as the view that read its first packet knows it; none where no view did.
const StampJoins::Track* StampJoins::FirstSeen(int index) const
{
    const Track* first = nullptr;
    for (const auto& [view, state] : views)
    {
        const auto found = state.tracks.find(index);
        if (found == state.tracks.end() || !found->second.started || found->second.resumes ||
            found->second.beganUnseen)
            continue;
        if (!first || found->second.firstPlace < first->firstPlace)
            first = &found->second;
    }
    return first;
}

// Takes the stream's first packet for the start of a later recording on a clock of its own,
// waiting for the other streams to come onto it, for every view that has read it.
void StampJoins::StartApart(int index, const Track& track)
{
    const JumpKey key{index, track.firstPlace};
    Jump made;
    made.before = {-kNoEnd, -kNoEnd, 0.0, track.firstPlace};
    made.firstStamp = track.firstStamp;
    made.confirmed = true;
    made.apart = true;
    jumps.emplace(key, made);
    open.emplace(key, true);
    for (auto& [view, state] : views)
    {
        const auto found = state.tracks.find(index);
        if (found == state.tracks.end() || !found->second.started || found->second.jumped ||
            !(found->second.firstPlace == track.firstPlace))
            continue;
        found->second.jumped = true;
        found->second.jumpedAt = key.second;
        state.jumpsRead.emplace(key, 0);
    }
}

void StampJoins::Note(View view, int index, const AVPacket& packet, const FilePlace& place)
{
    const auto viewFound = views.find(view);
    if (viewFound == views.end())
        return;
    ViewState& state = viewFound->second;
    Tracks& tracks = state.tracks;
    const auto found = tracks.find(index);
    if (found == tracks.end())
        return;
    Track& track = found->second;
    const int64_t presented = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
    const double base = track.timing.timeBase;
    if (presented == AV_NOPTS_VALUE)
    {
        // A sound's frame that its parser split from a stamped packet goes on where the frame
        // before it ended.
        if (track.started && !track.timing.picture)
            track.end += track.lengths.Note(std::numeric_limits<double>::quiet_NaN(),
                                            static_cast<double>(packet.duration) * base);
        return;
    }
    const double stamp = static_cast<double>(presented) * base;
    const double decode = packet.dts != AV_NOPTS_VALUE ? static_cast<double>(packet.dts) * base
                                                       : std::numeric_limits<double>::quiet_NaN();
    const bool wasStarted = track.started;
    // How its frames so far ended, before this packet's stamp teaches their lengths.
    const Ending ended = wasStarted ? EndingOf(track) : Ending{-kNoEnd, -kNoEnd, 0.0, place};
    const double length = track.lengths.Note(stamp, static_cast<double>(packet.duration) * base);
    // The lengths the pictures before recorded are belied too: they ended one step after the
    // latest began.
    if (wasStarted && track.lengths.RecordedBelied())
        track.end = std::min(track.end, track.lastStart + length);
    // The packet that fills in behind the jump before it is a reordered picture, no step back:
    // a slideshow's first reordered picture can lie behind by several of its stills.
    const bool fillsIn = Confirm(index, track, stamp);
    Step step = wasStarted && !fillsIn ? StepOf(track, stamp, decode, length) : Step::On;
    // The recording ends where the next multiplex begins, though a still stood on over it.
    if (step == Step::On && wasStarted && !fillsIn &&
        multiplexes.Begun(track.lastPlace, place) >= 0)
        step = stamp < track.lastStart ? Step::Back : Step::Ahead;
    Jump* jump = Find(index, place);
    // A stream's first packet after another's jump begins its stream on its clock: it may be the
    // start of the recording that one jumped to. One taken up afresh tells nothing of where it
    // came from, and one stored before a jump that only another reading has read (a picture's
    // own reading that started far ahead) is no start of the recording after it.
    bool apart =
        !wasStarted && !track.resumes &&
        (ApartFromOthers(index, stamp, tracks) || BeginsWhereOtherLands(index, place, stamp));
    const bool afterJump =
        std::any_of(open.begin(), open.end(),
                    [&state, &place](const auto& entry)
                    {
                        return state.jumpsRead.count(entry.first) || !place.Known() ||
                               entry.first.second < place;
                    });
    // So is one in a multiplex begun after the other streams' frames read so far.
    const bool newMultiplex =
        !wasStarted && std::any_of(tracks.begin(), tracks.end(),
                                   [&](const auto& entry)
                                   {
                                       return entry.first != index && entry.second.started &&
                                              multiplexes.Begun(entry.second.lastPlace, place) >= 0;
                                   });
    if (apart && BeginsBeforeApart(index, place, tracks))
    {
        apart = false;
        for (const auto& [other, otherTrack] : tracks)
            if (other != index && otherTrack.started && !OnUnknownClock(other, otherTrack) &&
                !Find(other, otherTrack.firstPlace))
                StartApart(other, otherTrack);
    }
    const bool begins = !wasStarted && !track.resumes && (afterJump || apart || newMultiplex);
    if (!jump && (step != Step::On || begins))
    {
        Jump made;
        made.before = ended;
        made.firstStamp = stamp;
        made.confirmed = !(track.timing.picture && step == Step::Ahead);
        made.apart = apart;
        for (const auto& [other, otherTrack] : tracks)
            if (other != index && otherTrack.started && !BeganAfter(other, place))
            {
                made.otherIndex = other;
                made.otherBefore = EndingBefore(other, otherTrack, place);
            }
        // Blind: the view does not know where another stream went from where this one's frames
        // before the jump ended.
        for (const auto& [other, otherTrack] : tracks)
            if (other != index && otherTrack.resumes &&
                !(otherTrack.resumedAt <= made.before.end + kJumpSeconds))
                made.blindIn = view;
        // In a file of multiplexes put together, each holds one recording: a jump within one
        // is its stream's alone.
        const bool withinMultiplex = wasStarted && multiplexes.SurelyInOne(track.lastPlace, place);
        if (withinMultiplex)
        {
            made.confirmed = true;
            made.verdict = Verdict::Alone;
        }
        const bool decided =
            withinMultiplex || OnOthersClock(index, made, place, step == Step::Ahead, tracks);
        jump = &jumps.emplace(JumpKey{index, place}, made).first->second;
        // Pictures that step back go on from there, a join or not: the steps of the ones after
        // are counted from it, not from the stamps before that lie above it.
        if (track.timing.picture && step == Step::Back)
            track.lengths.ForgetBefore(track.lengths.Noted() - 1);
        if (tracks.size() == 1)
        {
            // No other stream is played: the stream's own frames tell.
            jump->partner = Partner::Elsewhere;
            Resolve({index, place});
        }
        else if (!decided)
        {
            open.emplace(JumpKey{index, place}, true);
            PairBlind(index, place, *jump);
            MetBefore(tracks, index, place, *jump);
        }
    }
    // A jump another view met first is the file's: this view's stream jumped there too.
    if (jump && !jump->undone)
    {
        track.jumped = true;
        track.jumpedAt = place;
        if (!jump->confirmed)
        {
            track.unsure = true;
            track.unsurePlace = place;
        }
    }
    if (jump)
        state.jumpsRead.emplace(JumpKey{index, place},
                                track.timing.picture ? track.lengths.Noted() - 1 : 0);
    if (!(track.resumes && !wasStarted))
    {
        MeetOthers(view, state, index, track, place, stamp, jump && !jump->undone ? jump : nullptr);
        if (!jump)
            PassBlind(view, index, track, stamp);
    }

    const bool moved = step != Step::On && !(jump && jump->undone);
    track.end = moved || !wasStarted || track.endBound ? stamp + length
                                                       : std::max(track.end, stamp + length);
    track.endBound = !track.timing.picture && !track.lengths.KnowsFrames();
    track.lastStart = moved || !wasStarted ? stamp : std::max(track.lastStart, stamp);
    // A packet without a decoding stamp (Matroska's) leaves none: an older one is no measure of it.
    track.lastDecode = decode;
    track.stampBefore = track.lastStamp;
    track.lastStamp = stamp;
    track.lastPlace = place;
    track.started = true;
    // A recording starts at the stream's first packet, and where it is joined on.
    if (!wasStarted)
    {
        track.clockFrom = stamp;
        track.firstStamp = stamp;
        track.firstPlace = place;
    }
    // Taken up afresh within the recording the copied reading knew it in: that recording goes on.
    // Else it began somewhere before, unseen.
    const bool goesOnCopied = !wasStarted && track.copied &&
                              stamp >= track.copied->clockFrom - kRecordingSeconds &&
                              stamp <= track.copied->reach + StampLine::kNoSyncSeconds;
    if (goesOnCopied)
    {
        track.clockFrom = track.copied->clockFrom;
        track.joinedOn = track.copied->joinedOn;
    }
    if (track.resumes && !wasStarted)
    {
        track.resumedAt = stamp;
        track.beganUnseen = !goesOnCopied;
    }
    if (!jump)
        EndBefore(state, index, track, stamp);
    if (VerdictAt(index, place) == Verdict::Joined)
        JoinedOn(state, index, place, stamp);
    for (auto& [other, otherTrack] : tracks)
        if (other != index)
            otherTrack.stampAtOther = otherTrack.lastStamp;
    if (jumps.size() > 2 * kJumpsKept)
        Forget();
}

// The stream's frames read after another's jump that go on from where they were when it was read,
// ending no later than that jump begins (stored after it, as an interleave by decoding stamps
// puts them), still belong to the recording before it: they end it.
void StampJoins::EndBefore(const ViewState& state, int index, const Track& track, double stamp)
{
    for (const auto& [key, waits] : open)
    {
        Jump& other = jumps.at(key);
        if (key.first != index && other.otherIndex == index && other.partner == Partner::Unknown &&
            state.jumpsRead.count(key) && stamp >= other.otherBefore.lastStart &&
            track.end <= other.before.end + kJumpSeconds)
            other.otherBefore = EndingOf(track);
    }
}

bool StampJoins::Undecided(int index, const FilePlace& place) const
{
    const Jump* jump = Find(index, place);
    return jump && !jump->undone && jump->verdict == Verdict::None;
}

int StampJoins::WaitsOn(int index, const FilePlace& place) const
{
    const Jump* jump = Find(index, place);
    if (!jump || jump->undone || jump->verdict != Verdict::None)
        return -1;
    if (!jump->confirmed)
        return index;
    if (jump->heldByIndex >= 0)
        return WaitsOn(jump->heldByIndex, jump->heldByPlace);
    if (jump->partner == Partner::Jumped)
        return jump->partnerIndex;
    for (const auto& [other, timing] : followed)
        if (other != index)
            return other;
    return -1;
}

// A stream whose latest jump onto another clock (see ChangesClock) the view has read is undecided
// is on no known clock; a smaller step still undecided leaves it where its stamps are.
bool StampJoins::OnUnknownClock(int index, const Track& track) const
{
    if (!track.jumped)
        return false;
    for (auto at = jumps.upper_bound({index, track.lastPlace}); at != jumps.begin();)
    {
        --at;
        if (at->first.first != index)
            break;
        if (!at->second.undone && ChangesClock(at->second))
            return at->second.verdict == Verdict::None;
    }
    return false;
}

bool StampJoins::OtherDueBy(int index, const FilePlace& place) const
{
    const Jump* jump = Find(index, place);
    return jump && jump->otherIndex >= 0 &&
           (jump->apart || OtherEndedAt(*jump) <= EndedAt(index, *jump) + kRecordingSeconds ||
            ChangesClock(*jump) || BeginsMultiplex(place, *jump));
}

// Whether the jump at `place` lies where a multiplex begins, the other stream's frames read when
// it was read all lying before that.
bool StampJoins::BeginsMultiplex(const FilePlace& place, const Jump& jump) const
{
    return multiplexes.Begun(jump.before.place, place) >= 0 &&
           (jump.otherIndex < 0 || multiplexes.Begun(jump.otherBefore.place, place) >= 0);
}

bool StampJoins::BeginsApart(int index, const FilePlace& place) const
{
    const Jump* jump = Find(index, place);
    return jump && jump->apart;
}

bool StampJoins::HasRead(View view, int index, const FilePlace& place) const
{
    const auto found = views.find(view);
    return found != views.end() && found->second.jumpsRead.count({index, place}) != 0;
}

bool StampJoins::Blind(int index, const FilePlace& place, View view) const
{
    const Jump* jump = Find(index, place);
    return jump && jump->blindIn >= 0 && (view < 0 || jump->blindIn == view);
}

void StampJoins::DecideWithout(int index, const FilePlace& place)
{
    // Each jump is forced once in a pass: forced again for every jump after it, a run of jumps
    // that wait on each other was forced twice as often for each one more.
    const bool outermost = forcing.empty();
    if (!outermost && forcing.count({index, place}))
        return;
    Jump* jump = Find(index, place);
    if (!jump || jump->undone || jump->verdict != Verdict::None)
        return;
    jump->confirmed = true;
    if (jump->heldByIndex >= 0)
    {
        const Jump* holder = Find(jump->heldByIndex, jump->heldByPlace);
        if (holder && !holder->undone && holder->verdict == Verdict::None)
        {
            DecideWithout(jump->heldByIndex, jump->heldByPlace);
            return;
        }
        jump->heldByIndex = -1;
    }
    // A jump read blind that no reading could decide is taken as the stream's own: what the other
    // stream did there is not known, not absent. But one further than a frame lasts is a break no
    // frame stands over: it is decided as where the other stream has no packet after it.
    if (jump->partner == Partner::Unknown)
    {
        const bool pastAFrame =
            std::abs(jump->firstStamp - jump->before.lastStart) > kLongestFrameSeconds;
        jump->partner = jump->blindIn >= 0 && !pastAFrame ? Partner::WentOn : Partner::Elsewhere;
    }
    else if (Jump* partner = jump->partner == Partner::Jumped
                                 ? Find(jump->partnerIndex, jump->partnerPlace)
                                 : nullptr)
        partner->confirmed = true;
    // Nothing more is read for it: the jumps before it are decided as they stand, then it.
    const JumpKey key{index, place};
    forcing.insert(key);
    for (const JumpKey& before : UndecidedBefore(key))
        DecideWithout(before.first, before.second);
    // Inside another jump's forcing, that jump (before this one) is still undecided: this one
    // waits for it and is decided right after it.
    if (outermost)
    {
        forcing.clear();
        DecideAndRelease(key);
        // What nothing more can decide is the stream's own: a reader asks until it is decided.
        if (Jump* left = Find(index, place); left && !left->undone && left->verdict == Verdict::None)
            left->verdict = Verdict::Alone;
    }
    else
        Resolve(key);
}

bool StampJoins::ConfirmWithout(int index, const FilePlace& place)
{
    Jump* jump = Find(index, place);
    if (!jump || jump->undone || jump->verdict != Verdict::None || jump->confirmed ||
        jump->blindIn >= 0)
        return false;
    jump->confirmed = true;
    Resolve({index, place});
    if (jump->heldByIndex >= 0)
        Resolve({jump->heldByIndex, jump->heldByPlace});
    return true;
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
    const Jump* jump = Find(index, place);
    return jump && !jump->undone ? jump->verdict : Verdict::None;
}

double StampJoins::End(View view, int index) const
{
    const auto viewFound = views.find(view);
    if (viewFound == views.end())
        return -std::numeric_limits<double>::infinity();
    const auto found = viewFound->second.tracks.find(index);
    return found != viewFound->second.tracks.end() && found->second.started
               ? found->second.end
               : -std::numeric_limits<double>::infinity();
}

StampJoins::Beside StampJoins::LastOfOther(View view, int index) const
{
    const auto viewFound = views.find(view);
    if (viewFound == views.end())
        return {};
    const Tracks& tracks = viewFound->second.tracks;
    const auto self = tracks.find(index);
    if (self == tracks.end())
        return {};
    const Track& own = self->second;
    if (own.stampBefore - own.stampAtOther > StampLine::kNoSyncSeconds)
        return {};
    // Muxers store packets by their decoding stamps, which a slideshow's reordered pictures hold
    // far behind the stamps they are shown at (the packet's own two stamps tell how far, before
    // its steps are known); its latest picture lasts as long as its step, and a demuxer that
    // hands packets out late may hold the ones stored after it.
    for (const auto& [other, track] : tracks)
        if (other != index && track.started)
        {
            const int heldBack = track.timing.handedOutLate ? StreamTiming::kFramesHeldBack : 0;
            const bool decodes = !std::isnan(track.lastDecode);
            const double lead = decodes ? std::max(track.lastStamp - track.lastDecode, 0.0) : 0.0;
            return {decodes ? track.lastDecode : track.lastStamp,
                    (std::max(track.timing.reorderFrames, track.reorderSeen) + 1 + heldBack) *
                            track.lengths.LastStep() +
                        lead,
                    other, track.lastPlace};
        }
    return {};
}

double StampJoins::OnJoinsTime(int index, const FilePlace& place, const Beside& beside) const
{
    if (beside.index < 0)
        return beside.stamp;
    const double moved = OffsetAt(beside.index, beside.place);
    return moved == OffsetAt(index, place) ? beside.stamp + moved
                                           : std::numeric_limits<double>::quiet_NaN();
}

} // namespace video_detail
} // namespace plat
