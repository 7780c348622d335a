/*
 * Plays small video files through VideoStream and checks what it shows at which time, and how it
 * answers when a file is broken, cut short or has no picture. Most tests write their files into a
 * temporary folder, open them, then step Advance through rising times and copy the current picture
 * out with WriteFrame. Advance tells whether the picture changed, stayed or ended, and the play
 * loops stop on Ended. The last test plays a fixture file together with its sound track, on reader
 * bounds it changes for the whole process and puts back.
 */
#include "platform/video/VideoStream.h"
#include "platform/video/VideoReaderBounds.h"
#include "platform/video/VideoResult.h"
#include "platform/video/VideoSoundTrack.h"
#include "tests/Sound/SoundTestSupport.h"
#include "tests/core/TempFolder.h"
#include "tests/platform/video/TestVideoFile.h"
#include "writers/PVideoWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

using videotest::Near;
using videotest::PixelAt;
using videotest::Rgb;

// Compared with Near, not exactly: R5G6B5 alone keeps just 5 or 6 bits of each channel.
const Rgb kRed{220, 30, 30};
const Rgb kGreen{30, 200, 40};
const Rgb kBlue{20, 40, 230};
const Rgb kGrey{128, 128, 128};

class VideoStreamTest : public ::testing::Test
{
  protected:
    // A failed write is recorded with EXPECT, since gtest's ASSERT cannot be used in a function
    // that returns a value. The test then runs on with the path and stops at its own Open check.
    std::string MakeVideo(const std::string& name, const videotest::VideoSpec& spec)
    {
        const std::string path = folder.Path(name);
        EXPECT_TRUE(videotest::WriteVideo(path, spec)) << name;
        return path;
    }

    TempFolder folder;
};

} // namespace

TEST_F(VideoStreamTest, FramesArriveAtTheirTimesInEitherPixelFormat)
{
    videotest::VideoSpec spec;
    spec.width = 48;
    spec.height = 32;
    spec.colours = {kRed, kGreen, kBlue, kGrey}; // 10 a second: 0.0, 0.1, 0.2, 0.3, end 0.4
    const std::string path = MakeVideo("four.avi", spec);

    for (plat::Format format : {plat::Format::X8R8G8B8, plat::Format::R5G6B5})
    {
        SCOPED_TRACE(static_cast<int>(format));
        plat::VideoStream stream;
        ASSERT_EQ(stream.Open(path), plat::kOk);
        EXPECT_EQ(stream.GetWidth(), 48u);
        EXPECT_EQ(stream.GetHeight(), 32u);
        EXPECT_FALSE(stream.HasSoundTrack());

        // A target larger than the frame, as a power-of-two texture is; the rest stays as it was.
        const uint32_t bytes = format == plat::Format::X8R8G8B8 ? 4 : 2;
        const uint32_t pitch = 64 * bytes;
        // The fill marks bytes nobody has written, so the checks after the steps can tell whether
        // WriteFrame strayed outside the 48x32 picture.
        std::vector<uint8_t> bits(size_t(pitch) * 64, 0x5A);
        plat::VideoFrameTarget target{bits.data(), pitch, 64, 64, format};

        struct Step
        {
            double time;
            plat::VideoAdvance expected;
            Rgb colour;
        };
        // Times lie between frame boundaries, so rounding cannot move a step to its neighbour:
        // 0.15 falls in green's 0.1 to 0.2, and 0.41 lies past the end at 0.4.
        const Step steps[] = {
            {0.05, plat::VideoAdvance::NewFrame, kRed},
            {0.08, plat::VideoAdvance::SameFrame, kRed},
            {0.15, plat::VideoAdvance::NewFrame, kGreen},
            {0.35, plat::VideoAdvance::NewFrame, kGrey}, // the blue frame passed unseen
            {0.39, plat::VideoAdvance::SameFrame, kGrey},
            {0.41, plat::VideoAdvance::Ended, kGrey},
        };
        for (const Step& step : steps)
        {
            SCOPED_TRACE(step.time);
            ASSERT_EQ(stream.Advance(step.time), step.expected);
            // Also holds on the Ended step: the last picture can still be written after the end.
            ASSERT_EQ(stream.WriteFrame(target), plat::kOk);
            EXPECT_TRUE(Near(PixelAt(bits, pitch, format, 0, 0), step.colour));
            EXPECT_TRUE(Near(PixelAt(bits, pitch, format, 47, 31), step.colour));
        }
        // Four, although NewFrame came three times: the blue frame jumped over between 0.15 and
        // 0.35 counts as taken too.
        EXPECT_EQ(stream.GetFramesTaken(), 4u);
        EXPECT_EQ(bits[48 * bytes], 0x5A) << "nothing right of the frame is written";
        EXPECT_EQ(bits[size_t(32) * pitch], 0x5A) << "nothing below the frame is written";
        EXPECT_EQ(stream.Advance(5.0), plat::VideoAdvance::Ended);
    }
}

