#include "platform/video/StampLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using plat::video_detail::FrameStamp;
using plat::video_detail::StampLine;

constexpr double kNone = FrameStamp::kUnknown;
constexpr double kFrame = 0.1;

struct Case
{
    const char* what;
    StampLine::Rules rules;
    std::vector<double> stamps;
    std::vector<double> starts;
    // The other stream's stamp beside each frame (none when empty), and the frame from which
    // the other stream's stamps have broken once (none: -1).
    std::vector<double> beside = {};
    int otherBreaksFrom = -1;
};

// Frames of 0.1 s with the given stamps, each handed the frames after it as the decoders hand
// them: a second of sound, or the next few pictures.
std::vector<FrameStamp> Frames(const Case& c)
{
    std::vector<FrameStamp> frames;
    for (size_t i = 0; i < c.stamps.size(); ++i)
    {
        FrameStamp frame;
        frame.stamp = c.stamps[i];
        frame.length = kFrame;
        frame.beside = c.beside.empty() ? kNone : c.beside[i];
        frame.otherBreaks = c.otherBreaksFrom >= 0 && int(i) >= c.otherBreaksFrom ? 1 : 0;
        frames.push_back(frame);
    }
    return frames;
}

std::vector<double> Starts(const Case& c)
{
    const std::vector<FrameStamp> frames = Frames(c);
    const bool sound = c.rules.kind == StampLine::Kind::Sound;
    StampLine line(c.rules);
    std::vector<double> starts;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        std::vector<FrameStamp> ahead;
        double elapsed = kFrame;
        for (size_t next = i + 1; next < frames.size() && line.NeedsAhead(frames[i]); ++next)
        {
            if (sound ? elapsed >= StampLine::kHoldSeconds
                      : ahead.size() >= StampLine::kPicturesAhead)
                break;
            ahead.push_back(frames[next]);
            elapsed += kFrame;
        }
        starts.push_back(line.Place(frames[i], ahead));
    }
    return starts;
}

constexpr StampLine::Rules kSound{StampLine::Kind::Sound, false, StampLine::kLongestFrameSeconds};
constexpr StampLine::Rules kAviSound{StampLine::Kind::Sound, true, StampLine::kLongestFrameSeconds};
constexpr StampLine::Rules kPicture{StampLine::Kind::Picture, false,
                                    StampLine::kLongestFrameSeconds};
constexpr StampLine::Rules kBrokenPicture{StampLine::Kind::Picture, false,
                                          StampLine::kLongestBrokenFrameSeconds};

void ExpectStarts(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<double> starts = Starts(c);
        ASSERT_EQ(starts.size(), c.starts.size());
        for (size_t i = 0; i < starts.size(); ++i)
            EXPECT_NEAR(starts[i], c.starts[i], 1e-9) << "frame " << i;
    }
}

TEST(StampLine, SoundFollowsADifferenceThatHoldsASecond)
{
    const std::vector<double> on = {0.0, 0.1, 0.2, 0.3, 0.4, 0.5};
    ExpectStarts({
        {"in order", kSound, on, on},
        {"jittered by 30 ms", kSound, {0.0, 0.13, 0.17, 0.33}, {0.0, 0.1, 0.2, 0.3}},
        {"stamped 1% fast", kSound, {0.0, 0.101, 0.202, 0.303}, {0.0, 0.1, 0.2, 0.3}},
        {"the first stamp sets the start", kSound, {0.3, 0.4, 0.5}, {0.3, 0.4, 0.5}},
        {"a first frame alone keeps its stamp", kSound, {0.3}, {0.3}},
        {"a priming frame stamped apart",
         kSound,
         {0.0, 0.16, 0.26, 0.36},
         {0.06, 0.16, 0.26, 0.36}},
        {"a gap of 0.6 s", kSound, {0.0, 0.1, 0.8, 0.9, 1.0}, {0.0, 0.1, 0.8, 0.9, 1.0}},
        {"0.3 s repeated",
         kSound,
         {0, .1, .2, .3, .4, .2, .3, .4},
         {0, .1, .2, .3, .4, .2, .3, .4}},
        {"two stamps 5 s on", kSound, {0, .1, 5.2, 5.3, .4, .5}, on},
        {"four stamps 5 s on",
         kSound,
         {0, .1, 5.2, 5.3, 5.4, 5.5, .6, .7},
         {0, .1, .2, .3, .4, .5, .6, .7}},
        {"one stamp 100,000 s on", kSound, {0, .1, 1e5, .3, .4, .5}, on},
        {"stamps that stop", kSound, {0.0, 0.1, 0.2, 0.2, 0.2, 0.2}, on},
        {"stamps four times too fast", kSound, {0.0, 0.4, 0.8, 1.2, 1.6, 2.0}, on},
        {"untimed", kSound, {0.0, kNone, 0.2, 0.3}, {0.0, 0.1, 0.2, 0.3}},
        {"AVI: the first stamp places the start only",
         kAviSound,
         {0.3, 0.4, 1.5, 1.6},
         {0.3, 0.4, 0.5, 0.6}},
    });
}

