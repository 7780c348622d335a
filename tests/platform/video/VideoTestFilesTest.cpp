// The files the video tests play as FFmpeg's own tool writes and edits them, read back with
// FFmpeg's demuxer: slideshows whose pictures x264 holds back behind the sound, recordings joined
// with `cat` and remuxed, a still screen remuxed into MPEG-TS, pieces cut and joined by the concat
// demuxer, sound stamps that drift from their samples, and a burst of data with sound stamps
// astray in it. Where a count depends on the encoders, the comments give what the tool stored for
// the same input.
#include "tests/Render/VideoPlayRecorder.h"
#include "tests/core/TempFolder.h"
#include "tests/platform/video/TestSoundDecode.h"
#include "tests/platform/video/TestVideoEdits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

namespace
{

using videotest::PacketStamps;
using videotest::VideoSpec;
using videotest::WrittenVideo;

constexpr double kAacFrame = 1024 / 48000.0;
constexpr double kPicture = 0.04;

// A packet of either stream, in the order the demuxer reads the file.
struct FilePacket
{
    bool picture = false;
    double pts = 0.0;
    double dts = 0.0;
    double duration = 0.0;
    int64_t position = -1;
    int size = 0;
};

std::vector<FilePacket> ReadFilePackets(const std::string& path)
{
    std::vector<FilePacket> read;
    AVFormatContext* file = nullptr;
    if (avformat_open_input(&file, path.c_str(), nullptr, nullptr) < 0)
        return read;
    AVPacket* packet = avformat_find_stream_info(file, nullptr) >= 0 ? av_packet_alloc() : nullptr;
    while (packet && av_read_frame(file, packet) >= 0)
    {
        const AVStream* stream = file->streams[packet->stream_index];
        const double base = av_q2d(stream->time_base);
        const auto seconds = [base](int64_t stamp)
        { return stamp == AV_NOPTS_VALUE ? std::nan("") : static_cast<double>(stamp) * base; };
        read.push_back({stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO, seconds(packet->pts),
                        seconds(packet->dts), static_cast<double>(packet->duration) * base,
                        packet->pos, packet->size});
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&file);
    return read;
}

// The numbers the file's pictures show, in the order FFmpeg decodes them.
std::vector<int> DecodedNumbers(const std::string& path)
{
    std::vector<int> numbers;
    videotest::DecodeStream(path, AVMEDIA_TYPE_VIDEO,
                            [&](const AVFrame& frame, AVRational)
                            {
                                numbers.push_back(videotest::ReadPictureNumber(
                                    frame.width, frame.height,
                                    [&](int x, int y)
                                    { return frame.data[0][y * frame.linesize[0] + x]; }));
                            });
    return numbers;
}

// The kinds of the markers heard in the file's sound decoded straight through, in order.
std::vector<int> DecodedMarkerKinds(const std::string& path)
{
    videocheck::Sound sound;
    videotest::DecodeStream(path, AVMEDIA_TYPE_AUDIO,
                            [&](const AVFrame& frame, AVRational)
                            {
                                sound.rate = frame.sample_rate;
                                const auto* plane =
                                    reinterpret_cast<const float*>(frame.extended_data[0]);
                                for (int n = 0; n < frame.nb_samples; ++n)
                                    sound.samples.push_back(static_cast<int16_t>(std::clamp(
                                        std::lround(plane[n] * 32767.0), -32767L, 32767L)));
                            });
    std::vector<int> kinds;
    for (const videocheck::Marker& marker : videocheck::FindMarkers(sound))
        kinds.push_back(marker.kind);
    return kinds;
}

std::vector<int> Range(int from, int to)
{
    std::vector<int> numbers(static_cast<size_t>(to - from));
    std::iota(numbers.begin(), numbers.end(), from);
    return numbers;
}

class VideoTestFiles : public ::testing::Test
{
  protected:
    std::string PathOf(const std::string& name) const { return folder.Path(name); }