// A frame's time comes from the file only within bounds: a single picture that declares a
// rate of one frame in eleven days still ends after the usual frame time.
TEST_F(VideoStreamTest, FrameTimesOutOfBoundsFallBackToTheUsualOne)
{
    CPVideoFileSpec spec;
    spec.frames = 1;
    spec.framesPerSecond = 1;
    spec.frameScale = 1000000;
    // Both containers go under one name without an extension, so the name gives no hint of which
    // one it is.
    for (const std::string& bytes : {videowriter::Avi(spec), videowriter::Yuv4Mpeg(spec)})
    {
        folder.Write("slow", bytes);
        plat::VideoStream stream;
        ASSERT_EQ(stream.Open(folder.Path("slow")), plat::kOk);
        EXPECT_EQ(stream.Advance(0.0), plat::VideoAdvance::NewFrame);
        // This step and the next bracket the fallback: the frame lasts longer than 0.03 s and is
        // over by 0.05 s.
        EXPECT_EQ(stream.Advance(0.03), plat::VideoAdvance::SameFrame);
        EXPECT_EQ(stream.Advance(0.05), plat::VideoAdvance::Ended);
    }
}

TEST_F(VideoStreamTest, FilesThatCannotPlayFailCleanly)
{
    folder.Write("text.avi", "this is not a video at all, just some words in a file");
    folder.Write("empty.avi", "");
    // A container that holds only sound.
    soundtest::WriteFile(folder.Path("sound.wav"),
                         soundtest::SimpleWave(1, 8000, 16, soundtest::Ramp(8)));

    struct Case
    {
        const char* file;
        plat::Result expected;
    };
    const Case cases[] = {
        {"absent.avi", plat::kVideoFileNotFound},
        {"", plat::kVideoFileNotFound}, // the folder itself
        {"text.avi", plat::kVideoInvalidFile},
        {"empty.avi", plat::kVideoInvalidFile},
        {"sound.wav", plat::kVideoUnsupportedStream},
    };
    for (const Case& c : cases)
    {
        plat::VideoStream stream;
        EXPECT_EQ(stream.Open(folder.Path(c.file)), c.expected) << c.file;
        EXPECT_FALSE(stream.IsOpen()) << c.file;
        EXPECT_EQ(stream.GetWidth(), 0u);
        // A stream that did not open reports Ended, so a loop that plays until the end stops at
        // once.
        EXPECT_EQ(stream.Advance(1.0), plat::VideoAdvance::Ended) << c.file;
        std::vector<uint8_t> bits(64);
        // The target is valid in itself, 4 rows of 16 bytes in a 64-byte buffer, so the refusal
        // can come only from the stream not being open.
        EXPECT_EQ(stream.WriteFrame({bits.data(), 16, 4, 4, plat::Format::X8R8G8B8}),
                  plat::kVideoNotOpen);
    }
}

