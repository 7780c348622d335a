#include "platform/video/StampLine.h"

#include <algorithm>
#include <cmath>

namespace plat
{
namespace video_detail
{

bool StampLine::NeedsAhead(const FrameStamp& frame) const
{
    if (!std::isfinite(frame.stamp))
        return false;
    if (rules.kind == Kind::Sound)
        return !rules.stampsPlaceStartOnly &&
               (!startTaken || std::abs(Due(frame) - end) > kToleranceSeconds);
    return frame.stamp <= lastStamp || Due(frame) > end + kGapSeconds;
}

double StampLine::Place(const FrameStamp& frame, const std::vector<FrameStamp>& ahead)
{
    const double start =
        rules.kind == Kind::Sound ? PlaceSound(frame, ahead) : PlacePicture(frame, ahead);
    end = start + frame.length;
    return start;
}

double StampLine::PlaceSound(const FrameStamp& given, const std::vector<FrameStamp>& ahead)
{
    if (!std::isfinite(given.stamp) || (rules.stampsPlaceStartOnly && startTaken))
        return end;
    FrameStamp frame = given;
    const bool first = !startTaken;
    if (first)
    {
        startTaken = true;
        if (rules.stampsPlaceStartOnly)
            return Due(frame);
        otherBreaks = frame.otherBreaks;
        frame.stamp = StartStamp(frame, ahead);
    }
    if (std::abs(Due(frame) - end) <= kToleranceSeconds)
    {
        otherBreaks = std::max(otherBreaks, frame.otherBreaks);
        return end;
    }
    const Verdict verdict = JudgeSound(frame, ahead, first);
    if (OtherBroke(frame, ahead))
    {
        Break(frame);
        return end;
    }
    // A jump past kNoSyncSeconds that no picture beside it vouches for is not believed either.
    const bool unvouched =
        !std::isfinite(frame.beside) && std::abs(Due(frame) - end) > kNoSyncSeconds;
    if (FarFromBeside(frame) || unvouched)
    {
        // Stamps that go on from here are a break; a lone damaged one keeps the line.
        if (verdict == Verdict::Holds)
            Break(frame);
        return end;
    }
    return verdict == Verdict::Holds ? Due(frame) : end;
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

// Whether the picture's stamps broke in the file between the frame before and the sound that
// holds this frame's stamp: files joined end to end, which both streams follow on from.
bool StampLine::OtherBroke(const FrameStamp& frame, const std::vector<FrameStamp>& ahead)
{
    uint32_t seen = frame.otherBreaks;
    for (const FrameStamp& next : ahead)
        seen = std::max(seen, next.otherBreaks);
    const bool broke = seen > otherBreaks;
    otherBreaks = seen;
    return broke;
}

double StampLine::PlacePicture(const FrameStamp& frame, const std::vector<FrameStamp>& ahead)
{
    if (!std::isfinite(frame.stamp))
        return end;
    double start = Due(frame);
    if (NeedsAhead(frame))
    {
        if (PictureStrays(frame, ahead))
            return end;
        // Pictures are often stored far from their time (an encoder holds a slideshow's back,
        // reordering moves them by as much), so only the first is judged by the sound beside it:
        // one timed a thousand seconds after the sound it is stored after.
        const bool first = !std::isfinite(lastStamp);
        const double since = first ? 0.0 : lastStart;
        if (frame.stamp <= lastStamp || start - since > rules.longestFrame ||
            (first && FarFromBeside(frame)))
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

bool StampLine::FarFromBeside(const FrameStamp& frame)
{
    return std::abs(frame.stamp - frame.beside) > kNoSyncSeconds;
}

void StampLine::Shift(double seconds)
{
    end += seconds;
    offset += seconds;
}

} // namespace video_detail
} // namespace plat
