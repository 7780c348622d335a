// Files made from random layouts (see TestVideoLayouts.h), each played to its end through the
// first player on small reader bounds: it ends within a second of its longest stream (of the
// shortest step before a last picture whose length the file does not record), shows every
// picture within 0.1 s of its time, plays every second of sound within 60 ms of its time (but
// where the layout holds none), each time taken with the joins closed or, where the file cannot
// tell a join (HiddenSteps), as stamped; and reads the file at most 1.35 times over (MP4, AVI), or
// twice over (MPEG-TS, which has no index, and Matroska, read alone from a cluster: a stream's own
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
// them was decided (the sound after the hole was 3.4 s late); 554 and 603: MP4 recordings joined
// a few seconds on, whose pictures' reading had read a still or two past the join before the
// sound's jump there came (the sound's jump was taken for a gap, and the pictures followed it);
// 377: an MP4 recording's last sound frame, stored after the first still of a recording without
// sound, ended where that still begins (the still was shown for a frame); 586: an MP4 slideshow
// whose first picture is decoded 27 s before it is shown (the sound's start, judged against that
// decoding stamp, was taken for a break, and the whole sound played 79 ms early); 299: a Matroska
// recording without sound between two with sound, the third's sound stored among its pictures
// an hour short of it (those pictures took the sound's jump for a gap of its own, and the third's
// sound followed on 7 s early); 723: a Matroska recording joined 22 hours on, whose sound the
// remux stored beside the last pictures of the one without sound before it (its sound after a
// hole, judged against those pictures, was taken for a break, and the hole was closed); 558:
// MPEG-TS recordings with AAC joined twice, each join taking the sound's padded last frame and
// the next sound's priming for the recordings' own (the last recording's sound 69 ms late);
// 226: an MP4 slideshow joined on, whose music ends 2 s before a still that comes 12 s after the
// one before (taken for a recording without sound joined where the music ended, it came 2 s early);
// 47 and 322: MPEG-TS recordings whose clock goes round, a slideshow's first decoding stamp or two
// joins of 22 hours past its top (the writer could not write them); 633: the same, the second
// recording's sound, created mid-file, running past its pictures in a PES shorter than the ones
// before (its end was taken a PES on, and the third recording's sound played 76 ms late); 449: a
// Matroska slideshow whose last two stills the remux stored after 50 s of the next recording's
// sound, among that recording's first pictures (their steps, which the sound had gone on past,
// waited on the sound's hole before them, and five pictures were never shown); 360: an MP4 with
// MP2 and a hole in the sound, whose edge clicks (the click was heard as a stray marker); 752: an
// MPEG-TS slideshow without sound joined 0.9 s back between two recordings, the third's sound
// stored 0.6 MB before its pictures (its join was decided without them while the demuxer still
// held the second's last stills, and the third recording came 0.9 s early); 870 and 1123: MPEG-TS
// recordings joined a day on, whose pictures' jump the sound's jump took as its partner though
// the sound's frames after it seemed to go on past it (decided first as the pictures' own, the
// join was lost and the play never ended); 1471: a Matroska recording without sound joined 774 s
// on after another without sound, the sound having ended a minute before (taken as a still of
// 774 s, the play never ended); 1423 and 1455: Matroska slideshows with sound joined an hour on to
// recordings without sound, the pictures' join read by their own reading before it had read the
// sound there (taken as the pictures' own step of an hour, the play never ended); 1213: a Matroska
// recording without sound joined a minute on between two with sound, the third's sound landing
// on the pictures' moved clock, met by a still's step (taken for a gap of the sound's own, it
// played 5 s early); 1363: the same, 22 hours and then a minute on, slideshows with sound (the
// sound's jump past the recording without sound was decided, with the queues full, before the
// pictures' jump it pairs with was read, and the play never ended); 1409: an MP4 slideshow whose
// pictures' own reading read on through the sound between them (the file was read 1.38 times
// over); 944: a Matroska slideshow stored after 15 s of its sound, the pictures' own reading
// taking the sound up there (the first picture was taken for a later recording, every picture
// 2 s late); 906: a Matroska slideshow stored after all its sound, two parts 60 s apart on one
// clock (no reading read the two jumps beside each other, and the sound was joined on alone,
// 60 s early); 931: an MP4 recording whose sound starts after its first still, after moving
// pictures without sound on the same clock (the still's step was paired with the sound's first
// packet, 1.15 s early); 1139: an MPEG-TS slideshow without sound joined 1.7 s back, the demuxer
// handing its first picture out after the next recording's sound (the join was measured against
// that sound, and taken as the pictures' own); 1589: a Matroska remux recording a length of 2 s
// for every picture, moving ones 0.04 s apart among them (the slideshow's step of 1.9 s after the
// moving pictures was taken for the last one's 2 s, and every picture after came 1.9 s late); 1466:
// Matroska recordings with AAC joined on one clock, the sound running 15 ms late after the first
// join (the second join's overlap was measured from its stamps, played, and the line then
// stepped back 50 ms into the third recording's first second, whose marker was never heard);
// 1541 and 1600: Matroska slideshows whose pictures' own reading read a still's step blind, the
// main reading held by sound stored ahead (a still waited for it 1.3 s and 8.3 s past its time;
// in 1600 the sound, stored before every picture, also began 106 s early); 1008: a Matroska
// slideshow without sound, then, 22 hours on, a recording whose sound begins the file (the sound
// kept its stamps while the pictures were joined, and played 10.9 s early).
const std::vector<uint32_t> kSeedsThatFailed = {
    47,   48,   59,   65,   69,   76,   78,   89,   101,  133,  137,  138,  166,  172, 199,
    203,  207,  214,  225,  226,  246,  251,  257,  274,  289,  291,  299,  304,  306, 321,
    322,  360,  364,  374,  377,  403,  406,  409,  422,  435,  449,  467,  483,  489, 525,
    536,  541,  549,  554,  558,  575,  586,  589,  595,  603,  612,  616,  633,  648, 660,
    692,  694,  713,  723,  734,  735,  746,  752,  762,  773,  793,  870,  906,  931, 944,
    1008, 1123, 1139, 1213, 1363, 1409, 1423, 1455, 1466, 1471, 1541, 1589, 1600,
};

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

