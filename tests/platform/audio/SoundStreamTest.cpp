#include "platform/audio/AudioResult.h"
#include "platform/audio/SoundDevice.h"

#include <gtest/gtest.h>

#include <limits>
#include <numeric>

using namespace plat;

namespace
{
// 1000 stereo 16-bit frames a second: four bytes a millisecond.
WaveFormat StereoAt1000()
{
    WaveFormat format;
    format.formatTag = kWaveFormatPcm;
    format.channels = 2;
    format.samplesPerSec = 1000;
    format.blockAlign = 4;
    format.avgBytesPerSec = 4000;
    format.bitsPerSample = 16;
    return format;
}

// Bytes 0, 1, 2, ... of a stream, so each byte tells where it was written from.
std::vector<uint8_t> Counting(size_t from, size_t count)
{
    std::vector<uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), static_cast<uint8_t>(from));
    return bytes;
}

class SoundStreamTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(device.CreateSoundStream(StereoAt1000(), 400, &stream), kOk);
    }

    // Moves the clock the stream follows on by `milliseconds`.
    void Tick(uint32_t milliseconds)
    {
        now += milliseconds;
        stream->FollowClock(now / 1000.0);
    }

    uint32_t Write(size_t from, size_t count)
    {
        const std::vector<uint8_t> bytes = Counting(from, count);
        return stream->Write(bytes.data(), static_cast<uint32_t>(count));
    }

    bool Playing() const
    {
        uint32_t status = 0;
        EXPECT_EQ(stream->GetStatus(&status), kOk);
        return (status & kBufferStatusPlaying) != 0;
    }

    uint32_t now = 0;
    SoundDevice device;
    std::unique_ptr<SoundStream> stream;
};
} // namespace

TEST(SoundStreamDevice, RefusesFormatsAndSizesTheRingCannotHold)
{
    WaveFormat notPcm = StereoAt1000();
    notPcm.formatTag = 2;
    WaveFormat badAlign = StereoAt1000();
    badAlign.blockAlign = 3;
    const struct
    {
        const char* what;
        WaveFormat format;
        uint32_t bytes;
        int32_t expected;
    } cases[] = {
        {"valid", StereoAt1000(), 400, kOk},
        {"not PCM", notPcm, 400, kAudioBadFormat},
        {"wrong block align", badAlign, 400, kAudioBadFormat},
        {"too small", StereoAt1000(), 0, kInvalidArg},
        {"part of a frame", StereoAt1000(), 402, kInvalidArg},
        {"too large", StereoAt1000(), kBufferBytesMax + 1, kInvalidArg},
    };
    for (const auto& c : cases)
    {
        SoundDevice device;
        std::unique_ptr<SoundStream> stream;
        EXPECT_EQ(device.CreateSoundStream(c.format, c.bytes, &stream), c.expected) << c.what;
        EXPECT_EQ(stream != nullptr, c.expected == kOk) << c.what;
    }
    SoundDevice device;
    std::unique_ptr<SoundStream> stream;
    device.RefuseCreations(1);
    EXPECT_EQ(device.CreateSoundStream(StereoAt1000(), 400, &stream), kOutOfMemory);
    EXPECT_EQ(device.CreateSoundStream(StereoAt1000(), 400, &stream), kOk);
}

TEST_F(SoundStreamTest, WritesWrapAroundTheRingAndNeverOverrunThePlayPosition)
{
    EXPECT_EQ(Write(0, 403), 400u) << "no more than the ring holds";
    EXPECT_EQ(stream->Room(), 0u);
    EXPECT_EQ(Write(400, 4), 0u);
    EXPECT_EQ(stream->Played(), 0u) << "nothing plays before Play";

    ASSERT_EQ(stream->Play(), kOk);
    Tick(30); // 120 bytes played
    EXPECT_EQ(stream->Played(), 120u);
    EXPECT_EQ(stream->Queued(), 280u);
    EXPECT_EQ(Write(400, 122), 120u) << "whole frames into the room the play made";
    EXPECT_EQ(stream->Written(), 520u);

    // Stream bytes 400..519 took the places of bytes 0..119.
    const std::vector<uint8_t>& ring = stream->Bytes();
    EXPECT_EQ(ring[0], static_cast<uint8_t>(400));
    EXPECT_EQ(ring[119], static_cast<uint8_t>(519));
    EXPECT_EQ(ring[120], 120) << "what is still to play is untouched";
    EXPECT_EQ(ring[399], static_cast<uint8_t>(399));
    EXPECT_EQ(stream->Starved(), 0u);
}

