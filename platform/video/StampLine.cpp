#include "platform/video/StampLine.h"

#include <cmath>

namespace plat
{
namespace video_detail
{

double StampLine::Jump(double stamp) const
{
    return kind == Kind::Sound ? stamp - stampEnd : stamp + offset - end;
}

bool StampLine::Back(double stamp) const
{
    return kind == Kind::Picture && stamp <= lastStamp;
}

bool StampLine::NeedsNext(double stamp) const
{
    if (!std::isfinite(stamp))
        return false;
    const double jump = Jump(stamp);
    return Back(stamp) || jump > kGapSeconds || (kind == Kind::Sound && jump < -kGapSeconds);
}

// The next frame goes on from where this one would end had it followed on.
bool StampLine::NextGoesOnFromHere(double next, double length) const
{
    if (!std::isfinite(next))
        return false;
    if (kind == Kind::Sound)
        return std::abs(next - (stampEnd + length)) <= kGapSeconds;
    return !(next <= lastStamp) && next + offset - (end + length) <= kGapSeconds;
}

double StampLine::Place(double stamp, double length, double next)
{
    const bool alone = NeedsNext(stamp) && NextGoesOnFromHere(next, length);
    double start = end;
    if (std::isfinite(stamp) && !alone)
        start = kind == Kind::Sound ? PlaceSound(stamp) : PlacePicture(stamp);
    // An untimed frame, or one whose stamp alone is bad, follows on.
    if (kind == Kind::Sound)
        stampEnd += length;
    end = start + length;
    return start;
}

double StampLine::PlaceSound(double stamp)
{
    const double jump = stamp - stampEnd;
    stampEnd = stamp;
    return jump > kGapSeconds && jump <= kNoSyncSeconds ? end + jump : end;
}

double StampLine::PlacePicture(double stamp)
{
    if (Back(stamp) || stamp + offset - end > kNoSyncSeconds)
        offset = end - stamp;
    lastStamp = stamp;
    return stamp + offset;
}

void StampLine::Shift(double seconds)
{
    end += seconds;
    offset += seconds;
}

} // namespace video_detail
} // namespace plat