// What a play should be, read one way: with the hidden steps `taken` (see HiddenSteps), each
// picture's time and each second's on the file's time, and where the video ends on the play's.
struct Expected
{
    std::vector<videotest::HiddenStep> taken;
    std::vector<double> pictureStamps; // by number; NaN: none
    double ends = 0.0;
    double endsAtMost = 0.0;
    double endsAtLeast = 0.0;
    // Where a hole in the sound begins or ends, on the file's time: the file's tone stops or
    // comes back there mid-wave, a click that holds every marker's pitch.
    std::vector<double> holeEdges;

    double ShiftAt(double second) const
    {
        double shift = 0.0;
        for (const videotest::HiddenStep& step : taken)
            shift += step.at <= second ? step.shift : 0.0;
        return shift;
    }
    // The shifts the sound may be heard at, from its start on.
    std::vector<double> Shifts() const
    {
        std::vector<double> shifts{0.0};
        for (const videotest::HiddenStep& step : taken)
            shifts.push_back(shifts.back() + step.shift);
        return shifts;
    }
};

Expected Expect(const Layout& layout, const WrittenVideo& written, double zero,
                const std::vector<videotest::HiddenStep>& taken)
{
    Expected expected;
    expected.taken = taken;
    expected.pictureStamps = written.pictureStamps;
    double lastStamp = -std::numeric_limits<double>::infinity();
    for (size_t number = 0; number < expected.pictureStamps.size(); ++number)
    {
        double& stamp = expected.pictureStamps[number];
        if (std::isnan(stamp))
            continue;
        for (const videotest::HiddenStep& step : taken)
            stamp += step.firstPicture <= number ? step.shift : 0.0;
        lastStamp = std::max(lastStamp, stamp);
    }
    double soundEnd = written.soundSeconds;
    for (const videotest::HiddenStep& step : taken)
        soundEnd += step.at < written.soundSeconds ? step.shift : 0.0;
    expected.ends = std::max(lastStamp + videotest::LastPictureSeconds(layout), soundEnd) - zero;
    expected.endsAtMost =
        std::max(expected.ends, lastStamp + videotest::LastPictureSecondsAtMost(layout) - zero);
    // Where the last picture starts and the sound ends: a last picture's own length may be
    // unknown to the player, what comes before it is not.
    expected.endsAtLeast = std::max(lastStamp, soundEnd) - zero;
    double start = 0.0;
    for (const videotest::LayoutPart& part : layout.parts)
    {
        for (const videotest::SoundGap& hole : part.holes)
            for (const double edge : {hole.fromSeconds, hole.toSeconds})
            {
                const double at = start + part.soundLate + edge;
                expected.holeEdges.push_back(at + expected.ShiftAt(at));
            }
        start += videotest::PartSeconds(part);
    }
    return expected;
}