TEST(StampLine, SoundJudgesAJumpByTheOtherStreamBesideIt)
{
    ExpectStarts({
        {"a gap of 12 s the picture goes through",
         kSound,
         {0, .1, 12.2, 12.3},
         {0, .1, 12.2, 12.3},
         {0.0, 0.1, 12.2, 12.3}},
        {"stamps 12 s on beside a picture that went on 0.1 s",
         kSound,
         {0, .1, 12.2, 12.3},
         {0, .1, .2, .3},
         {0.0, 0.1, 0.2, 0.3}},
        {"a join an hour on",
         kSound,
         {0, .1, 3600.2, 3600.3},
         {0, .1, .2, .3},
         {0.0, 0.1, 3600.2, 3600.3},
         2},
        {"a join starting again",
         kSound,
         {0, .1, .2, .3, 0, .1},
         {0, .1, .2, .3, .4, .5},
         {0, .1, .2, .3, 0, .1},
         4},
        {"the picture broke just after the sound",
         kSound,
         {0, .1, .2, 0, .1, .2},
         {0, .1, .2, .3, .4, .5},
         {0, .1, .2, .2, .2, 0},
         5},
    });
}

TEST(StampLine, APictureLastsUntilTheNextOnesStamp)
{
    ExpectStarts({
        {"in order", kPicture, {0.0, 0.1, 0.2}, {0.0, 0.1, 0.2}},
        {"a picture every 12 s", kPicture, {0.0, 12.0, 24.0}, {0.0, 12.0, 24.0}},
        {"starting 2 s in", kPicture, {2.0, 2.1}, {2.0, 2.1}},
        {"a 12 s picture where stamps may break",
         kBrokenPicture,
         {0, .1, 12.2, 12.3},
         {0, .1, .2, .3}},
        {"stamped back at a join", kPicture, {0, .1, .2, .05, .15}, {0, .1, .2, .3, .4}},
        {"an hour on at a join where stamps may break",
         kBrokenPicture,
         {0, .1, 3600.2, 3600.3},
         {0, .1, .2, .3}},
        {"stamps that stand", kPicture, {1.0, 1.0, 1.0}, {1.0, 1.1, 1.2}},
        {"100,000 s on, then standing",
         kPicture,
         {0, .1, .2, 1e5, 1e5, 1e5},
         {0, .1, .2, .3, .4, .5}},
        {"one stamp 100,000 s on", kPicture, {0, .1, 1e5, .3, .4}, {0, .1, .2, .3, .4}},
        {"two stamps 5 s on", kPicture, {0, .1, 5.2, 5.3, .4, .5}, {0, .1, .2, .3, .4, .5}},
        {"one stamp 5 s back", kPicture, {0, .1, -4.8, .3, .4}, {0, .1, .2, .3, .4}},
        {"untimed", kPicture, {0.0, kNone, 0.25}, {0.0, 0.1, 0.25}},
        {"first timed far from the sound beside it", kPicture, {1000, 1000.1}, {0, .1}, {3.0, 3.0}},
        // Pictures are stored far from their time (an encoder's lookahead, reordering).
        {"a later 12 s picture is not judged by the sound beside it",
         kPicture,
         {0, .1, 12.2, 12.3},
         {0, .1, 12.2, 12.3},
         {0.0, 0.1, 0.2, 0.2}},
    });
}

TEST(StampLine, AShiftMovesTheLastFrameAndTheLineAfterIt)
{
    StampLine line(kPicture);
    const auto frame = [](double stamp) { return FrameStamp{stamp, kFrame, kNone, 0}; };
    line.Place(frame(0.0), {});
    EXPECT_NEAR(line.Place(frame(5.0), {}), 5.0, 1e-9);
    line.Shift(-4.9);
    EXPECT_NEAR(line.End(), 0.2, 1e-9);
    EXPECT_NEAR(line.Place(frame(5.1), {}), 0.2, 1e-9) << "the frames after it come sooner too";
}
} // namespace
