// The files the video tests play as FFmpeg's own tool writes and edits them, read back with
// FFmpeg's demuxer: slideshows whose pictures x264 holds back behind the sound, recordings joined
// with `cat` and remuxed, a still screen remuxed into MPEG-TS, pieces cut and joined by the concat
// demuxer, sound stamps that drift from their samples, and a burst of data with sound stamps
// astray in it. Where a count depends on the encoders, the comments give what the tool stored for
// the same input. Then the files of the next round: photographs over music shorter or longer
// than them, MPEG-2 slideshows and a concat list in MPEG-TS, recordings joined on clocks of their
// own, music moved later, pictures stored after 20 minutes of sound, a fast recording's hole in
// its sound, and coarse sound stamps.
#include "tests/Render/VideoPlayRecorder.h"
#include "tests/core/TempFolder.h"
#include "tests/platform/video/TestSoundDecode.h"
#include "tests/platform/video/TestToolFiles.h"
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

// --- The files of the next round ----------------------------------------------------------

// The indices, in the demuxer's order, of the packets of the picture stream.
std::vector<size_t> PictureIndices(const std::vector<FilePacket>& packets)
{
    std::vector<size_t> at;
    for (size_t n = 0; n < packets.size(); ++n)
        if (packets[n].picture)
            at.push_back(n);
    return at;
}

const FilePacket* FirstPicture(const std::vector<FilePacket>& packets)
{
    for (const FilePacket& packet : packets)
        if (packet.picture)
            return &packet;
    return nullptr;
}

// `ffmpeg -framerate 1/12 -i img%d.png -i music.wav -c:v libx264 -c:a pcm_s16le out.mkv`, 25
// photographs over 150 s of music: each coded as x264 codes a photo, and stored where the tool
// stored them.
TEST_F(VideoTestFiles, PhotoSlideshowOverShorterMusicAsTheToolStoresIt)
{
    const std::string path = PathOf("photos.mkv");
    ASSERT_TRUE(videotest::WriteVideo(
        path, videotest::PhotoSlideshow(25, 12, 150, "matroska", AV_CODEC_ID_PCM_S16LE)));
    const std::vector<FilePacket> packets = ReadFilePackets(path);
    const FilePacket* first = FirstPicture(packets);
    ASSERT_NE(first, nullptr);
    EXPECT_GE(first->size, 100 << 10) << "a photo's key picture";
    EXPECT_LE(first->size, 200 << 10) << "a photo's key picture";
    EXPECT_EQ(DecodedNumbers(path), Range(0, 25));
    // The tool: the first 14 after 6,563 sound packets, one beside the last sound, the other ten
    // after it; the first at byte 26,929,274.
    std::vector<size_t> expected;
    for (size_t at = 6563; at < 6577; ++at)
        expected.push_back(at);
    expected.push_back(6764);
    for (size_t at = 7047; at < 7057; ++at)
        expected.push_back(at);
    EXPECT_EQ(PictureIndices(packets), expected);
    EXPECT_NEAR(static_cast<double>(first->position), 26929274.0, 1000.0);
}

// 25 photographs 12 s apart over music at 256 kb/s: 10 minutes of it into Matroska, and 5
// minutes into MP4, where the demuxer hands the packets out by their decoding stamps and more
// than 1 MB of sound follows the last picture. The music's 16 s written again keeps every
// second's marker in its place.
TEST_F(VideoTestFiles, PhotoSlideshowsOverAacAt256)
{
    const std::string mkv = PathOf("ten_minutes.mkv");
    ASSERT_TRUE(videotest::WriteVideo(mkv, videotest::WithAacAt256(videotest::PhotoSlideshow(
                                               25, 12, 600, "matroska", AV_CODEC_ID_AAC))));
    std::vector<int> kinds;
    for (int second = 0; second < 600; ++second)
        kinds.push_back(second % videotest::kMarkerKinds);
    EXPECT_EQ(DecodedMarkerKinds(mkv), kinds);
    const std::vector<FilePacket> packets = ReadFilePackets(mkv);
    double soundBytes = 0.0;
    for (const FilePacket& packet : packets)
        soundBytes += packet.picture ? 0 : packet.size;
    EXPECT_NEAR(soundBytes * 8 / 600 / 1000, 256, 30) << "kb/s";
    // All held back to the end, behind the sound but its last 10 s.
    const FilePacket* first = FirstPicture(packets);
    ASSERT_NE(first, nullptr);
    EXPECT_GT(first->position, 17 << 20);

    const std::string mp4 = PathOf("five_minutes.mp4");
    ASSERT_TRUE(videotest::WriteVideo(mp4, videotest::WithAacAt256(videotest::PhotoSlideshow(
                                               25, 12, 300, "mp4", AV_CODEC_ID_AAC))));
    const std::vector<FilePacket> read = ReadFilePackets(mp4);
    const std::vector<size_t> pictures = PictureIndices(read);
    ASSERT_EQ(pictures.size(), 25u);
    int64_t after = 0;
    for (size_t at = pictures.back() + 1; at < read.size(); ++at)
        after += read[at].size;
    EXPECT_GT(after, 1 << 20) << "sound after the last picture";
    EXPECT_NEAR(read[pictures.back()].dts, 264.0, 1e-3) << "two pictures of reordering";
}

