#include "platform/video/VideoSoundTrack.h"
#include "platform/video/VideoResult.h"
#include "platform/video/VideoStream.h"
#include "tests/core/TempFolder.h"
#include "tests/platform/video/TestVideoFile.h"
#include "writers/PVideoWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// The sample the test writer puts at index n of a track written 800 samples a picture.
int16_t WrittenSample(size_t n)
{
    return static_cast<int16_t>((static_cast<int>(n % 800) % 64 - 32) * 500);
}

// Everything the track hands out, read `piece` bytes at a time; each read but the last is
// complete.
std::vector<uint8_t> ReadAll(plat::VideoSoundTrack& track, uint32_t piece)
{
    std::vector<uint8_t> all;
    std::vector<uint8_t> buffer(piece);
    const uint32_t whole = piece / track.GetFormat().blockAlign * track.GetFormat().blockAlign;
    for (int reads = 0; !track.AtEnd() && reads < 100000; ++reads)
    {
        const uint32_t read = track.Read(buffer.data(), piece);
        all.insert(all.end(), buffer.begin(), buffer.begin() + read);
        if (read < whole)
        {
            EXPECT_TRUE(track.AtEnd()) << "a short read only at the end";
            break;
        }
    }
    return all;
}

} // namespace

TEST(VideoSoundTrack, DecodesPieceByPieceAs16BitPcm)
{
    TempFolder folder;
    videotest::VideoSpec spec;
    spec.colours = {{220, 30, 30}, {30, 200, 40}};
    spec.soundRate = 8000;
    ASSERT_TRUE(videotest::WriteVideo(folder.Path("sound.avi"), spec));

    plat::VideoSoundTrack track;
    ASSERT_EQ(track.Open(folder.Path("sound.avi")), plat::kOk);
    const plat::WaveFormat& format = track.GetFormat();
    EXPECT_EQ(format.formatTag, plat::kWaveFormatPcm);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.samplesPerSec, 8000u);
    EXPECT_EQ(format.bitsPerSample, 16);
    EXPECT_EQ(format.blockAlign, 2);
    EXPECT_EQ(format.avgBytesPerSec, 16000u);
    EXPECT_FALSE(track.AtEnd());

    // Odd pieces that cut the file's packets anywhere: nothing is lost or repeated.
    const std::vector<uint8_t> all = ReadAll(track, 7);
    ASSERT_EQ(all.size(), 2u * 800 * 2) << "two tenths of a second of mono samples";
    for (size_t n : {size_t(0), size_t(1), size_t(799), size_t(800), size_t(1333), size_t(1599)})
    {
        int16_t sample = 0;
        std::memcpy(&sample, all.data() + n * 2, 2);
        EXPECT_EQ(sample, WrittenSample(n)) << "sample " << n;
    }
    uint8_t more[8];
    EXPECT_EQ(track.Read(more, sizeof more), 0u);
    EXPECT_TRUE(track.AtEnd());
}

