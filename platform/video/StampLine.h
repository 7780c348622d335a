#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace plat
{
namespace video_detail
{

// What is known of a decoded frame when it is placed on the line.
struct FrameStamp
{
    static constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

    // Seconds on the line by the frame's own stamp; NaN for a frame that has none.
    double stamp = kUnknown;
    // How long it plays.
    double length = 0.0;
    // The other stream's stamp read last before the frame's packet in the file (NaN: none yet),
    // and how many breaks the other stream's stamps had made in the file by then.
    double beside = kUnknown;
    uint32_t otherBreaks = 0;
};

// The one place that decides where the frames of a stream sit on the video's time line, judging
// each stamp by the file as a whole, as the players that keep time best do:
//
// - Sound plays its decoded samples on, and its stamps are followed by a running difference:
//   where the samples have put the track against where its stamps say. A difference within
//   kToleranceSeconds is noise. A larger one is followed only when it holds for kHoldSeconds of
//   the sound that comes after it (silence for sound missing, sound dropped for sound repeated);
//   one that comes back (a stray: jitter, rounding, a few damaged stamps) or keeps moving
//   (stamps that stop, or run at another speed) is never followed. The first stamp sets the
//   start (unless the sound after it goes on together from another: a codec's priming frame).
// - Sound in AVI: its stamps are counts of bytes or chunks over rates the header declares, which
//   writers get wrong; they place the start only, and the samples play on.
// - A picture lasts until the next one's stamp, up to the longest frame the container allows
//   (an hour; 10 s in MPEG-TS and MPEG-PS, whose stamps may break). A stamp not later than the
//   one before (files joined end to end, stamps that stand) or past that is a break: the frame
//   follows on after the one before has lasted its own time, and the frames after it from
//   there. A stamp that the next few frames go back behind was a stray, and its frame follows
//   on alone.
// - Both: a stamp further than kNoSyncSeconds from the other stream's stored beside it in the
//   file is damage or a break, never a gap: the frame follows on. So is a sound's jump that far
//   with no picture beside it to vouch for it. Pictures, often stored far from their time, are
//   judged so only at their first. A jump the sound makes where the picture's stamps break too
//   is one break both follow on from.
class StampLine
{
  public:
    enum class Kind
    {
        Sound,
        Picture,
    };

    struct Rules
    {
        Kind kind = Kind::Sound;
        // Sound: only the first stamp is taken (AVI).
        bool stampsPlaceStartOnly = false;
        // Picture: the longest a frame lasts until the next one's stamp.
        double longestFrame = kLongestFrameSeconds;
    };

    static constexpr double kToleranceSeconds = 0.04;
    static constexpr double kHoldSeconds = 1.0;
    static constexpr double kGapSeconds = 0.5;
    static constexpr double kNoSyncSeconds = 10.0;
    static constexpr double kLongestFrameSeconds = 3600.0;
    static constexpr double kLongestBrokenFrameSeconds = 10.0;
    // The frames after a picture's odd stamp that tell whether it was a stray.
    static constexpr size_t kPicturesAhead = 4;

    explicit StampLine(const Rules& rules) : rules(rules) {}

    const Rules& GetRules() const { return rules; }
    // Whether the frame is judged by the frames after it (see Place).
    bool NeedsAhead(const FrameStamp& frame) const;
    // Where the frame starts on the line; `ahead` are the frames after it that judge it, as many
    // as the reader holds: those starting within kHoldSeconds after it, or the next
    // kPicturesAhead pictures. For sound, what lies between the end of the frame before and this
    // start is a gap; a start before it is sound repeated.
    double Place(const FrameStamp& frame, const std::vector<FrameStamp>& ahead);
    // Where the last frame placed ends.
    double End() const { return end; }
    // Moves the last frame placed, and the line after it, by `seconds` (earlier, when
    // negative): a picture waiting for its time that cannot wait so long comes sooner.
    void Shift(double seconds);

  private:
    enum class Verdict
    {
        Holds,   // the frames after it go on from its stamp
        Returns, // they come back to where the frames before it were
        Neither,
    };

    double Due(const FrameStamp& frame) const { return frame.stamp + offset; }
    double PlaceSound(const FrameStamp& given, const std::vector<FrameStamp>& ahead);
    static double StartStamp(const FrameStamp& frame, const std::vector<FrameStamp>& ahead);
    double PlacePicture(const FrameStamp& frame, const std::vector<FrameStamp>& ahead);
    Verdict JudgeSound(const FrameStamp& frame, const std::vector<FrameStamp>& ahead,
                       bool first) const;
    bool OtherBroke(const FrameStamp& frame, const std::vector<FrameStamp>& ahead);
    bool PictureStrays(const FrameStamp& frame, const std::vector<FrameStamp>& ahead) const;
    static bool FarFromBeside(const FrameStamp& frame);
    void Break(const FrameStamp& frame) { offset = end - frame.stamp; }

    Rules rules;
    // Where the last frame placed ends, and what is added to a stamp to place it.
    double end = 0.0;
    double offset = 0.0;
    // Sound: whether a stamp was taken yet.
    bool startTaken = false;
    // Picture: the last stamp taken and where its frame started.
    double lastStamp = FrameStamp::kUnknown;
    double lastStart = 0.0;
    // Sound: the other stream's breaks when the frame before was placed.
    uint32_t otherBreaks = 0;
};

} // namespace video_detail
} // namespace plat
