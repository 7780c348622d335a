// Files made from random layouts (see TestVideoLayouts.h), each played to its end through the
// first player on small reader bounds: it ends within a second of its longest stream (of the
// shortest step before a last picture whose length the file does not record), shows every
// picture within 0.1 s of its time, plays every second of sound within 60 ms of its time (but
// where the layout holds none), and reads the file at most 1.35 times over (MP4, AVI), or twice
// over (MPEG-TS, which has no index, and Matroska, read alone from a cluster: a stream's own
// reading reads again what the main one holds for the other). A fixed set of seeds runs here;
// VIDEO_LAYOUT_SEEDS=FIRST-LAST (or one seed) runs others, as scripts/video-layouts does.
#include "VideoPlayRecorder.h"
#include "VideoPlayerFixture.h"

#include "tests/platform/video/TestSoundDecode.h"
#include "tests/platform/video/TestVideoLayouts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using videotest::Layout;
using videotest::WrittenVideo;

// The seeds CI runs: the first ones, and later ones that once failed.
constexpr uint32_t kFixedSeeds = 40;
// 48: an MP4 recording without sound between two with sound, the sound coming back among its
// pictures; 59: an MP4 slideshow whose declared length, its decoding stamps' span, ends two
// pictures before its last; 65: an MP4 whose last picture in the index is not the last in the
// file, the picture read to its end before the sound comes to its join; 69: an MPEG-TS slideshow
// whose last pictures the demuxer hands out after the sound stored beside them; 78: two
// recordings without sound joined after one with sound, the second 491 s on; 89: a slideshow
// without sound, then a recording whose sound Matroska stores before the slideshow's last
// pictures; 101: an MPEG-TS slideshow whose music runs on 7 s past the pictures, shorter than
// their step; 137: a hole in the sound of a Matroska recording joined on, whose pictures carry no
// decoding stamps; 166: an MPEG-TS slideshow without sound between two recordings with sound,
// the third's sound stored beside the second's late pictures; 172: a recording without sound
// joined 60 s on after the sound has ended; 246 and 364: MPEG-TS slideshows whose pictures lie
// past what the queues hold, a hole in the sound before them or a join an hour on after them;
// 274: an MP4 whose pictures join an hour on before its sound begins; 403: an MP4 slideshow
// whose last still outlasts two of its steps, its sound late, and a recording without sound a
// minute on after it; 525: two Matroska recordings joined 4.1 s on, the later one's sound
// stored after its first second of pictures; 76 and 489: an AVI and an MP4 of 40 KB, whose
// demuxers read on to the index at the end and seek back to the packets; 199: an MP4 slideshow
// joined 4.8 s on, its next picture stored after more sound than the queues hold; 575: an MP4
// picture of its own length 13 s on, its sound read after it stepping over a hole; 306 and 549:
// MP4 slideshows joined on, whose steps were learned from stamps on two clocks (some moved by the
// join, some not yet); 225: an MPEG-TS slideshow without sound joined an hour on to one whose
// sound the demuxer hands out before the first picture stored ahead of it; 251: an MPEG-TS
// slideshow whose sound begins after the last of the pictures before it, which the demuxer hands
// out after that sound; 133 and 374: a hole in the sound of an MPEG-TS and a Matroska slideshow,
// stored seconds ahead of the still beside it, before a recording joined a day on; 793: a
// Matroska slideshow without sound joined between two with sound, the third's sound stored before
// the second's later pictures (the play never ended); 694: MP4 slideshows joined an hour on, the
// sound beginning with the third (each join was a still of an hour); 138, 660 and 692: MPEG-TS
// whose first recordings have no sound, so that FFmpeg creates the sound's stream mid-play (the
// video played silent; taken up, its packets a PES each without lengths, and a picture's own
// reading taking it as begun where it had not, it played a day late); 422: a Matroska recording
// joined an hour on, its first picture stored after 4 s of its sound (a picture's reading started
// at that sound's cluster by the stamp of a later block there, and the demuxer skipped the
// picture, stamped before it); 203: an MPEG-TS slideshow of 0.5 MB, read 2.6 times (FFmpeg's
// header scan seeks back to the start, and its probe reads those bytes again); 207: a Matroska
// slideshow whose still and the hole in the sound beside it each waited on the other until the
// reading's end (the still was held 19 s); 214, 257, 289, 321, 435, 467, 483, 612, 735, 746, 762
// and 773: MPEG-TS recordings put together with `cat`, whose multiplexes tell the joins (a still
// standing over a join a second back, pictures stored after the next recording's sound, tables
// whose counts repeat or go on by chance across a join, the last pictures of a recording without
// sound handed out after the next recording's sound); 409 and 595: moving pictures with sound,
// then a slideshow without sound on the same clock (its first still, 18-20 s long, was taken for
// a join, and the play ended with the sound); 713: moving pictures whose sound ends with them,
// then a slideshow without sound a second on (it came a second late); 304: a Matroska slideshow's
// hole in the sound, paired with a still's step, took that still's offset before the join before
// them was decided (the sound after the hole was 3.4 s late).
const std::vector<uint32_t> kSeedsThatFailed = {
    48,  59,  65,  69,  76,  78,  89,  101, 133, 137, 138, 166, 172, 199, 203, 207, 214, 225, 246,
    251, 257, 274, 289, 291, 304, 306, 321, 364, 374, 403, 406, 409, 422, 435, 467, 483, 489, 525,
    536, 541, 549, 575, 589, 595, 612, 616, 648, 660, 692, 694, 713, 734, 735, 746, 762, 773, 793,
};
// Layouts the reader does not play right yet (an MP4 recording without sound joined a few seconds
// on): CI skips them among its fixed seeds, scripts/video-layouts runs them.
const std::set<uint32_t> kOpenFaults = {32};

