#pragma once

#include "platform/video/StreamTiming.h"

#include <cstddef>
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
    // and how far from it that stream's time may lie.
    double beside = kUnknown;
    double besideReach = 0.0;
    // It begins a recording joined on: the joins placed it, which the stamps beside it in the
    // recording before cannot gainsay.
    bool joined = false;
};

// The one place that decides where the frames of a stream sit on the video's time line, judging
// each stamp by the file as a whole, as the players that keep time best do. The reader has moved
// the stamps after a join of recordings already, so both streams follow on there (StampJoins).
//
// - Sound plays its decoded samples on, and its stamps are followed by a running difference:
//   where the samples have put the track against where its stamps say.
//   - A difference within kToleranceSeconds is noise, and its average is followed smoothly: the
//     sound is resampled by up to kMostStretch (as FFmpeg's player does), so stamps that drift
//     from the samples by up to a few percent (two clocks) are followed without a hole.
//   - A larger one is a step, followed only when it holds for kHoldSeconds of the sound that
//     comes after it: silence for sound missing, sound dropped for sound repeated. One that
//     comes back (a stray: jitter, rounding, a few damaged stamps) is never followed, nor one
//     that keeps moving by more than the noise within that second (stamps that stop, or run
//     far off the samples' speed).
//   - The first stamp sets the start (unless the sound after it goes on together from another:
//     a codec's priming frame).
//   - A run of frames stamped within one frame's time, after which the stamps go on from there,
//     is sound a cut removed (a piece cut out of a longer file keeps its lead-in when pieces are
//     joined): it is dropped at once.
// - Sound in AVI: its stamps are counts of bytes or chunks over rates the header declares, which
//   writers get wrong; they place the start only, and the samples play on.
// - A picture lasts until the next one's stamp, up to kLongestFrameSeconds (a slideshow's
//   pictures, or a still screen left out, in every container: where stamps may break, the joins
//   have found the breaks both streams make). A stamp not later than the one before (stamps that
//   stand, damage) or past that is a break: the frame follows on after the one before has lasted
//   its own time, and the frames after it from there. A stamp that the next few frames go back
//   behind was a stray, and its frame follows on alone. A stamp back behind the one before by no
//   more than the stream's reordering and a frame overlaps the frames placed before it (a cut's
//   lead-in joined after the B-frames that end the piece before it): it keeps its stamp, so the
//   picture skips it, and the line stays.
// - Both: a stamp further than kNoSyncSeconds from the other stream's stored beside it in the
//   file is damage or a break, never a gap: the frame follows on. So is a sound's jump that far
//   with no picture beside it to vouch for it; a sound's frame that begins a recording joined on
//   is placed where the join put it. Pictures, often stored far from their time, are judged so
//   only at their first.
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
        // Picture: how many frames its stamps may lead the ones after them by (B-frames).
        int reorderFrames = 0;
    };

    static constexpr double kToleranceSeconds = 0.04;
    static constexpr double kHoldSeconds = 1.0;
    static constexpr double kGapSeconds = 0.5;
    static constexpr double kNoSyncSeconds = 10.0;
    // The frames after a picture's odd stamp that tell whether it was a stray.
    static constexpr size_t kPicturesAhead = 4;
    // Following the noise: its average over kDriftAverageSeconds of sound, less kDriftDeadZone,
    // is made up over kDriftCatchUpSeconds, resampling by kMostStretch at most. A steady drift r
    // is followed kDriftDeadZone + r x kDriftCatchUpSeconds behind: within the tolerance up to
    // about 2.5%.
    static constexpr double kDriftAverageSeconds = 0.5;
    static constexpr double kDriftDeadZone = 0.015;
    static constexpr double kDriftCatchUpSeconds = 1.0;
    static constexpr double kMostStretch = 0.1;

    explicit StampLine(const Rules& rules) : rules(rules) {}

    const Rules& GetRules() const { return rules; }
    // Sound: the rate of the samples that play, in which a frame is lengthened or shortened to
    // follow a drift; none (0): frames keep their lengths.
    void SetOutputRate(int samplesPerSecond) { outputRate = samplesPerSecond; }
    // Whether the frame is judged by the frames after it (see Place); `next` is the frame after
    // it when one is at hand.
    bool NeedsAhead(const FrameStamp& frame, const FrameStamp* next = nullptr) const;
    // Where the frame starts on the line; `ahead` are the frames after it that judge it, as many
    // as the reader holds: those starting within kHoldSeconds after it, or the next
    // kPicturesAhead pictures. For sound, what lies between the end of the frame before and this
    // start is a gap; a start before it is sound repeated, dropped.
    double Place(const FrameStamp& frame, const std::vector<FrameStamp>& ahead);
    // Sound: the samples (at the output rate) that the frame just placed plays longer than its
    // own, or shorter when negative, to follow a drift.
    int ExtraSamples() const { return extraSamples; }
    // Where the last frame placed ends.
    double End() const { return end; }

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
    Verdict JudgeSound(const FrameStamp& frame, const std::vector<FrameStamp>& ahead,
                       bool first) const;
    bool CutBefore(const FrameStamp& frame, const std::vector<FrameStamp>& ahead);
    static bool Stands(const FrameStamp& frame, const FrameStamp& next);
    void FollowDrift(double difference, double length);
    double PlacePicture(const FrameStamp& frame, const std::vector<FrameStamp>& ahead);
    bool PictureStrays(const FrameStamp& frame, const std::vector<FrameStamp>& ahead) const;
    double StrayStart(const std::vector<FrameStamp>& ahead) const;
    bool Overlaps(const FrameStamp& frame) const;
    static bool FarFromBeside(const FrameStamp& frame);
    void Break(const FrameStamp& frame) { offset = end - frame.stamp; }

    Rules rules;
    int outputRate = 0;
    // Where the last frame placed ends, and what is added to a stamp to place it.
    double end = 0.0;
    double offset = 0.0;
    // Sound: whether a stamp was taken yet; the frames of a cut still to drop; the running
    // difference's average, and the samples the frame just placed was stretched by.
    bool startTaken = false;
    size_t cutLeft = 0;
    double drift = 0.0;
    int extraSamples = 0;
    // Picture: the last stamp taken and where its frame started.
    double lastStamp = FrameStamp::kUnknown;
    double lastStart = 0.0;
};

} // namespace video_detail
} // namespace plat