// Each way of reading the layout's hidden steps: none taken first, then each set of them.
std::vector<Expected> Readings(const Layout& layout, const WrittenVideo& written, double zero)
{
    const std::vector<videotest::HiddenStep> steps =
        videotest::HiddenSteps(layout, written.pictureStamps);
    std::vector<Expected> readings;
    for (size_t set = 0; set < (size_t(1) << steps.size()); ++set)
    {
        std::vector<videotest::HiddenStep> taken;
        for (size_t at = 0; at < steps.size(); ++at)
            if (set & (size_t(1) << at))
                taken.push_back(steps[at]);
        readings.push_back(Expect(layout, written, zero, taken));
    }
    return readings;
}

// What a play did: where it stopped (-1: it never did), how long it ran, what it showed, and the
// markers its sound held, found once for every reading checked against them.
struct PlayDone
{
    double stopTime = -1.0;
    double playTime = 0.0;
    const PlayRecorder* recorder = nullptr;
    std::vector<videocheck::Marker> markers;
};

// Where the play differs from `expected`: its end, each picture FFmpeg decodes within 0.1 s of
// its time, each second written heard within 60 ms of its time, and none heard away from its
// time that the layout does not hold.
std::vector<std::string> Faults(const Expected& expected, const WrittenVideo& written, double zero,
                                float step, const PlayDone& play)
{
    const double stopTime = play.stopTime;
    const PlayRecorder& recorder = *play.recorder;
    std::vector<std::string> faults;
    std::ostringstream text;
    text.precision(6);
    if (stopTime < 0.0)
        text << "the video never ends: still running at " << play.playTime << " s";
    else if (stopTime > expected.endsAtMost + 1.0)
        text << "the video ran on to " << stopTime << " s after its longest stream, which ended at "
             << expected.ends << " s (its last picture may last until " << expected.endsAtMost
             << " s)";
    else if (stopTime < expected.endsAtLeast - 1.0)
        text << "the video ended at " << stopTime
             << " s, before its longest stream, which ended at " << expected.ends << " s";
    if (!text.str().empty())
        faults.push_back(text.str());

    const videocheck::PictureClock pictures(recorder.PictureTimes(), recorder.PictureNumbers(),
                                            expected.pictureStamps, zero, step);
    std::vector<std::string> off;
    for (const videocheck::PictureClock::Shown& picture : pictures.Pictures())
    {
        const double late = pictures.Lateness(picture);
        if (std::abs(late) > 0.1 + step / 2)
        {
            std::ostringstream line;
            line.precision(4);
            line << "picture " << picture.number << " (at " << picture.stamp << " s) "
                 << std::abs(late) << " s " << (late < 0 ? "early" : "late");
            off.push_back(line.str());
        }
    }
    if (!off.empty())
        faults.push_back(std::to_string(off.size()) +
                         " pictures off their times: " + videocheck::List(off));

    if (written.markedSeconds.empty())
        return faults;
    if (!recorder.HasSound())
    {
        faults.push_back("no sound was played");
        return faults;
    }
    // A marker is the second of its kind nearest to where it was heard, on the time of the part
    // whose sound holds that second.
    constexpr int kinds = videotest::kMarkerKinds;
    const auto nearest = [](double fileTime, int kind)
    { return kind + kinds * static_cast<int>(std::lround((fileTime - kind) / kinds)); };
    const std::set<int> marked(written.markedSeconds.begin(), written.markedSeconds.end());
    std::set<int> heardOnTime;
    // Seconds heard away from their time, and whether the marker lay at a hole's edge.
    std::vector<std::pair<int, bool>> astraySeconds;
    std::vector<std::string> astray;
    for (const videocheck::Marker& marker : play.markers)
    {
        int second = nearest(marker.at + zero, marker.kind);
        for (const double shift : expected.Shifts())
        {
            const int shifted = nearest(marker.at + zero - shift, marker.kind);
            if (marked.count(shifted) && expected.ShiftAt(shifted) == shift)
            {
                second = shifted;
                break;
            }
        }
        const double late = marker.at - (second + expected.ShiftAt(second) - zero);
        if (std::abs(late) <= 0.06 + step / 2)
            heardOnTime.insert(second);
        else if (marked.count(second) || std::abs(late) > 0.5)
        {
            std::ostringstream line;
            line.precision(4);
            line << "second " << second << " " << std::abs(late) << " s "
                 << (late < 0 ? "early" : "late");
            const bool atEdge =
                std::any_of(expected.holeEdges.begin(), expected.holeEdges.end(),
                            [&](double edge) {
                                return std::abs(marker.at + videotest::kMarkerSeconds / 2 -
                                                (edge - zero)) <= 0.06 + step / 2;
                            });
            astraySeconds.push_back({second, atEdge});
            astray.push_back(line.str());
        }
    }
    // A click at a hole's edge heard as the marker of a second heard on time too is no second;
    // nor is the marker of a second the file does not mark: the first second after a hole, whose
    // marker the hole's end cuts into, comes back right at the edge.
    for (size_t at = astray.size(); at-- > 0;)
        if (astraySeconds[at].second &&
            (heardOnTime.count(astraySeconds[at].first) || !marked.count(astraySeconds[at].first)))
            astray.erase(astray.begin() + static_cast<std::ptrdiff_t>(at));
    if (!astray.empty())
        faults.push_back(std::to_string(astray.size()) +
                         " seconds heard off their times: " + videocheck::List(astray));
    std::vector<std::string> unheard;
    for (const int second : written.markedSeconds)
        if (!heardOnTime.count(second))
            unheard.push_back(std::to_string(second));
    if (!unheard.empty())
        faults.push_back("seconds never heard on time: " + videocheck::List(unheard));
    return faults;
}

