#include "platform/video/StampLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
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
    // The other stream's stamp beside each frame (none when empty).
    std::vector<double> beside = {};
};

// Frames of 0.1 s with the given stamps, each handed the frames after it as the decoders hand
// them: the next one always, and when it is judged, a second of sound or the next few pictures.
std::vector<FrameStamp> Frames(const Case& c)
{
    std::vector<FrameStamp> frames;
    for (size_t i = 0; i < c.stamps.size(); ++i)
    {
        FrameStamp frame;
        frame.stamp = c.stamps[i];
        frame.length = kFrame;
        frame.beside = c.beside.empty() ? kNone : c.beside[i];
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
        const FrameStamp* after = i + 1 < frames.size() ? &frames[i + 1] : nullptr;
        for (size_t next = i + 1; next < frames.size() && line.NeedsAhead(frames[i], after); ++next)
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

constexpr StampLine::Rules kSound{StampLine::Kind::Sound, false};
constexpr StampLine::Rules kAviSound{StampLine::Kind::Sound, true};
constexpr StampLine::Rules kPicture{StampLine::Kind::Picture, false};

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
    });
    // The muxer stored the sound 23-25 s past a still whose next picture comes later.
    Case hole{"a hole of 0.8 s beside a still the sound was already as far from", kSound, {}, {}};
    for (int frame = 0; frame < 20; ++frame)
    {
        const double stamp = 23.0 + frame * kFrame + (frame >= 15 ? 0.8 : 0.0);
        hole.stamps.push_back(stamp);
        hole.starts.push_back(stamp);
        hole.beside.push_back(frame == 0 ? 13.0 : 0.0);
    }
    ExpectStarts({hole});
}

// A cut's lead-in: sound stamped within one frame's time, after which the stamps go on from
// there. Dropped frames end where the line was.
TEST(StampLine, SoundStampedWithinAFrameAtACutIsDropped)
{
    ExpectStarts({
        {"a lead-in of four frames",
         kSound,
         {0, .1, .2, .201, .202, .203, .21, .31, .41},
         {0, .1, .1, .1, .1, .1, .2, .3, .4}},
        {"stamps that stand, then go on from the samples, play",
         kSound,
         {0, .1, .2, .2, .2, .5, .6},
         {0, .1, .2, .3, .4, .5, .6}},
        {"one frame stamped close to the one before plays",
         kSound,
         {0, .1, .2, .21, .4, .5},
         {0, .1, .2, .3, .4, .5}},
    });
}

// The first frame's stamp sets the sound's start, with or without a picture read beside it: a
// Matroska slideshow without sound, then a recording whose sound, stored before all the
// pictures, starts 106 s after the first picture. Before, no picture beside vouched for it, and
// it was taken for a break: the sound began at once, 106 s early. A later jump that far, with
// no picture beside, still is one, and so is a first stamp further on than a picture may last.
TEST(StampLine, TheFirstSoundStampSetsTheStartWithNothingBeside)
{
    ExpectStarts({
        {"the first stamp 106 s on",
         kSound,
         {106, 106.1, 106.2, 106.3},
         {106, 106.1, 106.2, 106.3}},
        {"the first stamp a day on", kSound, {86400, 86400.1, 86400.2}, {0, .1, .2}},
        {"a jump of 106 s after it",
         kSound,
         {0, .1, .2, 106.3, 106.4, 106.5},
         {0, .1, .2, .3, .4, .5}},
    });
}

// Recordings joined with the sound running 15 ms behind its stamps (within the noise, as after a
// join before): the AAC encoder's last padded frame and the next recording's first, which the
// muxer stamped alike (its own stamp would have gone back), then that recording's frames on from
// 8 ms later. Played from where the line is, the two leave 50 ms of samples behind the stamps
// after them: a cut's lead-in, dropped, and the sound goes on from the line without a step back.
// Before, the run was measured from its stamps (35 ms, within the noise) and played, and the line
// then stepped back 50 ms into the next recording's first second, losing its start.
TEST(StampLine, ALeadInIsMeasuredFromWhereTheLinePlaysIt)
{
    const double length = 1024 / 48000.0;
    std::vector<FrameStamp> frames;
    for (int k = 0; k < 20; ++k)
        frames.push_back({k * length - (k >= 10 ? 0.015 : 0.0), length, kNone});
    const double joined = 20 * length - 0.015;
    frames.push_back({joined, length, kNone});
    frames.push_back({joined, length, kNone});
    for (int k = 0; k < 80; ++k)
        frames.push_back({joined + 0.008 + k * length, length, kNone});
    StampLine line(kSound);
    for (size_t k = 0; k < frames.size(); ++k)
    {
        std::vector<FrameStamp> ahead;
        for (size_t next = k + 1; next < frames.size() && ahead.size() * length < 1.0; ++next)
            ahead.push_back(frames[next]);
        const double start = line.Place(frames[k], ahead);
        if (k == 20 || k == 21)
            EXPECT_NEAR(start, 19 * length, 1e-9) << "frame " << k << " is dropped";
        else
        {
            const size_t played = k < 20 ? k : k - 2;
            ASSERT_NEAR(start, played * length, 1e-9) << "frame " << k;
        }
    }
}

// Stamps rounded coarser than the frames (AAC frames stamped to the 1/20 s, PCM packets of 10 ms
// to the 1/25 s) stand for a few frames and then catch up with the samples: every frame plays,
// one after the other.
TEST(StampLine, CoarseStampsLoseNoSound)
{
    for (const auto& [length, grain] : {std::pair{1024 / 48000.0, 0.05}, std::pair{0.01, 0.04}})
    {
        SCOPED_TRACE(grain);
        std::vector<FrameStamp> frames;
        for (int k = 0; k < 400; ++k)
            frames.push_back({std::floor(k * length / grain + 1e-9) * grain, length, kNone});
        StampLine line(kSound);
        for (size_t k = 0; k < frames.size(); ++k)
        {
            std::vector<FrameStamp> ahead;
            for (size_t next = k + 1; next < frames.size() && ahead.size() * length < 1.0; ++next)
                ahead.push_back(frames[next]);
            ASSERT_NEAR(line.Place(frames[k], ahead), k * length, 1e-9) << "frame " << k;
        }
    }
}