// A sound track is set up only within its bounds: one that declares a rate or a channel count
// out of them is refused at once (the first case used to take most of a minute and hundreds of
// megabytes), while the file's picture still plays.
TEST(VideoSoundTrack, RatesAndChannelsOutOfBoundsAreRefused)
{
    TempFolder folder;
    const struct
    {
        uint32_t rate;
        uint16_t channels;
        plat::Result expected;
        uint16_t channelsRead;
    } cases[] = {
        {1073749824, 1, plat::kVideoUnsupportedStream, 0},
        {50, 1, plat::kVideoUnsupportedStream, 0},
        {8000, 9, plat::kVideoUnsupportedStream, 0},
        {8000, 6, plat::kOk, 2},
        {200000, 1, plat::kOk, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
        CPVideoFileSpec spec;
        spec.soundRate = c.rate;
        spec.soundChannels = c.channels;
        spec.soundSamples = 400;
        folder.Write("declared.avi", videowriter::Avi(spec));

        plat::VideoSoundTrack track;
        ASSERT_EQ(track.Open(folder.Path("declared.avi")), c.expected);
        EXPECT_EQ(track.IsOpen(), c.expected == plat::kOk);
        EXPECT_EQ(track.GetFormat().channels, c.channelsRead);
        if (c.expected == plat::kOk)
        {
            EXPECT_EQ(track.GetFormat().samplesPerSec, c.rate);
            EXPECT_EQ(ReadAll(track, 1000).size(), 400u * c.channelsRead * 2);
        }
        plat::VideoStream stream;
        ASSERT_EQ(stream.Open(folder.Path("declared.avi")), plat::kOk);
        EXPECT_TRUE(stream.HasSoundTrack());
        EXPECT_EQ(stream.Advance(0.0), plat::VideoAdvance::NewFrame);
        EXPECT_EQ(stream.Advance(0.1), plat::VideoAdvance::NewFrame);
    }
}

TEST(VideoSoundTrack, FilesWithoutAPlayableTrackFailCleanly)
{
    TempFolder folder;
    folder.Write("text.avi", "this is not a video at all, just some words in a file");
    folder.Write("empty.avi", "");
    videotest::VideoSpec spec;
    spec.colours = {{20, 40, 230}};
    ASSERT_TRUE(videotest::WriteVideo(folder.Path("silent.avi"), spec));
    const struct
    {
        const char* file;
        plat::Result expected;
    } cases[] = {
        {"absent.avi", plat::kVideoFileNotFound},
        {"", plat::kVideoFileNotFound}, // the folder itself
        {"text.avi", plat::kVideoInvalidFile},
        {"empty.avi", plat::kVideoInvalidFile},
        {"silent.avi", plat::kVideoUnsupportedStream},
    };
    for (const auto& c : cases)
    {
        plat::VideoSoundTrack track;
        EXPECT_EQ(track.Open(folder.Path(c.file)), c.expected) << c.file;
        EXPECT_FALSE(track.IsOpen()) << c.file;
        EXPECT_EQ(track.GetFormat().blockAlign, 0) << c.file;
        uint8_t bytes[16];
        EXPECT_EQ(track.Read(bytes, sizeof bytes), 0u) << c.file;
        EXPECT_TRUE(track.AtEnd()) << c.file;
    }
}

TEST(VideoSoundTrack, TruncatedFilesReadWhatTheyHoldAndEnd)
{
    TempFolder folder;
    videotest::VideoSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.frameCount = 12;
    spec.soundRate = 8000;
    ASSERT_TRUE(videotest::WriteVideo(folder.Path("whole.avi"), spec));
    const std::string whole = folder.Read("whole.avi");

    int opened = 0;
    for (size_t cut :
         {size_t(12), size_t(300), whole.size() / 3, whole.size() / 2, whole.size() - 7})
    {
        SCOPED_TRACE(cut);
        folder.Write("cut.avi", whole.substr(0, cut));
        plat::VideoSoundTrack track;
        if (plat::Failed(track.Open(folder.Path("cut.avi"))))
            continue;
        ++opened;
        const std::vector<uint8_t> all = ReadAll(track, 4096);
        EXPECT_TRUE(track.AtEnd());
        EXPECT_LE(all.size(), 12u * 800 * 2);
    }
    EXPECT_GE(opened, 1) << "a file cut late still opens and plays what it holds";
}

// The picture and its sound track share one reader: what one stream reads past of the other's
// waits in that stream's queue, so neither loses a packet, whichever runs ahead.
TEST(VideoSoundTrack, TheTrackBesideThePictureSharesItsReaderAndLosesNoPacket)
{
    TempFolder folder;
    CPVideoFileSpec spec;
    spec.frames = 100; // ten seconds
    spec.soundRate = 8000;
    spec.soundSamples = 8000;
    spec.soundPictures = 10; // the first second
    folder.Write("short.avi", videowriter::Avi(spec));

    // Opened together, as a player opens them; the track is read whole before the picture
    // takes its first frame, and the picture then reads on past it.
    plat::VideoStream stream;
    ASSERT_EQ(stream.Open(folder.Path("short.avi")), plat::kOk);
    plat::VideoSoundTrack track;
    ASSERT_EQ(track.Open(stream), plat::kOk);
    const std::vector<uint8_t> all = ReadAll(track, 4000);
    ASSERT_EQ(all.size(), 16000u) << "the whole track, the picture standing";
    EXPECT_TRUE(track.AtEnd());
    // The writer's samples restart with each picture's share of 800.
    for (size_t n : {size_t{0}, size_t{799}, size_t{800}, size_t{7999}})
    {
        int16_t sample = 0;
        std::memcpy(&sample, all.data() + n * 2, 2);
        EXPECT_EQ(sample, static_cast<int16_t>(n % 800 % 64 * 500)) << "sample " << n;
    }

    int frames = 0;
    for (int step = 0; step <= 120; ++step)
    {
        const plat::VideoAdvance advance = stream.Advance(step * 0.1);
        if (advance == plat::VideoAdvance::Ended)
            break;
        frames += advance == plat::VideoAdvance::NewFrame;
    }
    EXPECT_EQ(frames, 100);
    EXPECT_EQ(stream.GetFramesTaken(), 100u);

    plat::VideoStream closed;
    EXPECT_EQ(track.Open(closed), plat::kVideoNotOpen);
    EXPECT_FALSE(track.IsOpen());
}

// Rates that change at every frame, and frames thousands of times longer at the track's rate
// than in the file, play whole, a piece at a time.
TEST(VideoSoundTrack, CraftedRateChangesPlayWholeInPieces)
{
    TempFolder folder;
    ASSERT_TRUE(videotest::WriteVideo(folder.Path("flip.mkv"), videotest::RateFlipFlacSpec()));
    plat::VideoSoundTrack flip;
    ASSERT_EQ(flip.Open(folder.Path("flip.mkv")), plat::kOk);
    EXPECT_EQ(flip.GetFormat().samplesPerSec, 8000u) << "opened at 101 Hz, played at 8 kHz";
    const double seconds = double(ReadAll(flip, 4096).size()) / flip.GetFormat().avgBytesPerSec;
    EXPECT_NEAR(seconds, 2.0, 0.03) << "every frame, whatever its rate";

    videotest::VideoSpec spec = videotest::LongLowRateFramesFlacSpec();
    spec.frameCount = 3;
    ASSERT_TRUE(videotest::WriteVideo(folder.Path("low.mkv"), spec));
    plat::VideoSoundTrack low;
    ASSERT_EQ(low.Open(folder.Path("low.mkv")), plat::kOk);
    ASSERT_EQ(low.GetFormat().samplesPerSec, 200000u);
    // The 200 kHz part, then a second of the first 100 Hz frame made 2,000 times longer.
    std::vector<uint8_t> piece(4000);
    size_t heard = 0;
    for (int read = 0; read < 230; ++read)
    {
        ASSERT_EQ(low.Read(piece.data(), 4000), 4000u) << "read " << read;
        heard += std::count_if(piece.begin(), piece.end(), [](uint8_t b) { return b != 0; });
    }
    EXPECT_GT(heard, 230u * 4000 / 2) << "sound, not silence";
    EXPECT_FALSE(low.AtEnd());
}

// A track read alone has no picture beside it to vouch for its stamps: a gap within 10 s is
// silence at its time, and one further is a break the sound follows on from, so stamps that
// leap cannot keep it silent for long.
TEST(VideoSoundTrack, ReadAloneAGapPast10sFollowsOn)
{
    const struct
    {
        videotest::SoundGap gap;
        double heardSeconds;
    } cases[] = {{{2.0, 5.0}, 6.0}, {{2.0, 14.0}, 3.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.gap.toSeconds);
        TempFolder folder;
        videotest::VideoSpec spec;
        spec.frameCount = 2;
        spec.container = "matroska";
        spec.soundParts = {{8000, 1, c.gap.toSeconds + 1.0}};
        spec.soundGaps = {c.gap};
        ASSERT_TRUE(videotest::WriteVideo(folder.Path("gap.mkv"), spec));
        plat::VideoSoundTrack track;
        ASSERT_EQ(track.Open(folder.Path("gap.mkv")), plat::kOk);
        const std::vector<uint8_t> all = ReadAll(track, 4096);
        EXPECT_NEAR(double(all.size()) / track.GetFormat().avgBytesPerSec, c.heardSeconds, 0.05);
    }
}