    TempFolder folder;
};

// --- Slideshows: x264's look-ahead holds the pictures back behind the sound ------------------

// Where the muxer stores the pictures the encoder held back: those stored after the sound of the
// track's end less the muxer's interleaving delay, and the sound stored between them and the
// picture before them.
struct HeldBack
{
    int pictures = 0;
    int soundBefore = 0;
    int64_t bytesBefore = 0;
};

HeldBack FindHeldBack(const std::vector<FilePacket>& packets, double soundEnd, double delay)
{
    HeldBack held;
    double soundSoFar = -1.0;
    int run = 0;
    int64_t lastPictureEnd = 0;
    for (const FilePacket& packet : packets)
    {
        if (!packet.picture)
        {
            soundSoFar = std::max(soundSoFar, packet.pts);
            ++run;
            continue;
        }
        if (soundSoFar >= soundEnd - delay - 0.5)
        {
            if (held.pictures++ == 0)
            {
                held.soundBefore = run;
                held.bytesBefore = packet.position - lastPictureEnd;
            }
        }
        run = 0;
        lastPictureEnd = packet.position + packet.size;
    }
    return held;
}

struct SlideshowCase
{
    const char* name;
    VideoSpec video;
    double interleaveSeconds;
    HeldBack expected;
};

VideoSpec WithInterleaveDelta(VideoSpec video, const char* microseconds)
{
    video.muxerOptions = {{"max_interleave_delta", microseconds}};
    return video;
}

// `ffmpeg -framerate 1/N -i img%d.png -i music.wav -c:v libx264 [-preset P] -c:a C out` with 25
// pictures.
TEST_F(VideoTestFiles, SlideshowsStoreThePicturesWhereTheToolDoes)
{
    using videotest::AsFFmpegEncodes;
    const SlideshowCase cases[] = {
        // x264's default preset holds more pictures than there are: all 25 come at its end,
        // after the sound but the last 10 s. The tool stored the first picture after 2,343 AAC
        // packets, at byte 817,040 of a 60 s music.wav and 817,120 of this tone.
        {"1/12 medium AAC 60 s.mkv",
         AsFFmpegEncodes(25, {1, 12}, 60, "matroska"),
         10,
         {25, 2343, 817120}},
        // The tool, from this tone: after 936 packets, at byte 403,072.
        {"1/15 medium AAC 30 s.ts",
         AsFFmpegEncodes(25, {1, 15}, 30, "mpegts"),
         10,
         {25, 936, 403072}},
        // veryfast holds 11: the first 14 are stored by their time, the rest after 290 s of
        // sound. The tool: 11,015 reads, 45,195,404 bytes of PCM before them (picture 75 s; 70 s
        // with photographs).
        {"1/5 veryfast PCM 300 s.mkv",
         AsFFmpegEncodes(25, {1, 5}, 300, "matroska", AV_CODEC_ID_PCM_S16LE, "veryfast"),
         10,
         {11, 11015, 45195404}},
        // With the tool's -max_interleave_delta 70 s the muxer stores 44 MB before the first
        // picture: the tool gave 10,781 reads, 44,235,290 bytes.
        {"1/12 medium PCM 300 s, interleave 70 s.mkv",
         WithInterleaveDelta(AsFFmpegEncodes(25, {1, 12}, 300, "matroska", AV_CODEC_ID_PCM_S16LE),
                             "70000000"),
         70,
         {25, 10781, 44235290}},
    };
    for (const SlideshowCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf("slideshow");
        WrittenVideo written;
        ASSERT_TRUE(videotest::WriteVideo(path, c.video, written));
        const std::vector<FilePacket> packets = ReadFilePackets(path);
        const HeldBack held = FindHeldBack(packets, written.soundSeconds, c.interleaveSeconds);
        EXPECT_EQ(held.pictures, c.expected.pictures);
        EXPECT_EQ(held.soundBefore, c.expected.soundBefore);
        // Lossy sound's bytes vary with the encoder (within 5%); PCM's only by the container's
        // headers.
        EXPECT_NEAR(
            static_cast<double>(held.bytesBefore), static_cast<double>(c.expected.bytesBefore),
            (c.video.soundCodec == AV_CODEC_ID_AAC ? 0.05 : 0.001) * c.expected.bytesBefore);
        EXPECT_EQ(std::count_if(packets.begin(), packets.end(),
                                [](const FilePacket& p) { return p.picture; }),
                  25);
    }
}

// --- Recordings joined with cat, and their remux --------------------------------------------

struct JoinCase
{
    const char* name;
    // From the first recording's end to the second's first picture.
    double secondAfterFirstEnds;
    // The packets of the second stamped before the first's last, whose times the remux raises.
    int picturesRaised = 0;
    int soundRaised = 0;
};

class JoinedRecordings : public VideoTestFiles, public ::testing::WithParamInterface<JoinCase>
{
};

// Two 4 s recordings, the second stamped 60 s or an hour after the first's end or going back
// 0.56 s into it, joined as `cat` joins them: the second goes on from the first's numbers and
// markers, and `ffmpeg -copyts -i joined.ts -c copy out.mkv` (or out.mp4) keeps every stamp, but
// those it moves forward where they go back.
TEST_P(JoinedRecordings, HoldBothRecordingsEndToEndAndRemuxAsTheToolDoes)
{
    const JoinCase& c = GetParam();
    const std::string joined = PathOf("joined.ts");
    WrittenVideo played;
    ASSERT_TRUE(videotest::WriteJoinedRecordings(joined, videotest::RecordingAsFFmpeg(4, "mpegts"),
                                                 {0.0, 4.0 + c.secondAfterFirstEnds}, played));
    ASSERT_EQ(played.pictureStamps.size(), 200u);
    for (size_t at = 0; at < 200; ++at)
        EXPECT_NEAR(played.pictureStamps[at], at * kPicture, 1e-6) << "picture " << at;
    EXPECT_EQ(played.markedSeconds, Range(0, 8));
    EXPECT_NEAR(played.soundSeconds, 8.0, 2 * kAacFrame);
    EXPECT_EQ(DecodedNumbers(joined), Range(0, 200));
    EXPECT_EQ(DecodedMarkerKinds(joined), Range(0, 8));

    // The join, in the file: the second's first picture against the first's end.
    const std::vector<PacketStamps> pictures =
        videotest::ReadPacketStamps(joined, AVMEDIA_TYPE_VIDEO);
    ASSERT_EQ(pictures.size(), 200u);
    const auto latestOf = [&](size_t from, size_t to)
    {
        double latest = -1e9;
        for (size_t at = from; at < to; ++at)
            latest = std::max(latest, pictures[at].pts);
        return latest;
    };
    const auto earliestOf = [&](size_t from, size_t to)
    {
        double earliest = 1e12;
        for (size_t at = from; at < to; ++at)
            earliest = std::min(earliest, pictures[at].pts);
        return earliest;
    };
    EXPECT_NEAR(earliestOf(100, 200) - (latestOf(0, 100) + kPicture), c.secondAfterFirstEnds, 1e-3);

    // The remux: no stamp lowered; where the second goes back, those of its packets stamped
    // before the first's last raised to just after it.
    for (const char* container : {"matroska", "mp4"})
    {
        const std::string remuxed = PathOf(std::string("remuxed.") + container);
        videotest::StreamCopy how;
        how.copyTimestamps = true;
        how.container = container;
        ASSERT_TRUE(videotest::CopyStreams(joined, remuxed, how)) << container;
        for (AVMediaType kind : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO})
        {
            SCOPED_TRACE(std::string(container) + " " + av_get_media_type_string(kind));
            const std::vector<PacketStamps> before = videotest::ReadPacketStamps(joined, kind);
            const std::vector<PacketStamps> after = videotest::ReadPacketStamps(remuxed, kind);
            ASSERT_EQ(after.size(), before.size());
            int raised = 0;
            for (size_t at = 0; at < after.size(); ++at)
            {
                EXPECT_GE(after[at].pts, before[at].pts - 1e-3) << "packet " << at;
                raised += after[at].pts > before[at].pts + 1e-3;
            }
            const bool picture = kind == AVMEDIA_TYPE_VIDEO;
            EXPECT_EQ(raised, c.secondAfterFirstEnds >= 0.0 ? 0
                              : picture                     ? c.picturesRaised
                                                            : c.soundRaised);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(VideoTestFiles, JoinedRecordings,
                         ::testing::Values(JoinCase{"60_s_on", 60.0},
                                           JoinCase{"an_hour_on", 3600.0},
                                           // The tool moved the decoding stamps of 13 pictures
                                           // (14 into MP4) and 27 sound packets, raising the
                                           // times of 11 and 27.
                                           JoinCase{"0_56_s_back", -0.56, 11, 27}),
                         [](const ::testing::TestParamInfo<JoinCase>& info)
                         { return std::string(info.param.name); });

// --- A still screen left out, remuxed into MPEG-TS -----------------------------------------

// `-vf mpdecimate -fps_mode vfr` into MP4 leaves 12 s without pictures; `ffmpeg -i still.mp4 -c
// copy still.ts` keeps the stamps, moved to start at the input's start, but MPEG-TS keeps no
// lengths: every picture is read back one picture long.
TEST_F(VideoTestFiles, StillScreenRemuxedIntoTsRecordsOnePictureLength)
{
    VideoSpec video = videotest::RecordingAsFFmpeg(24, "mp4");
    video.picturesLeftOut = {{5.02, 17.0}};
    ASSERT_TRUE(videotest::WriteVideo(PathOf("still.mp4"), video));
    ASSERT_TRUE(videotest::CopyStreams(PathOf("still.mp4"), PathOf("still.ts")));

    const auto sortedPts = [](const std::vector<PacketStamps>& packets)
    {
        std::vector<double> pts;
        for (const PacketStamps& packet : packets)
            pts.push_back(packet.pts);
        std::sort(pts.begin(), pts.end());
        return pts;
    };
    const std::vector<PacketStamps> mp4 =
        videotest::ReadPacketStamps(PathOf("still.mp4"), AVMEDIA_TYPE_VIDEO);
    const std::vector<PacketStamps> ts =
        videotest::ReadPacketStamps(PathOf("still.ts"), AVMEDIA_TYPE_VIDEO);
    ASSERT_EQ(mp4.size(), 126u + 175u);
    ASSERT_EQ(ts.size(), mp4.size());
    for (const PacketStamps& packet : ts)
        EXPECT_NEAR(packet.duration, kPicture, 1e-6) << "picture at " << packet.pts;
    const std::vector<double> before = sortedPts(mp4);
    const std::vector<double> after = sortedPts(ts);
    const double moved = after.front() - before.front();
    for (size_t at = 0; at < after.size(); ++at)
        EXPECT_NEAR(after[at] - moved, before[at], 1e-4) << "picture " << at;
    EXPECT_NEAR(after[126] - after[125], 12.0, 1e-3);
}

// --- Pieces cut with -c copy, joined by the concat demuxer ---------------------------------

// `ffmpeg -ss A -i src.mp4 -t 8 -c copy pN.mp4`, then `ffmpeg -f concat -i list.txt -c copy
// out.mp4`: the second piece's lead-in, hidden in the piece by its edit list, lands at the join
// stamped before the first piece's end, and the tool moves each packet of it to just after the one
// before: 33 pictures and 43 sound packets (a run of 44, 0.94 s of AAC) within 3 ms.
TEST_F(VideoTestFiles, ConcatOfCutsStoresTheLeadInTogetherAtTheJoin)
{
    const std::string joined = PathOf("joined.mp4");
    WrittenVideo played;
    // The second source's key pictures lie at 0, 8.72, 10.16 and 20.16 s: its cut at 11.48 s
    // starts 33 pictures after one.
    ASSERT_TRUE(videotest::WriteJoinedCuts(joined, videotest::RecordingAsFFmpeg(22, "mp4"),
                                           {{0.0, 8.0}, {11.48, 8.0}}, played));
    const std::string piece = joined + ".piece1.mp4";
    const auto leadIn = [&](AVMediaType kind)
    {
        const std::vector<PacketStamps> packets = videotest::ReadPacketStamps(piece, kind);
        return std::count_if(packets.begin(), packets.end(),
                             [](const PacketStamps& p) { return p.pts < -1e-6; });
    };
    EXPECT_EQ(leadIn(AVMEDIA_TYPE_VIDEO), 33);
    // The sound's lead-in is as the MP4 reader's seek leaves it: the tool's piece held 48 packets.
    EXPECT_EQ(leadIn(AVMEDIA_TYPE_AUDIO), 48);
    EXPECT_NEAR(videotest::ReadStreamStarts(piece).picture, 0.0, 1e-3) << "hidden by the edit list";

    // The runs at the join: each packet 1 tick after the one before.
    const auto movedRun = [&](AVMediaType kind, double tick)
    {
        const std::vector<PacketStamps> packets = videotest::ReadPacketStamps(joined, kind);
        size_t longest = 0;
        size_t run = 0;
        for (size_t at = 1; at < packets.size(); ++at)
        {
            const bool moved = std::abs(packets[at].dts - packets[at - 1].dts - tick) < tick / 4;
            run = moved ? run + 1 : 0;
            longest = std::max(longest, run);
            if (moved)
            {
                EXPECT_GE(packets[at].pts, packets[at].dts) << "packet " << at;
            }
        }
        return longest;
    };
    EXPECT_EQ(movedRun(AVMEDIA_TYPE_VIDEO, 1.0 / 12800), 33u);
    EXPECT_EQ(movedRun(AVMEDIA_TYPE_AUDIO, 1.0 / 48000), 43u);

    // Played end to end: the pieces' pictures in turn, at 25 a second, and every second marked
    // but the join's own, whose marker lies in the second piece's lead-in.
    std::vector<std::pair<double, int>> content;
    for (size_t number = 0; number < played.pictureStamps.size(); ++number)
        if (!std::isnan(played.pictureStamps[number]))
            content.emplace_back(played.pictureStamps[number], static_cast<int>(number));
    std::sort(content.begin(), content.end());
    ASSERT_GT(content.size(), 390u);
    EXPECT_NEAR(content.front().first, 0.0, 1e-3);
    for (size_t at = 1; at < content.size(); ++at)
        EXPECT_LE(content[at].first - content[at - 1].first, 3 * kPicture + 1e-3)
            << "picture " << content[at].second;
    std::vector<int> marked = Range(0, 8);
    for (int second = 9; second <= 16; ++second)
        marked.push_back(second);
    EXPECT_EQ(played.markedSeconds, marked);
    std::vector<int> numbers;
    for (const int number : DecodedNumbers(joined))
        if (number < static_cast<int>(played.pictureStamps.size()) &&
            !std::isnan(played.pictureStamps[number]))
            numbers.push_back(number);
    std::vector<int> expected;
    for (const auto& [stamp, number] : content)
        expected.push_back(number);
    EXPECT_EQ(numbers, expected);
}

// --- Crafted stamps ---------------------------------------------------------------------------

// Sound stamped 0.1% apart from its samples, as a capture with two clocks: the stamps run 1.001
// or 0.999 times the samples' time while the pictures keep theirs.
TEST_F(VideoTestFiles, SoundStampsDriftFromTheirSamples)
{
    for (const char* container : {"matroska", "mpegts"})
        for (const double drift : {1.001, 0.999})
        {
            SCOPED_TRACE(std::string(container) + " " + std::to_string(drift));
            VideoSpec video = videotest::RecordingAsFFmpeg(10, container);
            video.soundTiming.stampDrift = drift;
            ASSERT_TRUE(videotest::WriteVideo(PathOf("drift"), video));
            const std::vector<PacketStamps> sound =
                videotest::ReadPacketStamps(PathOf("drift"), AVMEDIA_TYPE_AUDIO);
            const std::vector<PacketStamps> pictures =
                videotest::ReadPacketStamps(PathOf("drift"), AVMEDIA_TYPE_VIDEO);
            ASSERT_GT(sound.size(), 400u);
            for (size_t at = 0; at < sound.size(); ++at)
                EXPECT_NEAR(sound[at].pts - sound.front().pts, at * kAacFrame * drift, 1.5e-3)
                    << "packet " << at;
            const double last = sound.back().pts - sound.front().pts;
            const double samples = (sound.size() - 1) * kAacFrame;
            EXPECT_NEAR(last - samples, samples * (drift - 1.0), 2e-3);
            double latest = 0.0;
            for (const PacketStamps& picture : pictures)
                latest = std::max(latest, picture.pts - pictures.front().pts);
            EXPECT_NEAR(latest, 249 * kPicture, 0.1) << "the pictures keep their stamps";
        }
}

// Pictures from 8 s to 12 s carry filler that doubles the file's data rate there, and 8 sound
// packets in a row from 10 s are stamped 5 s on, the others keeping theirs.
TEST_F(VideoTestFiles, BurstDoublesTheRateAroundEightStraySoundStamps)
{
    VideoSpec video = videotest::RecordingAsFFmpeg(20, "matroska");
    video.pictureBursts = {{8.0, 12.0}};
    video.soundTiming.shifts = videotest::ShiftRun(10.0, 8, kAacFrame, 5.0);
    const std::string path = PathOf("burst.mkv");
    ASSERT_TRUE(videotest::WriteVideo(path, video));
    EXPECT_EQ(videotest::DecodedPictures(path), 500) << "the filler is skipped";

    const std::vector<FilePacket> packets = ReadFilePackets(path);
    const auto bytesPerSecond = [&](double from, double to)
    {
        double bytes = 0.0;
        for (const FilePacket& packet : packets)
            if (packet.dts >= from && packet.dts < to)
                bytes += packet.size;
        return bytes / (to - from);
    };
    const double burst = bytesPerSecond(8.0, 12.0);
    const double around = (bytesPerSecond(1.0, 8.0) * 7.0 + bytesPerSecond(12.0, 19.0) * 7.0) / 14;
    EXPECT_NEAR(burst / around, 2.0, 0.2)
        << burst << " bytes a second in the burst, " << around << " around it";

    const std::vector<PacketStamps> sound = videotest::ReadPacketStamps(path, AVMEDIA_TYPE_AUDIO);
    std::vector<size_t> stray;
    for (size_t at = 0; at < sound.size(); ++at)
        if (std::abs(sound[at].pts - (sound.front().pts + at * kAacFrame)) > 1e-3)
        {
            stray.push_back(at);
            EXPECT_NEAR(sound[at].pts - (sound.front().pts + at * kAacFrame), 5.0, 1e-3);
        }
    ASSERT_EQ(stray.size(), 8u);
    EXPECT_EQ(stray.back() - stray.front(), 7u) << "in a row";
    EXPECT_NEAR(stray.front() * kAacFrame, 10.0, kAacFrame + 1e-3);
    // Stored by their own time, inside the burst.
    const auto burstFrom =
        std::find_if(packets.begin(), packets.end(),
                     [](const FilePacket& p) { return p.picture && p.pts >= 8.0; });
    ASSERT_NE(burstFrom, packets.end());
    for (const size_t at : stray)
        EXPECT_GT(sound[at].position, burstFrom->position);
}

} // namespace
