#include "platform/video/StampLine.h"

#include <algorithm>
#include <cmath>

namespace plat
{
namespace video_detail
{

bool StampLine::NeedsAhead(const FrameStamp& frame, const FrameStamp* next) const
{
    if (!std::isfinite(frame.stamp))
        return false;
    if (rules.kind == Kind::Sound)
        return !rules.stampsPlaceStartOnly &&
               (!startTaken || std::abs(Due(frame) - end) > kToleranceSeconds ||
                (next && Stands(frame, *next)));
    return frame.stamp <= lastStamp || Due(frame) > end + kGapSeconds;
}

double StampLine::Place(const FrameStamp& frame, const std::vector<FrameStamp>& ahead)
{
    extraSamples = 0;
    const double start =
        rules.kind == Kind::Sound ? PlaceSound(frame, ahead) : PlacePicture(frame, ahead);
    end = start + frame.length + (outputRate > 0 ? double(extraSamples) / outputRate : 0.0);
    return start;
}

double StampLine::PlaceSound(const FrameStamp& given, const std::vector<FrameStamp>& ahead)
{
    if (rules.stampsPlaceStartOnly)
    {
        if (startTaken || !std::isfinite(given.stamp))
            return end;
        startTaken = true;
        return Due(given);
    }
    // A frame dropped ends where the line was.
    if (cutLeft > 0)
    {
        --cutLeft;
        return end - given.length;
    }
    if (CutBefore(given, ahead))
        return end - given.length;
    if (!std::isfinite(given.stamp))
        return end;
    FrameStamp frame = given;
    const bool first = !startTaken;
    if (first)
    {
        startTaken = true;
        frame.stamp = StartStamp(frame, ahead);
    }
    const double difference = Due(frame) - end;
    if (std::abs(difference) <= kToleranceSeconds)
    {
        FollowDrift(difference, frame.length);
        return end;
    }
    const Verdict verdict = JudgeSound(frame, ahead, first);
    // A jump past kNoSyncSeconds that no picture beside it vouches for is not believed either.
    // The first frame is no jump: its stamp sets the start wherever the sound was stored (the
    // sound of a recording after a slideshow without sound, stored before all the pictures), up
    // to as long as a picture may last (a start a day on, with nothing stored beside it, would
    // hold the video a day). A picture beside that the sound going on from the line lies as far
    // from tells nothing of a step: the muxer stored the sound that far ahead of a still whose
    // next picture it has not come to yet.
    const bool unvouched = !std::isfinite(frame.beside) && std::abs(difference) > kNoSyncSeconds &&
                           (!first || std::abs(difference) > kLongestFrameSeconds);
    FrameStamp goingOn = frame;
    goingOn.stamp -= difference;
    const bool far = FarFromBeside(frame) && (first || !FarFromBeside(goingOn));
    if (!frame.joined && (far || unvouched))
    {
        // Stamps that go on from here are a break; a lone damaged one keeps the line.
        if (verdict == Verdict::Holds)
        {
            Break(frame);
            drift = 0.0;
        }
        return end;
    }
    if (verdict != Verdict::Holds)
        return end;
    drift = 0.0;
    return Due(frame);
}

// The stamp the first frame of sound starts at: its own, unless the sound after it goes on from
// another one together (a codec's priming frame stamped apart from the sound it leads in).
double StampLine::StartStamp(const FrameStamp& frame, const std::vector<FrameStamp>& ahead)
{
    double elapsed = frame.length;
    double least = std::numeric_limits<double>::infinity();
    double most = -least;
    for (const FrameStamp& next : ahead)
    {
        if (std::isfinite(next.stamp))
        {
            least = std::min(least, next.stamp - elapsed);
            most = std::max(most, next.stamp - elapsed);
        }
        elapsed += next.length;
    }
    const double together = (least + most) / 2.0;
    const bool othersAgree = most - least <= 2.0 * kToleranceSeconds;
    return othersAgree && std::abs(together - frame.stamp) > kToleranceSeconds ? together
                                                                               : frame.stamp;
}

// Whether the sound after the frame goes on from the frame's stamp, comes back to the line of the
// frames before it, or does neither (stamps that stop or run at a speed of their own, or nothing
// after the frame to tell, but for the first, whose stamp sets the start).
StampLine::Verdict StampLine::JudgeSound(const FrameStamp& frame,
                                         const std::vector<FrameStamp>& ahead, bool first) const
{
    const double difference = Due(frame) - end;
    double elapsed = frame.length;
    double least = 0.0;
    double most = 0.0;
    bool told = false;
    for (const FrameStamp& next : ahead)
    {
        if (std::isfinite(next.stamp))
        {
            // How far the next stamp strays from going on from this one, and so how far it
            // lies from the line the frames before this one make.
            const double strays = next.stamp - (frame.stamp + elapsed);
            const double fromBefore = difference + strays;
            if (std::abs(fromBefore) <= kToleranceSeconds)
                return Verdict::Returns;
            least = std::min(least, strays);
            most = std::max(most, strays);
            if (fromBefore * difference < 0.0 || most - least > 2.0 * kToleranceSeconds)
                return Verdict::Neither;
            told = true;
        }
        elapsed += next.length;
    }
    return told || first ? Verdict::Holds : Verdict::Neither;
}

// A frame stands when the frame after it is stamped less than half its length after it.
bool StampLine::Stands(const FrameStamp& frame, const FrameStamp& next)
{
    return std::isfinite(frame.stamp) && std::isfinite(next.stamp) &&
           next.stamp - frame.stamp < frame.length / 2.0;
}

// Whether the frame begins a cut's lead-in: it and at least one frame after it stand, the frame
// that ends the run is stamped within one frame's time of it, and the stamps step back there:
// the frame after the run goes on from the run's stamps, leaving its samples behind, where stamps
// that are merely coarse (several frames sharing one) catch up with the samples. The samples are
// laid from where the run plays: the line's end, when the frame lies within the noise of it (a
// join's overlap behind a line running late). The run is dropped, the frame that ends it plays.
bool StampLine::CutBefore(const FrameStamp& frame, const std::vector<FrameStamp>& ahead)
{
    if (ahead.empty() || !Stands(frame, ahead.front()))
        return false;
    size_t ends = 0;
    while (ends + 1 < ahead.size() && Stands(ahead[ends], ahead[ends + 1]))
        ++ends;
    if (ends == 0 || ends + 1 >= ahead.size())
        return false;
    const FrameStamp& last = ahead[ends];
    const FrameStamp& after = ahead[ends + 1];
    const double lateness = end - Due(frame);
    double samplesEnd = frame.stamp + frame.length +
                        (startTaken && std::abs(lateness) <= kToleranceSeconds ? lateness : 0.0);
    for (size_t at = 0; at <= ends; ++at)
        samplesEnd += ahead[at].length;
    const double stampsEnd = last.stamp + last.length;
    const bool withinAFrame = last.stamp - frame.stamp < frame.length;
    const bool goesOnFromStamps =
        std::abs(after.stamp - stampsEnd) <= kToleranceSeconds &&
        std::abs(after.stamp - stampsEnd) < std::abs(after.stamp - samplesEnd);
    if (!withinAFrame || !goesOnFromStamps || samplesEnd - after.stamp <= kToleranceSeconds)
        return false;
    cutLeft = ends;
    return true;
}

// The difference within the noise is averaged, and what the average holds past the dead zone is
// made up by playing the frame a little longer (stamps ahead of the samples) or shorter.
void StampLine::FollowDrift(double difference, double length)
{
    if (outputRate <= 0)
        return;
    drift += (difference - drift) * std::min(length / kDriftAverageSeconds, 1.0);
    const double beyond = std::max(std::abs(drift) - kDriftDeadZone, 0.0);
    const double stretch = std::min(beyond / kDriftCatchUpSeconds, kMostStretch);
    extraSamples =
        static_cast<int>(std::llround(std::copysign(stretch, drift) * length * outputRate));
}

double StampLine::PlacePicture(const FrameStamp& frame, const std::vector<FrameStamp>& ahead)
{
    if (!std::isfinite(frame.stamp))
        return end;
    double start = Due(frame);
    if (NeedsAhead(frame) && !Overlaps(frame))
    {
        if (PictureStrays(frame, ahead))
            return StrayStart(ahead);
        // Pictures are often stored far from their time (an encoder holds a slideshow's back,
        // reordering moves them by as much), so only the first is judged by the sound beside it:
        // one timed a thousand seconds after the sound it is stored after.
        const bool first = !std::isfinite(lastStamp);
        const double since = first ? 0.0 : lastStart;
        const bool tooLong = start - since > kLongestFrameSeconds;
        if (frame.stamp <= lastStamp || tooLong || (first && FarFromBeside(frame)))
        {
            Break(frame);
            start = end;
        }
    }
    lastStamp = frame.stamp;
    lastStart = start;
    return start;
}

// A stamp is a stray when the frames after it go back behind it to where the frames before it
// were, or (a stamp that went back) go on from where they were.
bool StampLine::PictureStrays(const FrameStamp& frame, const std::vector<FrameStamp>& ahead) const
{
    const bool back = frame.stamp <= lastStamp;
    return std::any_of(ahead.begin(), ahead.end(),
                       [&](const FrameStamp& next) {
                           return back ? next.stamp > lastStamp
                                       : next.stamp < frame.stamp && !(next.stamp <= lastStamp);
                       });
}

// A stray plays on from the line. Where the next picture is due no later than that, the stray
// takes half the time since the picture before it started instead: played on, the next would
// start with it and it would never be shown (a decoder's guess one frame late, as MPEG-2 in
// MPEG-PS gives the pictures whose packets carry no stamp, corrected by the next one's own).
double StampLine::StrayStart(const std::vector<FrameStamp>& ahead) const
{
    if (ahead.empty() || !std::isfinite(ahead.front().stamp))
        return end;
    const double next = Due(ahead.front());
    return next <= end && next > lastStart ? (lastStart + next) / 2.0 : end;
}

bool StampLine::Overlaps(const FrameStamp& frame) const
{
    const double back = lastStamp - frame.stamp;
    return back > 0.0 && back <= (rules.reorderFrames + 1) * frame.length;
}

bool StampLine::FarFromBeside(const FrameStamp& frame)
{
    return std::abs(frame.stamp - frame.beside) > kNoSyncSeconds + frame.besideReach;
}

} // namespace video_detail
} // namespace plat