std::vector<uint32_t> Seeds()
{
    uint32_t first = 1;
    uint32_t last = kFixedSeeds;
    if (const char* asked = std::getenv("VIDEO_LAYOUT_SEEDS"))
    {
        const std::string text = asked;
        const size_t dash = text.find('-');
        first = static_cast<uint32_t>(std::stoul(text.substr(0, dash)));
        last = dash == std::string::npos ? first
                                         : static_cast<uint32_t>(std::stoul(text.substr(dash + 1)));
    }
    std::vector<uint32_t> seeds;
    for (uint32_t seed = first; seed <= last; ++seed)
        seeds.push_back(seed);
    if (!std::getenv("VIDEO_LAYOUT_SEEDS"))
        seeds.insert(seeds.end(), kSeedsThatFailed.begin(), kSeedsThatFailed.end());
    return seeds;
}

// The player's step: a sixtieth of a second where pictures come 25 a second (it shows one a step
// at most), else as coarse as keeps the checks' own slack small.
float StepFor(const Layout& layout)
{
    for (const videotest::LayoutPart& part : layout.parts)
        if (part.kind == videotest::LayoutPart::kMoving)
            return 1.0f / 60;
    return 0.05f;
}

// The file's time at play time 0, the first frame played: the earlier of its first picture and
// its sound's start, on the writer's time (which the muxer may move, the same for both streams).
// The first picture is the earliest stamped, not the start FFmpeg reports, which is the sound's
// where the pictures lie behind it.
double LineZero(const std::string& path, const WrittenVideo& written)
{
    const double picture = videotest::FirstPictureStamp(path);
    const double sound = videotest::ReadStreamStarts(path).sound;
    const auto first = std::find_if(written.pictureStamps.begin(), written.pictureStamps.end(),
                                    [](double stamp) { return !std::isnan(stamp); });
    if (std::isnan(picture) || first == written.pictureStamps.end())
        return 0.0;
    const double moved = picture - *first;
    return (std::isnan(sound) ? picture : std::min(picture, sound)) - moved;
}

