#include "platform/video/StampLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using plat::video_detail::StampLine;

constexpr double kNone = StampLine::kUnknown;
constexpr double kFrame = 0.1;

struct Case
{
    const char* what;
    StampLine::Kind kind;
    std::vector<double> stamps;
    std::vector<double> starts;
    // Whether a frame that asks for the next frame's stamp gets it, as the decoders give it when
    // the reader holds the next frame's packets.
    bool lookahead = true;
};

// Places frames of 0.1 s with the given stamps, as the decoders do; answers their starts.
std::vector<double> Starts(const Case& c)
{
    StampLine line(c.kind);
    std::vector<double> starts;
    for (size_t i = 0; i < c.stamps.size(); ++i)
    {
        const bool given = c.lookahead && i + 1 < c.stamps.size();
        const double next = given && line.NeedsNext(c.stamps[i]) ? c.stamps[i + 1] : kNone;
        starts.push_back(line.Place(c.stamps[i], kFrame, next));
    }
    return starts;
}

TEST(StampLine, PlacesFramesAsTheirStampsSayWithinReason)
{
    const auto sound = StampLine::Kind::Sound;
    const auto picture = StampLine::Kind::Picture;
    const Case cases[] = {
        {"sound in order", sound, {0.0, 0.1, 0.2}, {0.0, 0.1, 0.2}},
        {"sound jittered by 40 ms follows on", sound, {0.0, 0.14, 0.16, 0.34}, {0, 0.1, 0.2, 0.3}},
        {"sound stamped 1% fast follows on", sound, {0.0, 0.101, 0.202, 0.303}, {0, 0.1, 0.2, 0.3}},
        {"sound stamped 0.4 s on follows on", sound, {0.0, 0.5, 0.6}, {0.0, 0.1, 0.2}},
        {"sound after a gap of 4 s", sound, {0.0, 0.1, 4.2, 4.3}, {0.0, 0.1, 4.2, 4.3}},
        {"sound delayed 5 s", sound, {5.0, 5.1}, {5.0, 5.1}},
        {"sound stamped back at a join", sound, {0.0, 0.1, -3.0, -2.9}, {0.0, 0.1, 0.2, 0.3}},
        {"sound stamped 3600 s on at a join", sound, {0, 0.1, 3600.2, 3600.3}, {0, 0.1, 0.2, 0.3}},
        {"sound with one stamp 100,000 s on", sound, {0, 0.1, 1e5, 0.3, 0.4}, {0, .1, .2, .3, .4}},
        {"sound with one stamp 5 s on", sound, {0.0, 0.1, 5.2, 0.3, 0.4}, {0, .1, .2, .3, .4}},
        {"sound with one stamp 5 s back", sound, {0.0, 0.1, -4.8, 0.3, 0.4}, {0, .1, .2, .3, .4}},
        {"sound untimed follows on", sound, {0.0, kNone, 0.2, 4.3}, {0.0, 0.1, 0.2, 4.3}},
        {"sound stamped 5 s on, unseen what follows",
         sound,
         {0.0, 5.1, 0.2},
         {0.0, 5.1, 5.2},
         false},
        {"picture in order", picture, {0.0, 0.1, 0.2}, {0.0, 0.1, 0.2}},
        {"picture after a gap of 3 s", picture, {0.0, 0.1, 3.2, 3.3}, {0.0, 0.1, 3.2, 3.3}},
        {"picture starting 2 s in", picture, {2.0, 2.1}, {2.0, 2.1}},
        {"picture stamped back at a join", picture, {0, 0.1, 0.2, 0.05, 0.15}, {0, .1, .2, .3, .4}},
        {"picture stamped 3600 s on", picture, {0, 0.1, 3600.2, 3600.3}, {0, 0.1, 0.2, 0.3}},
        {"picture with one stamp 100,000 s on", picture, {0, .1, 1e5, .3, .4}, {0, .1, .2, .3, .4}},
        {"picture with one stamp 5 s on", picture, {0, 0.1, 5.2, 0.3, 0.4}, {0, .1, .2, .3, .4}},
        {"picture with one stamp 5 s back", picture, {0, .1, -4.8, .3, .4}, {0, .1, .2, .3, .4}},
        {"picture stamps that stand still", picture, {1.0, 1.0, 1.0}, {1.0, 1.1, 1.2}},
        {"picture untimed follows on", picture, {0.0, kNone, 0.25}, {0.0, 0.1, 0.25}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<double> starts = Starts(c);
        ASSERT_EQ(starts.size(), c.starts.size());
        for (size_t i = 0; i < starts.size(); ++i)
            EXPECT_NEAR(starts[i], c.starts[i], 1e-9) << "frame " << i;
    }
}

TEST(StampLine, AShiftMovesTheLastFrameAndTheLineAfterIt)
{
    StampLine line(StampLine::Kind::Picture);
    line.Place(0.0, kFrame);
    EXPECT_NEAR(line.Place(5.0, kFrame), 5.0, 1e-9);
    line.Shift(-4.9);
    EXPECT_NEAR(line.End(), 0.2, 1e-9);
    EXPECT_NEAR(line.Place(5.1, kFrame), 0.2, 1e-9) << "the frames after it come sooner too";
}
} // namespace