// Sound of 0.1 s frames played at 48 kHz whose stamps run `drift` apart from its samples, with a
// step of `lost` seconds missing at 30 s, placed as the sound track places it; what each frame
// was stretched by, and where each started and ended.
struct Drifted
{
    std::vector<double> starts;
    std::vector<double> ends;
    std::vector<double> dues;
    double mostStretch = 0.0;
};

Drifted PlaceDrifting(double drift, double jitter = 0.0, double lost = 0.0)
{
    constexpr int kRate = 48000;
    StampLine line(kSound);
    line.SetOutputRate(kRate);
    uint32_t random = 7;
    std::vector<FrameStamp> frames;
    for (int i = 0; i < 600; ++i)
    {
        random = random * 1103515245u + 12345u;
        const double noise = jitter * ((random >> 16) % 2001 / 1000.0 - 1.0);
        const double stamp = i * kFrame * (1.0 + drift) + (i >= 300 ? lost : 0.0);
        frames.push_back({stamp + noise, kFrame, kNone});
    }
    Drifted placed;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const std::vector<FrameStamp> ahead(frames.begin() + i + 1,
                                            frames.begin() + std::min(frames.size(), i + 11));
        placed.starts.push_back(line.Place(frames[i], ahead));
        placed.ends.push_back(line.End());
        placed.dues.push_back(frames[i].stamp);
        placed.mostStretch =
            std::max(placed.mostStretch, std::abs(line.ExtraSamples()) / (kFrame * kRate));
    }
    return placed;
}

// Holes and overlaps between the frames placed, as "at 30 s: +0.3 s".
std::vector<std::string> Holes(const Drifted& placed)
{
    std::vector<std::string> holes;
    for (size_t i = 1; i < placed.starts.size(); ++i)
        if (std::abs(placed.starts[i] - placed.ends[i - 1]) > 1e-9)
            holes.push_back("at " + std::to_string(int(std::lround(placed.starts[i]))) +
                            " s: " + std::to_string(placed.starts[i] - placed.ends[i - 1]));
    return holes;
}

// Stamps that drift from the samples by up to a few percent are followed by playing the sound a
// little slower or faster, never by a silence or a cut; jitter is not followed; a step still is.
TEST(StampLine, SoundFollowsADriftWithoutAHole)
{
    for (const double drift : {0.001, -0.001, 0.01, -0.01, 0.02})
    {
        SCOPED_TRACE(drift);
        const Drifted placed = PlaceDrifting(drift);
        EXPECT_EQ(Holes(placed), std::vector<std::string>{});
        for (size_t i = 100; i < placed.starts.size(); ++i)
            ASSERT_NEAR(placed.starts[i], placed.dues[i], StampLine::kToleranceSeconds)
                << "frame " << i;
        EXPECT_NEAR(placed.mostStretch, std::abs(drift), std::abs(drift) + 0.005);
    }

    const Drifted jittered = PlaceDrifting(0.0, 0.03);
    EXPECT_EQ(Holes(jittered), std::vector<std::string>{});
    EXPECT_LT(jittered.mostStretch, 0.005) << "jitter is heard as it was written";

    const Drifted stepped = PlaceDrifting(0.001, 0.0, 0.3);
    const std::vector<std::string> holes = Holes(stepped);
    ASSERT_EQ(holes.size(), 1u);
    EXPECT_EQ(holes[0].substr(0, 9), "at 30 s: ");
    EXPECT_NEAR(std::stod(holes[0].substr(9)), 0.3, StampLine::kToleranceSeconds);
}

TEST(StampLine, APictureLastsUntilTheNextOnesStamp)
{
    ExpectStarts({
        {"in order", kPicture, {0.0, 0.1, 0.2}, {0.0, 0.1, 0.2}},
        {"a picture every 12 s", kPicture, {0.0, 12.0, 24.0}, {0.0, 12.0, 24.0}},
        {"starting 2 s in", kPicture, {2.0, 2.1}, {2.0, 2.1}},
        {"a 12 s still screen left out", kPicture, {0, .1, 12.2, 12.3}, {0, .1, 12.2, 12.3}},
        {"stamped back at a join", kPicture, {0, .1, .2, .05, .15}, {0, .1, .2, .3, .4}},
        {"more than an hour on", kPicture, {0, .1, 3600.2, 3600.3}, {0, .1, .2, .3}},
        {"stamps that stand", kPicture, {1.0, 1.0, 1.0}, {1.0, 1.1, 1.2}},
        {"100,000 s on, then standing",
         kPicture,
         {0, .1, .2, 1e5, 1e5, 1e5},
         {0, .1, .2, .3, .4, .5}},
        {"one stamp 100,000 s on", kPicture, {0, .1, 1e5, .3, .4}, {0, .1, .2, .3, .4}},
        {"two stamps 5 s on", kPicture, {0, .1, 5.2, 5.3, .4, .5}, {0, .1, .2, .3, .4, .5}},
        {"one stamp 5 s back", kPicture, {0, .1, -4.8, .3, .4}, {0, .1, .2, .3, .4}},
        // A guess one frame late, set right by the next picture's own stamp.
        {"one stamp repeated", kPicture, {0, .1, .2, .2, .3, .4}, {0, .1, .2, .25, .3, .4}},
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

} // namespace
