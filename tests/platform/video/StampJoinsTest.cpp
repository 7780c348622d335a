#include "platform/video/StampJoins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using plat::video_detail::StampJoins;

constexpr int kPicture = 0;
constexpr int kSound = 1;
constexpr double kPictureFrame = 0.04;
constexpr double kSoundFrame = 1024 / 48000.0;

// A picture stream at 25 a second whose frames are reordered by up to two (B-frames), and an
// AAC track at 48 kHz, as a file's opening declares them.
class TwoStreams
{
  public:
    TwoStreams()
    {
        AVStream* picture = avformat_new_stream(format.get(), nullptr);
        picture->time_base = {1, 90000};
        picture->avg_frame_rate = {25, 1};
        picture->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        picture->codecpar->video_delay = 2;
        AVStream* sound = avformat_new_stream(format.get(), nullptr);
        sound->time_base = {1, 48000};
        sound->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        sound->codecpar->frame_size = 1024;
        sound->codecpar->sample_rate = 48000;
        joins.Follow(kPicture, *picture);
        joins.Follow(kSound, *sound);
    }

    // Notes a packet of the stream stamped `seconds` (its decoding stamp too), lasting
    // `length`, as the next read; answers its place in the file.
    uint64_t Read(int index, double seconds, double length = 0.0)
    {
        const double base = index == kPicture ? 90000.0 : 48000.0;
        if (length == 0.0)
            length = index == kPicture ? kPictureFrame : kSoundFrame;
        AVPacket* packet = av_packet_alloc();
        packet->pts = packet->dts = std::llround(seconds * base);
        packet->duration = std::llround(length * base);
        joins.Note(index, *packet, seq);
        av_packet_free(&packet);
        return seq++;
    }

    // Both streams from `from` to `to`, each picture followed by the sound of its time, as a
    // muxer stores them.
    void ReadBoth(double from, double to)
    {
        double sound = from;
        for (double at = from; at < to - 1e-9; at += kPictureFrame)
        {
            Read(kPicture, at);
            for (; sound < at + kPictureFrame - 1e-9; sound += kSoundFrame)
                Read(kSound, sound);
        }
    }

    double Offset(int index, uint64_t at) const { return joins.OffsetAt(index, at); }

    struct FormatFree
    {
        void operator()(AVFormatContext* context) const { avformat_free_context(context); }
    };
    std::unique_ptr<AVFormatContext, FormatFree> format{avformat_alloc_context()};
    StampJoins joins;
    uint64_t seq = 0;
};

// Two recordings joined end to end: the later one's stamps an hour on, or 0.56 s back into the
// earlier one. Both streams move by one offset, so that the later recording starts where the
// earlier one ended, each stream keeping its place against the other.
TEST(StampJoins, AJumpBothStreamsMakeAtOnePlaceIsOneJoin)
{
    for (const double step : {3600.0, -0.56 - 0.4})
    {
        SCOPED_TRACE(step);
        TwoStreams file;
        file.ReadBoth(0.0, 0.4);
        const uint64_t soundBefore = file.Read(kSound, 0.4);
        const uint64_t picture = file.Read(kPicture, 0.4 + step);
        EXPECT_TRUE(file.joins.Undecided(kPicture, picture)) << "until the sound tells";
        const uint64_t sound = file.Read(kSound, 0.4 + step + 0.01);
        EXPECT_FALSE(file.joins.Undecided(kPicture, picture));
        const double soundEnd = 0.4 + kSoundFrame;
        EXPECT_NEAR(file.Offset(kPicture, picture), soundEnd - (0.4 + step), 1e-4);
        EXPECT_NEAR(file.Offset(kSound, sound), soundEnd - (0.4 + step), 1e-4);
        EXPECT_EQ(file.Offset(kSound, soundBefore), 0.0) << "it is the earlier recording's";
        EXPECT_EQ(file.Offset(kPicture, picture - 2), 0.0);
    }
}

// What is not a join: one stream's jump alone (sound lost, a still screen left out, damage), two
// jumps of amounts that disagree, and a jump the other stream does not follow within 10 s.
// Each is decided at the other stream's next packet, or when the stream runs 10 s past it.
TEST(StampJoins, AJumpOfOneStreamAloneIsNoJoin)
{
    const struct
    {
        const char* what;
        int jumping;
        double step;
        double otherStep;
    } cases[] = {
        {"sound lost", kSound, 0.3, 0.0},
        {"a still screen of 12 s left out", kPicture, 12.0, 0.0},
        {"sound stamped 5 s back", kSound, -5.0, 0.0},
        {"an hour on against 0.3 s on", kPicture, 3600.0, 0.3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TwoStreams file;
        file.ReadBoth(0.0, 1.0);
        const int other = c.jumping == kPicture ? kSound : kPicture;
        const uint64_t jump = file.Read(c.jumping, 1.0 + c.step);
        EXPECT_TRUE(file.joins.Undecided(c.jumping, jump));
        const uint64_t next = file.Read(other, 1.0 + c.otherStep);
        EXPECT_FALSE(file.joins.Undecided(c.jumping, jump));
        EXPECT_EQ(file.Offset(c.jumping, jump), 0.0);
        EXPECT_EQ(file.Offset(other, next), 0.0);
    }

    TwoStreams alone;
    alone.ReadBoth(0.0, 1.0);
    const uint64_t jump = alone.Read(kSound, 4.0);
    for (double at = 4.0 + kSoundFrame; at < 13.9; at += kSoundFrame)
        alone.Read(kSound, at);
    EXPECT_TRUE(alone.joins.Undecided(kSound, jump)) << "within its window";
    alone.Read(kSound, 14.1);
    EXPECT_FALSE(alone.joins.Undecided(kSound, jump)) << "past its window";
    alone.Read(kPicture, 14.1);
    EXPECT_EQ(alone.Offset(kSound, jump), 0.0);
}

// Frames that move without a jump: pictures reordered by their B-frames, sound whose last frame
// before a gap records the gap as its length (as an MP4 stores it), and a slideshow's pictures
// 12 s apart that last as long.
TEST(StampJoins, WhatFramesExplainIsNoJump)
{
    TwoStreams reordered;
    reordered.ReadBoth(0.0, 0.4);
    for (double at : {0.52, 0.44, 0.48, 0.64, 0.56, 0.6})
        EXPECT_FALSE(reordered.joins.Undecided(kPicture, reordered.Read(kPicture, at)));

    TwoStreams mp4;
    mp4.ReadBoth(0.0, 0.4);
    mp4.Read(kSound, 0.4, 60.0);
    const uint64_t picture = mp4.Read(kPicture, 60.4);
    const uint64_t sound = mp4.Read(kSound, 60.41);
    EXPECT_NEAR(mp4.Offset(kPicture, picture), 0.4 + kSoundFrame - 60.4, 1e-4)
        << "the gap recorded as a length is still a join's";
    EXPECT_NEAR(mp4.Offset(kSound, sound), 0.4 + kSoundFrame - 60.4, 1e-4);

    TwoStreams slideshow;
    for (int picture = 0; picture < 4; ++picture)
    {
        const uint64_t at = slideshow.Read(kPicture, 12.0 * picture, 12.0);
        EXPECT_FALSE(slideshow.joins.Undecided(kPicture, at)) << "picture " << picture;
        for (double sound = 12.0 * picture; sound < 12.0 * (picture + 1); sound += kSoundFrame)
            slideshow.Read(kSound, sound);
    }
}

} // namespace