TEST_F(VideoStreamTest, TruncatedFilesOpenAndEndOrFailButNeverHang)
{
    videotest::VideoSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.frameCount = 12;
    spec.soundRate = 8000;
    const std::string path = MakeVideo("whole.avi", spec);
    const auto size = std::filesystem::file_size(path);
    const std::string whole = folder.Read("whole.avi");

    int opened = 0;
    // From a cut that leaves just the 12 bytes of the RIFF header to one that loses only the last
    // 7 bytes.
    for (size_t cut : {size_t(12), size_t(300), size / 3, size / 2, size - 7})
    {
        SCOPED_TRACE(cut);
        folder.Write("cut.avi", whole.substr(0, cut));
        plat::VideoStream stream;
        const plat::Result result = stream.Open(folder.Path("cut.avi"));
        // Either outcome is allowed for a cut file, but a failed Open must leave the stream
        // closed.
        if (plat::Failed(result))
        {
            EXPECT_FALSE(stream.IsOpen());
            continue;
        }
        ++opened;
        std::vector<uint8_t> bits(64 * 64 * 4);
        plat::VideoFrameTarget target{bits.data(), 256, 64, 64, plat::Format::X8R8G8B8};
        plat::VideoAdvance step = plat::VideoAdvance::SameFrame;
        // Twelve frames at 10 a second last 1.2 s. The 5 s limit turns a stream that never ends
        // into a failed check below instead of an endless loop.
        for (double t = 0.05; t < 5.0 && step != plat::VideoAdvance::Ended; t += 0.1)
        {
            step = stream.Advance(t);
            if (step == plat::VideoAdvance::NewFrame)
            {
                EXPECT_EQ(stream.WriteFrame(target), plat::kOk);
            }
        }
        EXPECT_EQ(step, plat::VideoAdvance::Ended);
        EXPECT_LE(stream.GetFramesTaken(), 12u);
    }
    EXPECT_GE(opened, 1) << "a file cut late still opens and plays what it holds";
}

// A damaged MPEG-TS whose sound the first reading creates mid-file, where the picture's own
// reading, which takes over as the main one, has not created it: that reading is never asked of
// a stream it does not hold (it was, past the end of its streams). Played on small bounds, with
// its sound, to its end.
TEST(VideoStreamReadings, AReadingIsNotAskedOfAStreamItHasNotCreated)
{
    plat::VideoReaderBounds small;
    small.queueBytes = 16 << 10;
    small.pastEndBytes = 4 << 10;
    small.callBytes = 16 << 10;
    small.blockBytes = 4 << 10;
    // Takes the old bounds when it is built, so it must stand before the call that sets the small
    // ones. Its destructor puts them back even when an ASSERT leaves the test early, and being
    // declared before the stream and track, it runs after theirs.
    const struct Restore
    {
        plat::VideoReaderBounds before = plat::GetVideoReaderBounds();
        ~Restore() { plat::SetVideoReaderBounds(before); }
    } restore;
    plat::SetVideoReaderBounds(small);
    plat::VideoStream stream;
    ASSERT_EQ(
        stream.Open(std::string(BRELOCK_FIXTURES) + "/video/stream_unknown_to_a_later_reading.ts"),
        plat::kOk);
    plat::VideoSoundTrack track;
    // May fail here without failing the test, because the sound can turn up only later in the
    // file; the loop tries again.
    bool withSound = plat::Succeeded(track.Open(stream));
    std::vector<uint8_t> bits(64 * 64 * 2);
    const plat::VideoFrameTarget target{bits.data(), 128, 64, 64, plat::Format::R5G6B5};
    std::vector<uint8_t> piece(1000);
    plat::VideoAdvance step = plat::VideoAdvance::SameFrame;
    for (double t = 0.1; t < 60.0 && step != plat::VideoAdvance::Ended; t += 0.1)
    {
        step = stream.Advance(t);
        if (step == plat::VideoAdvance::NewFrame)
            stream.WriteFrame(target);
        // Tried on each step until the stream reports a sound track and it opens.
        if (!withSound && stream.HasSoundTrack())
            withSound = plat::Succeeded(track.Open(stream));
        // Sound is read in step with the picture, a piece of up to 1000 bytes each time, so both
        // draw on the file as it plays.
        if (withSound && !track.AtEnd())
            track.Read(piece.data(), static_cast<uint32_t>(piece.size()));
    }
    EXPECT_EQ(step, plat::VideoAdvance::Ended);
}
