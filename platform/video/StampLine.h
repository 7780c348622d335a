#pragma once

#include <limits>

namespace plat
{
namespace video_detail
{

// Places the frames of one stream on the video's time line from their stamps, trusting them
// within reason, as FFmpeg's own player does. Stamps are seconds on the line (NaN for a frame
// that has none); a frame's length is how long it plays.
//
// A frame whose stamp leaves the line (see NeedsNext) is judged with the next frame's stamp
// when the caller can give it: if the next frame goes on from where this one would have ended
// had it followed on, this stamp alone is bad and the frame follows on. So one damaged stamp
// costs at most one frame's time, whatever it says.
class StampLine
{
  public:
    enum class Kind
    {
        // Sound plays its decoded samples on: a stamp is compared with where the frame before
        // ended by its stamp, and only a real gap (more than kGapSeconds and within
        // kNoSyncSeconds) is kept, as silence before the frame. Strays from rounding, jitter,
        // byte-counted stamps of sound of a varying rate or a header's rate a little off, a
        // jump back and a jump past kNoSyncSeconds all follow on.
        Sound,
        // A picture keeps to its stamps, gaps included, but a stamp not later than the one
        // before (files joined end to end), or one further past the frame before than
        // kNoSyncSeconds, is a break: the frame follows on from the frame before, and the
        // frames after it from there.
        Picture,
    };

    static constexpr double kGapSeconds = 0.5;
    static constexpr double kNoSyncSeconds = 10.0;
    static constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

    explicit StampLine(Kind kind) : kind(kind) {}

    // Whether a frame so stamped leaves the line, and so wants the next frame's stamp.
    bool NeedsNext(double stamp) const;
    // Where the frame starts on the line. For sound, what lies between the end of the frame
    // before and this start is a gap.
    double Place(double stamp, double length, double next = kUnknown);
    // Where the last frame placed ends.
    double End() const { return end; }
    // Moves the last frame placed, and the line after it, by `seconds` (earlier, when
    // negative): a picture waiting for its time that cannot wait so long comes sooner.
    void Shift(double seconds);

  private:
    double Jump(double stamp) const;
    bool Back(double stamp) const;
    bool NextGoesOnFromHere(double next, double length) const;
    double PlaceSound(double stamp);
    double PlacePicture(double stamp);

    Kind kind;
    double end = 0.0;
    // Sound: where the frame before ended by its stamp. Picture: what is added to the stamps
    // since the last break, and the last stamp taken.
    double stampEnd = 0.0;
    double offset = 0.0;
    double lastStamp = kUnknown;
};

} // namespace video_detail
} // namespace plat