// Sound written after its time has passed is skipped, so that once the writer is back the
// sound plays in step with the clock again.
TEST_F(SoundStreamTest, SoundNotWrittenInTimeIsSkipped)
{
    Write(0, 200);
    stream->Play();
    Tick(80); // wanted 320 bytes, had 200
    EXPECT_EQ(stream->Played(), 200u);
    EXPECT_EQ(stream->Starved(), 120u);
    EXPECT_TRUE(Playing()) << "a stream that waits for sound still plays";

    Tick(10); // a further 40 bytes of silence before the writer comes back
    EXPECT_EQ(Write(200, 100), 100u) << "all of it fell due while starved";
    EXPECT_EQ(stream->Starved(), 160u);
    EXPECT_EQ(stream->Played(), 300u);
    EXPECT_EQ(stream->Queued(), 0u);
    EXPECT_EQ(Write(300, 100), 100u);
    EXPECT_EQ(stream->Played(), 360u) << "playing goes on where the clock is";
    EXPECT_EQ(stream->Queued(), 40u);
    EXPECT_EQ(stream->Bytes()[360], static_cast<uint8_t>(360));
    Tick(5);
    EXPECT_EQ(stream->Played(), 380u);
    EXPECT_EQ(stream->Starved(), 160u);
}

// Stopped, the stream holds its place whatever the clock does; played again, it goes on from
// where the clock is.
TEST_F(SoundStreamTest, StopHoldsThePlaceAndTheMarkedEndStopsPlaying)
{
    Write(0, 400);
    stream->Play();
    Tick(25);
    stream->Stop();
    Tick(40);
    EXPECT_FALSE(Playing());
    EXPECT_EQ(stream->Played(), 100u);

    stream->Play();
    Tick(10);
    EXPECT_EQ(stream->Played(), 300u);
    stream->MarkEnd();
    EXPECT_EQ(Write(400, 8), 0u) << "nothing is written after the end";
    Tick(24);
    EXPECT_TRUE(Playing());
    Tick(1);
    EXPECT_FALSE(Playing()) << "the sound written has played out";
    EXPECT_EQ(stream->Played(), 400u);
    Tick(100);
    EXPECT_EQ(stream->Starved(), 0u) << "running out at the end is no wait for sound";
}

TEST_F(SoundStreamTest, VolumeStaysInTheDeviceRange)
{
    EXPECT_EQ(stream->SetVolume(-437), kOk);
    EXPECT_EQ(stream->SetVolume(1), kInvalidArg);
    EXPECT_EQ(stream->SetVolume(kVolumeMin - 1), kInvalidArg);
    int32_t volume = 0;
    ASSERT_EQ(stream->GetVolume(&volume), kOk);
    EXPECT_EQ(volume, -437);
}

// Whatever the clock answers, the position never moves back, the ring never holds more than
// it can and nothing plays that was not written. The writer fills the room after each reading,
// as the video players do.
TEST_F(SoundStreamTest, ClocksThatStepBackOrJumpNeverOverrunTheRing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* what;
        std::vector<double> readings; // seconds
        uint64_t played;              // bytes played after the last reading
    } cases[] = {
        {"steady", {0.03, 0.06}, 240},
        {"a step back after playing", {0.03, 0.01, 0.04}, 160},
        {"a time before the start", {-5.0, 0.01}, 40},
        {"not a number", {0.02, nan, 0.03}, 120},
        // All that is written after the jump fell due before it and is skipped.
        {"a jump of years", {0.02, 1e11, 1e11 + 0.01}, 880},
        {"infinity", {0.02, infinity}, 480},
        {"back and forth", {0.05, 0.02, 0.025, 0.11}, 440},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(device.CreateSoundStream(StereoAt1000(), 400, &stream), kOk);
        stream->Play();
        uint64_t lastPlayed = 0;
        for (double reading : c.readings)
        {
            SCOPED_TRACE(reading);
            const uint32_t room = stream->Room();
            const std::vector<uint8_t> bytes = Counting(stream->Written(), room);
            EXPECT_EQ(stream->Write(bytes.data(), room), room);
            stream->FollowClock(reading);
            const uint64_t played = stream->Played();
            EXPECT_GE(played, lastPlayed) << "the position moved back";
            EXPECT_LE(played, stream->Written()) << "played what was not written";
            if (stream->Queued() > stream->Capacity())
            {
                ADD_FAILURE() << "the ring claims to hold " << stream->Queued() << " bytes";
                break; // a write would run past its end
            }
            lastPlayed = played;
        }
        EXPECT_EQ(stream->Played() + stream->Queued(), stream->Written());
        EXPECT_EQ(stream->Played(), c.played);
    }
}