// `ffmpeg -framerate 1/12 -i img%d.png -i music.wav out.ts` and `ffmpeg -f concat -i list.txt -i
// music.wav out.ts`: MPEG-2 and MP2, stamped as the tool stamped them.
TEST_F(VideoTestFiles, Mpeg2SlideshowsIntoTsAsTheToolStampsThem)
{
    const auto check = [this](const char* name, const VideoSpec& video,
                              const std::vector<double>& pts, const std::vector<double>& dts,
                              double soundStart)
    {
        SCOPED_TRACE(name);
        const std::string path = PathOf(name);
        ASSERT_TRUE(videotest::WriteVideo(path, video));
        const std::vector<PacketStamps> pictures =
            videotest::ReadPacketStamps(path, AVMEDIA_TYPE_VIDEO);
        ASSERT_EQ(pictures.size(), pts.size());
        for (size_t at = 0; at < pts.size(); ++at)
        {
            EXPECT_NEAR(pictures[at].pts, pts[at], 1e-4) << "picture " << at;
            EXPECT_NEAR(pictures[at].dts, dts[at], 1e-4) << "picture " << at;
        }
        EXPECT_NEAR(videotest::ReadStreamStarts(path).sound, soundStart, 1e-5);
        EXPECT_EQ(DecodedNumbers(path), Range(0, static_cast<int>(pts.size())));
    };
    // 0.75 fps declared, the pictures 12.012 s apart.
    check("mpeg2.ts", videotest::Mpeg2Slideshow(5, 12, 40), {13.412, 25.424, 37.436, 49.448, 61.46},
          {1.4, 13.412, 25.424, 37.436, 49.448}, 13.401978);
    check("concat.ts", videotest::ConcatSlideshow({3, 20, 7.5, 5, 4}, 40),
          {4.4, 7.4, 27.4, 34.92, 39.92}, {1.4, 4.4, 7.4, 27.4, 34.92}, 4.389978);
}

// Three recordings joined with cat: the second 22 hours on with its sound 1.3 s after its
// picture, then one without sound 60 s on; each goes on from the content before it.
TEST_F(VideoTestFiles, RecordingsJoinedOnTheirOwnClocks)
{
    const std::string path = PathOf("joined.ts");
    WrittenVideo played;
    ASSERT_TRUE(videotest::WriteJoined(path,
                                       {{videotest::RecordingAsFFmpeg(4, "mpegts"), 0.0},
                                        {videotest::RecordingWithLateSound(4, 1.3), 22 * 3600.0},
                                        {videotest::RecordingWithoutSound(4), 22 * 3600.0 + 60.0}},
                                       played));
    ASSERT_EQ(played.pictureStamps.size(), 300u);
    for (size_t at = 0; at < 300; ++at)
        EXPECT_NEAR(played.pictureStamps[at], at * kPicture, 1e-6) << "picture " << at;
    EXPECT_NEAR(played.soundSeconds, 8.0, 2 * kAacFrame) << "the last sound ends with the second";
    EXPECT_EQ(DecodedNumbers(path), Range(0, 300));

    const std::vector<FilePacket> packets = ReadFilePackets(path);
    // Each recording's first picture, and its first sound: the earliest of each run on a clock.
    std::vector<double> pictureStarts, soundStarts;
    for (const FilePacket& packet : packets)
    {
        std::vector<double>& starts = packet.picture ? pictureStarts : soundStarts;
        if (starts.empty() || packet.pts > starts.back() + 30.0)
            starts.push_back(packet.pts);
        else
            starts.back() = std::min(starts.back(), packet.pts);
    }
    ASSERT_EQ(pictureStarts.size(), 3u);
    ASSERT_EQ(soundStarts.size(), 2u) << "the third has no sound";
    EXPECT_NEAR(pictureStarts[1] - pictureStarts[0], 22 * 3600.0, 0.05);
    EXPECT_NEAR(pictureStarts[2] - pictureStarts[1], 60.0, 0.05);
    // The late sound as the tool writes it: 1.3 s less AAC's priming.
    EXPECT_NEAR(soundStarts[1] - pictureStarts[1], 1.3 - kAacFrame, 1e-3);
    EXPECT_NEAR(soundStarts[0] - pictureStarts[0], -kAacFrame, 0.1);
}