// "the steps hidden at 72 s (+2.2 s) taken".
std::string Describe(const std::vector<videotest::HiddenStep>& taken)
{
    if (taken.empty())
        return "no hidden step taken";
    std::ostringstream text;
    text.precision(6);
    text << "the steps hidden at";
    for (const videotest::HiddenStep& step : taken)
        text << " " << step.at << " s (" << (step.shift > 0 ? "+" : "") << step.shift << " s)";
    text << " taken";
    return text.str();
}

} // namespace

TEST_P(VideoLayout, PlaysToItsEndWithEveryPictureAndSecondOnTime)
{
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
    const std::vector<Expected> readings = Readings(layout, written, zero);
    double endsAtMost = 0.0;
    for (const Expected& reading : readings)
        endsAtMost = std::max(endsAtMost, reading.endsAtMost);

    ASSERT_NO_FATAL_FAILURE(Play(name, false, true));
    EXPECT_EQ(reports, std::vector<std::string>{});
    PlayFor(kStep, endsAtMost + 6.0);
    const double size = static_cast<double>(std::filesystem::file_size(path));
    const double read = static_cast<double>(player->GetStream()->GetBytesRead());
    // Without an index that lists every packet, a stream stored far from the other is read
    // again by a reading of its own (in MPEG-TS, which has no index at all, found by a search of
    // the packets' headers): each byte at most twice.
    const bool readsTwice = layout.container == std::string("mpegts") ||
                            layout.container == std::string("matroska");
    const double readAtMost = readsTwice ? 2.2 : 1.35;
    EXPECT_LE(read, readAtMost * size) << "the play read the file " << read / size << " times over";

    std::vector<std::string> unseen;
    const std::set<int> shown(recorder->PictureNumbers().begin(), recorder->PictureNumbers().end());
    for (const int number : DecodedContent(path, written))
        if (!shown.count(number))
            unseen.push_back(std::to_string(number));
    EXPECT_TRUE(unseen.empty()) << "pictures never shown: " << videocheck::List(unseen);

    // The file is played right when one way of reading its joins finds no fault.
    PlayDone play{stopTime, playTime, recorder.get(), {}};
    if (recorder->HasSound())
        play.markers = videocheck::FindMarkers(videocheck::FirstChannel(*recorder));
    std::vector<std::string> fewest;
    size_t fewestAt = 0;
    for (size_t at = 0; at < readings.size(); ++at)
    {
        const std::vector<std::string> faults = Faults(readings[at], written, zero, kStep, play);
        if (at == 0 || faults.size() < fewest.size())
        {
            fewest = faults;
            fewestAt = at;
        }
    }
    for (const std::string& fault : fewest)
        ADD_FAILURE() << fault
                      << (readings.size() > 1 ? " (" + Describe(readings[fewestAt].taken) + ")"
                                              : std::string());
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

// Why a join that a still hides may be played either way (see HiddenJoin): a slideshow
// joined 2.2 s on, remuxed, holds the stamps of one whose music ends 2.2 s before its last still,
// joined on the same clock, and the two play alike.
TEST_F(VideoStampPlayer, AJoinAStillHidesHasTheStampsOfMusicEndingEarly)
{
    videotest::LayoutPart slideshow;
    slideshow.kind = videotest::LayoutPart::kOwnLengths;
    slideshow.lengths = {12, 10, 15};
    videotest::LayoutPart moving;
    moving.pictures = 100;
    moving.clockAfter = 2.2;
    Layout joined;
    joined.parts = {slideshow, moving};
    Layout endsEarly = joined;
    endsEarly.parts[0].lengths.back() += 2.2;
    endsEarly.parts[0].soundLonger = -2.2;
    endsEarly.parts[1].clockAfter = 0.0;
    ASSERT_EQ(videotest::HiddenSteps(joined, {0, 12, 22, 37}).size(), 1u);
    ASSERT_TRUE(videotest::HiddenSteps(endsEarly, {0, 12, 22, 39.2}).empty());

    const ScopedReaderBounds bounds(SmallReaderBounds());
    std::vector<std::vector<videotest::PacketStamps>> packets;
    std::vector<std::vector<double>> shownAt;
    for (const auto& [name, layout] :
         {std::pair{"still_joined.mkv", joined}, std::pair{"music_ends_early.mkv", endsEarly}})
    {
        WrittenVideo written;
        ASSERT_TRUE(videotest::WriteLayout(PathOf(name), layout, written));
        for (const AVMediaType kind : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO})
            packets.push_back(videotest::ReadPacketStamps(PathOf(name), kind));
        ASSERT_NO_FATAL_FAILURE(Play(name, false, true));
        PlayFor(1.0f / 60, 50.0);
        shownAt.push_back(recorder->PictureTimes());
    }
    for (size_t kind = 0; kind < 2; ++kind)
    {
        ASSERT_EQ(packets[kind].size(), packets[kind + 2].size());
        for (size_t at = 0; at < packets[kind].size(); ++at)
            EXPECT_NEAR(packets[kind][at].pts, packets[kind + 2][at].pts, 1e-3) << "packet " << at;
    }
    EXPECT_EQ(shownAt[0], shownAt[1]);
}

INSTANTIATE_TEST_SUITE_P(VideoLayouts, VideoLayout, ::testing::ValuesIn(Seeds()),
                         [](const ::testing::TestParamInfo<uint32_t>& info)
                         { return "seed_" + std::to_string(info.param); });