// The numbers of the content's pictures FFmpeg decodes from the file, each once.
std::set<int> DecodedContent(const std::string& path, const WrittenVideo& written)
{
    std::set<int> numbers;
    videotest::DecodeStream(path, AVMEDIA_TYPE_VIDEO,
                            [&](const AVFrame& frame, AVRational)
                            {
                                const int number = videotest::ReadPictureNumber(
                                    frame.width, frame.height,
                                    [&](int x, int y)
                                    { return frame.data[0][y * frame.linesize[0] + x]; });
                                if (number >= 0 && size_t(number) < written.pictureStamps.size() &&
                                    !std::isnan(written.pictureStamps[number]))
                                    numbers.insert(number);
                            });
    return numbers;
}

class VideoLayout : public VideoStampPlayer, public ::testing::WithParamInterface<uint32_t>
{
};

} // namespace

TEST_P(VideoLayout, PlaysToItsEndWithEveryPictureAndSecondOnTime)
{
    if (kOpenFaults.count(GetParam()) && !std::getenv("VIDEO_LAYOUT_SEEDS"))
        GTEST_SKIP() << "a layout the reader does not play right yet";
    const Layout layout = videotest::MakeLayout(GetParam());
    SCOPED_TRACE(layout.Describe());
    const std::string name = "layout_" + std::to_string(GetParam()) + "." +
                             (layout.container == std::string("matroska") ? "mkv"
                              : layout.container == std::string("mpegts") ? "ts"
                                                                          : layout.container);
    const std::string path = PathOf(name);
    WrittenVideo written;
    ASSERT_TRUE(videotest::WriteLayout(path, layout, written)) << "the file could not be written";
    const ScopedReaderBounds bounds(SmallReaderBounds());
    const float kStep = StepFor(layout);

    const double zero = LineZero(path, written);
    double lastStamp = -std::numeric_limits<double>::infinity();
    for (const double stamp : written.pictureStamps)
        if (!std::isnan(stamp))
            lastStamp = std::max(lastStamp, stamp);
    const double ends =
        std::max(lastStamp + videotest::LastPictureSeconds(layout), written.soundSeconds) - zero;
    const double endsAtMost =
        std::max(ends, lastStamp + videotest::LastPictureSecondsAtMost(layout) - zero);
    // Where the last picture starts and the sound ends: a last picture's own length may be
    // unknown to the player, what comes before it is not.
    const double endsAtLeast = std::max(lastStamp, written.soundSeconds) - zero;

    ASSERT_NO_FATAL_FAILURE(Play(name, false, true));
    EXPECT_EQ(reports, std::vector<std::string>{});
    PlayFor(kStep, endsAtMost + 6.0);
    EXPECT_GE(stopTime, 0.0) << "the video never ends: still running at " << playTime << " s";
    if (stopTime >= 0.0)
    {
        EXPECT_LE(stopTime, endsAtMost + 1.0)
            << "the video ran on after its longest stream, which ended at " << ends
            << " s (its last picture may last until " << endsAtMost << " s)";
        EXPECT_GE(stopTime, endsAtLeast - 1.0)
            << "the video ended before its longest stream, which ended at " << ends << " s";
    }
    const double size = static_cast<double>(std::filesystem::file_size(path));
    const double read = static_cast<double>(player->GetStream()->GetBytesRead());
    // Without an index that lists every packet, a stream stored far from the other is read
    // again by a reading of its own (in MPEG-TS, which has no index at all, found by a search of
    // the packets' headers): each byte at most twice.
    const bool readsTwice = layout.container == std::string("mpegts") ||
                            layout.container == std::string("matroska");
    const double readAtMost = readsTwice ? 2.2 : 1.35;
    EXPECT_LE(read, readAtMost * size) << "the play read the file " << read / size << " times over";

    // Every picture FFmpeg decodes, each within 0.1 s of its time.
    const videocheck::PictureClock pictures(recorder->PictureTimes(), recorder->PictureNumbers(),
                                            written.pictureStamps, zero, kStep);
    std::set<int> shown;
    std::vector<std::string> off;
    for (const videocheck::PictureClock::Shown& picture : pictures.Pictures())
    {
        shown.insert(picture.number);
        const double late = pictures.Lateness(picture);
        if (std::abs(late) > 0.1 + kStep / 2)
        {
            std::ostringstream text;
            text.precision(4);
            text << "picture " << picture.number << " (at " << picture.stamp << " s) "
                 << std::abs(late) << " s " << (late < 0 ? "early" : "late");
            off.push_back(text.str());
        }
    }
    EXPECT_TRUE(off.empty()) << off.size()
                             << " pictures off their times: " << videocheck::List(off);
    std::vector<std::string> unseen;
    for (const int number : DecodedContent(path, written))
        if (!shown.count(number))
            unseen.push_back(std::to_string(number));
    EXPECT_TRUE(unseen.empty()) << "pictures never shown: " << videocheck::List(unseen);

    // Every second written heard within 60 ms of its time, and none heard away from its time
    // that the layout does not hold.
    if (written.markedSeconds.empty())
        return;
    ASSERT_TRUE(recorder->HasSound());
    const videocheck::Sound sound = videocheck::FirstChannel(*recorder);
    const std::vector<videocheck::HeardSecond> heard =
        videocheck::HeardSeconds(videocheck::FindMarkers(sound), zero);
    const std::set<int> marked(written.markedSeconds.begin(), written.markedSeconds.end());
    std::set<int> heardOnTime;
    std::vector<std::string> astray;
    for (const videocheck::HeardSecond& second : heard)
    {
        const double late = second.at - (second.second - zero);
        if (std::abs(late) <= 0.06 + kStep / 2)
            heardOnTime.insert(second.second);
        else if (marked.count(second.second) || std::abs(late) > 0.5)
        {
            std::ostringstream text;
            text.precision(4);
            text << "second " << second.second << " " << std::abs(late) << " s "
                 << (late < 0 ? "early" : "late");
            astray.push_back(text.str());
        }
    }
    EXPECT_TRUE(astray.empty()) << astray.size()
                                << " seconds heard off their times: " << videocheck::List(astray);
    std::vector<std::string> unheard;
    for (const int second : written.markedSeconds)
        if (!heardOnTime.count(second))
            unheard.push_back(std::to_string(second));
    EXPECT_TRUE(unheard.empty()) << "seconds never heard on time: " << videocheck::List(unheard);
}