// Music moved on with -itsoffset under pictures x264 holds back: FFmpeg's opening reports the
// picture stream to start where the sound does, though its first picture lies 1.3 s before.
TEST_F(VideoTestFiles, LateMusicMakesFFmpegReportThePicturesStartAtTheSounds)
{
    const struct
    {
        const char* container;
        double firstPicture;
        double reported;
    } cases[] = {{"matroska", 0.0, 1.279}, {"mpegts", 1.4, 2.678667}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.container);
        const std::string path = PathOf(std::string("late.") + c.container);
        ASSERT_TRUE(videotest::WriteVideo(
            path, videotest::SlideshowWithLateMusic(5, 12, 60, 1.3, c.container)));
        const videotest::StreamStarts starts = videotest::ReadStreamStarts(path);
        EXPECT_NEAR(starts.picture, c.reported, 1e-3);
        EXPECT_NEAR(starts.sound, c.reported, 1e-3);
        const std::vector<PacketStamps> pictures =
            videotest::ReadPacketStamps(path, AVMEDIA_TYPE_VIDEO);
        ASSERT_FALSE(pictures.empty());
        EXPECT_NEAR(pictures.front().pts, c.firstPicture, 1e-3);
    }
}

// 25 pictures 48 s apart over 20 minutes of music: x264's default holds them all to the end,
// after the sound but its last 10 s. The tool stored the first picture after 55,780 of 56,251
// AAC packets (byte 19,429,850) in Matroska, and after 55,775 in MPEG-TS.
TEST_F(VideoTestFiles, SlideshowStoredAfterTwentyMinutesOfSound)
{
    for (const auto& [container, expected] : {std::pair{"matroska", 55780}, {"mpegts", 55775}})
    {
        SCOPED_TRACE(container);
        VideoSpec video = videotest::AsFFmpegEncodes(25, {1, 48}, 1200, container);
        video.soundCoding.loopSeconds = 16;
        const std::string path = PathOf("far");
        ASSERT_TRUE(videotest::WriteVideo(path, video));
        const std::vector<FilePacket> packets = ReadFilePackets(path);
        const std::vector<size_t> pictures = PictureIndices(packets);
        ASSERT_EQ(pictures.size(), 25u);
        EXPECT_EQ(packets.size(), 56251u + 25u);
        EXPECT_NEAR(static_cast<double>(pictures.front()), expected, 8);
    }
}

// A 16 Mb/s recording whose sound has a 12 s hole: the sound after it is stored beside the
// pictures of its time, 24 MB on.
TEST_F(VideoTestFiles, FastRecordingStoresTheSoundAfterItsHoleByItsTime)
{
    const std::string path = PathOf("hole.mkv");
    ASSERT_TRUE(videotest::WriteVideo(path, videotest::FastRecordingWithHole(24, 16, {6, 18})));
    const std::vector<FilePacket> packets = ReadFilePackets(path);
    const FilePacket* before = nullptr;
    const FilePacket* after = nullptr;
    for (const FilePacket& packet : packets)
        if (!packet.picture && packet.pts < 7.0)
            before = &packet;
        else if (!packet.picture && !after && packet.pts > 7.0)
            after = &packet;
    ASSERT_TRUE(before && after);
    EXPECT_NEAR(after->pts - before->pts, 12.0, 0.05);
    EXPECT_NEAR(static_cast<double>(after->position - before->position), 24e6, 1e6);
    double bytes = 0.0;
    for (const FilePacket& packet : packets)
        bytes += packet.size;
    EXPECT_NEAR(bytes * 8 / 24 / 1e6, 16.0, 0.5) << "Mb/s";
}

// Sound stamps rounded down to a coarse step: AAC frames to 1/20 s share a stamp two or three at
// a time, 10 ms PCM packets to 1/25 s four at a time; every packet is there.
TEST_F(VideoTestFiles, CoarseSoundStampsShareAStepWithEveryPacketThere)
{
    const struct
    {
        AVCodecID codec;
        int frameSamples;
        double step;
        int mostSharing;
    } cases[] = {{AV_CODEC_ID_AAC, 0, 0.05, 3}, {AV_CODEC_ID_PCM_S16LE, 480, 0.04, 4}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(avcodec_get_name(c.codec));
        VideoSpec video = videotest::RecordingAsFFmpeg(4, "matroska");
        video.asFFmpegRuns = false;
        video.soundCodec = c.codec;
        video.soundParts = {{48000, 1, 4.0, c.frameSamples}};
        video.soundTiming.stampStepSeconds = c.step;
        const std::string path = PathOf("coarse.mkv");
        ASSERT_TRUE(videotest::WriteVideo(path, video));
        const std::vector<PacketStamps> sound =
            videotest::ReadPacketStamps(path, AVMEDIA_TYPE_AUDIO);
        const double frame = (c.frameSamples ? c.frameSamples : 1024) / 48000.0;
        EXPECT_GE(sound.size(), static_cast<size_t>(4.0 / frame));
        int run = 1;
        int most = 1;
        for (size_t at = 1; at < sound.size(); ++at)
        {
            const double step = sound[at].pts - sound[at - 1].pts;
            EXPECT_TRUE(std::abs(step) < 1e-6 || std::abs(step - c.step) < 1.5e-3)
                << "packet " << at << " steps " << step << " s";
            run = std::abs(step) < 1e-6 ? run + 1 : 1;
            most = std::max(most, run);
        }
        EXPECT_EQ(most, c.mostSharing);
    }
}

} // namespace