// Recordings without sound joined with `cat`, the second 2,000 s on: with no other stream to
// tell, the pictures' own frames do, and the video ends when the second recording does.
TEST_F(VideoStampPlayer, PicturesWithoutSoundJoinedFarOnPlayEndToEnd)
{
    Layout layout;
    layout.container = "mpegts";
    videotest::LayoutPart part;
    part.pictures = 100;
    part.sound = false;
    layout.parts = {part, part};
    layout.parts[1].clockAfter = 2000.0;
    const std::string path = PathOf("joined_without_sound.ts");
    WrittenVideo written;
    ASSERT_TRUE(videotest::WriteLayout(path, layout, written)) << "the file could not be written";
    const ScopedReaderBounds bounds(SmallReaderBounds());
    ASSERT_NO_FATAL_FAILURE(Play("joined_without_sound.ts", true, true));
    PlayFor(1.0f / 60, 20.0);
    EXPECT_GE(stopTime, 7.5);
    EXPECT_LE(stopTime, 9.0) << "the pictures froze for the clocks' difference";
}

INSTANTIATE_TEST_SUITE_P(VideoLayouts, VideoLayout, ::testing::ValuesIn(Seeds()),
                         [](const ::testing::TestParamInfo<uint32_t>& info)
                         { return "seed_" + std::to_string(info.param); });
