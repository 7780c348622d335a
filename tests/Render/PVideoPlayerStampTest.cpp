// A file's timestamps against what the first player shows and plays: trusted within reason.
// Files as ordinary tools write them, and files whose stamps are damaged, drift from their sound,
// jump back at a join, or lie far from the other stream's, each play whole: the sound heard as
// its track decodes, with no silence and no cut in its tone; every picture shown, none standing
// longer than a picture and a step; the video ending soon after its last picture and sound.
#include "VideoPlayRecorder.h"
#include "VideoPlayerFixture.h"

#include "tests/platform/video/TestAviHeader.h"
#include "tests/platform/video/TestSoundDecode.h"
#include "tests/platform/video/TestVideoFile.h"
#include "writers/PVideoWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using videotest::StampShift;
using videotest::VideoSpec;

// 16 x 16 pictures, `seconds` long at `fps`, under a tone of as long, coded as `codec` at `rate`.
VideoSpec ToneVideo(double seconds, AVCodecID codec, int rate, int fps = 5, int channels = 1)
{
    VideoSpec spec;
    spec.width = 16;
    spec.height = 16;
    spec.framesPerSecond = fps;
    spec.frameCount = static_cast<int>(std::lround(seconds * fps));
    spec.soundCodec = codec;
    spec.soundParts = {{rate, channels, seconds}};
    spec.soundCoding.tone = true;
    return spec;
}

// As FFmpeg's own tool writes the file: its encoders' stamps and its muxer's delay.
VideoSpec AsFFmpegWrites(VideoSpec spec, const char* container, AVCodecID picture)
{
    spec.container = container;
    spec.pictureCodec = picture;
    spec.soundCoding.asFFmpegWrites = true;
    spec.muxDelaySeconds = 0.7;
    return spec;
}

bool WriteSpec(const std::string& path, const VideoSpec& spec)
{
    return videotest::WriteVideo(path, spec);
}

// --- The files of the table ----------------------------------------------------------------

bool VbrMp3AsByteStream(const std::string& path)
{
    VideoSpec spec = ToneVideo(30.0, AV_CODEC_ID_MP3, 44100);
    spec.soundCoding.asFFmpegWrites = true;
    spec.soundCoding.variableRate = true;
    double soundSeconds = 0.0;
    return videotest::WriteVideo(path, spec, soundSeconds) &&
           videotest::DeclareSoundAsByteStream(path, soundSeconds);
}

bool CbrMp3DeclaredFast(const std::string& path)
{
    VideoSpec spec = ToneVideo(60.0, AV_CODEC_ID_MP3, 44100);
    spec.soundCoding.asFFmpegWrites = true;
    double soundSeconds = 0.0;
    return videotest::WriteVideo(path, spec, soundSeconds) &&
           videotest::DeclareSoundAsByteStream(path, soundSeconds, 1.01);
}

bool PcmStreamRateOff(const std::string& path)
{
    return WriteSpec(path, ToneVideo(60.0, AV_CODEC_ID_PCM_S16LE, 8000)) &&
           videotest::ScaleSoundStreamRate(path, 1.01);
}

bool JitteredPcm(const std::string& path)
{
    VideoSpec spec = ToneVideo(30.0, AV_CODEC_ID_PCM_S16LE, 8000);
    spec.container = "matroska";
    spec.soundParts[0].frameSamples = 800; // 100 ms packets
    spec.soundTiming.jitterSeconds = 0.04;
    spec.soundTiming.jitterSeed = 7;
    return WriteSpec(path, spec);
}

// A minute of AAC whose stamps run `kPerMille` thousandths apart from its samples: a capture with
// two clocks, followed by resampling the sound.
template <int kPerMille> bool DriftingAac(const std::string& path, const char* container)
{
    VideoSpec spec = ToneVideo(60.0, AV_CODEC_ID_AAC, 48000);
    spec.container = container;
    spec.soundCoding.asFFmpegWrites = true;
    spec.soundTiming.stampDrift = 1.0 + kPerMille / 1000.0;
    return WriteSpec(path, spec);
}
bool DriftFastMkv(const std::string& path)
{
    return DriftingAac<1>(path, "matroska");
}
bool DriftSlowTs(const std::string& path)
{
    return DriftingAac<-1>(path, "mpegts");
}
bool DriftOnePercentFastMkv(const std::string& path)
{
    return DriftingAac<10>(path, "matroska");
}
bool DriftOnePercentSlowMkv(const std::string& path)
{
    return DriftingAac<-10>(path, "matroska");
}

// The muxer stores the first sound after as many pictures as fill its packs: pictures of 16 x 16
// would put it past where a reader looks for the file's streams. AC3 at a DVD's rate fills one
// pack a frame.
bool DvdVob(const std::string& path)
{
    VideoSpec spec = AsFFmpegWrites(ToneVideo(20.0, AV_CODEC_ID_AC3, 48000, 25, 2), "vob",
                                    AV_CODEC_ID_MPEG2VIDEO);
    spec.width = spec.height = 64;
    spec.soundCoding.bitRate = 448000; // a DVD's
    return WriteSpec(path, spec);
}

VideoSpec H264Aac(double seconds, const char* container, int fps = 5)
{
    VideoSpec spec = AsFFmpegWrites(ToneVideo(seconds, AV_CODEC_ID_AAC, 48000, fps), container,
                                    AV_CODEC_ID_H264);
    spec.width = spec.height = 32;
    return spec;
}

// At 25 pictures a second the sound's first packet, its priming, lies two pictures (the
// B-pictures' delay) less its own length before the next.
bool FragmentedMp4(const std::string& path)
{
    VideoSpec spec = H264Aac(10.0, "mp4", 25);
    spec.muxerOptions = {{"movflags", "frag_keyframe+empty_moov+default_base_moof"}};
    return WriteSpec(path, spec);
}

// Two MPEG-TS files of 5 s each joined with `cat`: the second's stamps start again, or an hour
// on.
bool JoinedTs(const std::string& path, const char* secondOffset)
{
    VideoSpec first = H264Aac(5.0, "mpegts");
    VideoSpec second = first;
    second.muxerOptions = {{"output_ts_offset", secondOffset}};
    return WriteSpec(path + ".1", first) && WriteSpec(path + ".2", second) &&
           videotest::JoinFiles(path, {path + ".1", path + ".2"});
}
bool JoinedTsStartingAgain(const std::string& path)
{
    return JoinedTs(path, "0");
}
bool JoinedTsAnHourOn(const std::string& path)
{
    return JoinedTs(path, "3600");
}

// One packet at 5 s stamped 100,000 s later.
bool DamagedSoundStamp(const std::string& path)
{
    VideoSpec spec = ToneVideo(30.0, AV_CODEC_ID_MP3, 22050);
    spec.container = "matroska";
    spec.soundTiming.shifts = {{5.0, 100000.0, true}};
    return WriteSpec(path, spec);
}
bool DamagedSoundStampLongPcm(const std::string& path)
{
    VideoSpec spec = ToneVideo(150.0, AV_CODEC_ID_PCM_S16LE, 8000);
    spec.container = "matroska";
    spec.soundTiming.shifts = {{5.0, 100000.0, true}};
    return WriteSpec(path, spec);
}
bool DamagedPictureStamp(const std::string& path)
{
    VideoSpec spec = ToneVideo(30.0, AV_CODEC_ID_PCM_S16LE, 8000, 10);
    spec.container = "matroska";
    spec.pictureShifts = {{4.9, 100000.0, true}};
    return WriteSpec(path, spec);
}

// A 3 s picture timed `delay` after its 3 s of sound.
bool PictureAfterSound(const std::string& path, double delay)
{
    VideoSpec spec = ToneVideo(3.0, AV_CODEC_ID_PCM_S16LE, 8000);
    spec.container = "matroska";
    spec.pictureDelaySeconds = delay;
    return WriteSpec(path, spec);
}
bool PictureTwoSecondsAfterSound(const std::string& path)
{
    return PictureAfterSound(path, 2.0);
}
bool PictureAThousandSecondsAfterSound(const std::string& path)
{
    return PictureAfterSound(path, 1000.0);
}

// The sound's stamps from 5 s on moved later, its packets left beside their pictures: 48 kHz
// stereo, so that what lies in the file before the sound's time passes the reader's 1 MB.
bool SoundStampsMovedOn(const std::string& path, double by)
{
    VideoSpec spec = ToneVideo(20.0, AV_CODEC_ID_PCM_S16LE, 48000, 5, 2);
    spec.container = "matroska";
    spec.soundTiming.shifts = {{5.0, by, false}};
    return WriteSpec(path, spec);
}
bool SoundStampsMovedThirtySeconds(const std::string& path)
{
    return SoundStampsMovedOn(path, 30.0);
}
bool SoundStampsMovedAnHour(const std::string& path)
{
    return SoundStampsMovedOn(path, 3600.0);
}

bool H264AacMp4(const std::string& path)
{
    return WriteSpec(path, H264Aac(10.0, "mp4"));
}
bool H264AacMp4PictureDelayed(const std::string& path)
{
    VideoSpec spec = H264Aac(10.0, "mp4");
    spec.pictureDelaySeconds = 1.0;
    return WriteSpec(path, spec);
}
bool H264AacMatroskaNtscRate(const std::string& path)
{
    VideoSpec spec = H264Aac(10.0, "matroska");
    spec.frameRate = {30000, 1001};
    spec.frameCount = 300;
    return WriteSpec(path, spec);
}
bool MsMpeg4PcmAvi(const std::string& path)
{
    VideoSpec spec = ToneVideo(10.0, AV_CODEC_ID_PCM_S16LE, 22050, 5, 2);
    spec.pictureCodec = AV_CODEC_ID_MSMPEG4V2;
    return WriteSpec(path, spec);
}
bool MjpegPcmAvi(const std::string& path)
{
    VideoSpec spec = ToneVideo(10.0, AV_CODEC_ID_PCM_S16LE, 11025);
    spec.pictureCodec = AV_CODEC_ID_MJPEG;
    return WriteSpec(path, spec);
}
bool XvidMp3Avi(const std::string& path)
{
    VideoSpec spec =
        AsFFmpegWrites(ToneVideo(20.0, AV_CODEC_ID_MP3, 44100, 5, 2), "avi", AV_CODEC_ID_MPEG4);
    spec.pictureTag = "XVID";
    return WriteSpec(path, spec);
}
bool Vp8VorbisWebm(const std::string& path)
{
    return WriteSpec(
        path, AsFFmpegWrites(ToneVideo(10.0, AV_CODEC_ID_VORBIS, 44100), "webm", AV_CODEC_ID_VP8));
}

// One row: how the file is made and what playing it must show.
struct StampCase
{
    const char* name;
    bool (*make)(const std::string& path);
    // The video's length on its line, and each picture's.
    double seconds;
    double frameSeconds;
    float step = 0.1f;
    // Where the first picture and the first sound lie on the line.
    double pictureStart = 0.0;
    double soundStart = 0.0;
    bool noSound = false;
    // Two files joined hold a seam in their sound: the codec's fading out and in again.
    bool seamless = true;
    // A damaged stamp may cost the tone a frame.
    bool toneWhole = true;
    // What the sound is heard for against what its track decodes to: stamps that drift from
    // the samples stretch it by as much.
    double heardStretch = 1.0;
};

const StampCase kCases[] = {
    // Files whose stamps drift from their sound, jitter, jump back or on at a join, are damaged,
    // or lie far from the other stream's.
    {.name = "vbr_mp3_as_bytes.avi",
     .make = VbrMp3AsByteStream,
     .seconds = 30,
     .frameSeconds = 0.2},
    {.name = "drift_0.1%_fast.mkv", .make = DriftFastMkv, .seconds = 60, .frameSeconds = 0.2},
    {.name = "drift_0.1%_slow.ts", .make = DriftSlowTs, .seconds = 60, .frameSeconds = 0.2},
    {.name = "drift_1%_fast.mkv",
     .make = DriftOnePercentFastMkv,
     .seconds = 61,
     .frameSeconds = 0.2,
     .heardStretch = 1.01},
    {.name = "drift_1%_slow.mkv",
     .make = DriftOnePercentSlowMkv,
     .seconds = 60,
     .frameSeconds = 0.2,
     .heardStretch = 0.99},
    {.name = "cbr_mp3_declared_fast.avi",
     .make = CbrMp3DeclaredFast,
     .seconds = 60,
     .frameSeconds = 0.2},
    {.name = "pcm_stream_rate_off.avi",
     .make = PcmStreamRateOff,
     .seconds = 60,
     .frameSeconds = 0.2},
    {.name = "jittered_pcm.mkv", .make = JitteredPcm, .seconds = 30, .frameSeconds = 0.2},
    {.name = "dvd.vob", .make = DvdVob, .seconds = 20, .frameSeconds = 0.04, .step = 0.02f},
    {.name = "fragmented.mp4",
     .make = FragmentedMp4,
     .seconds = 10,
     .frameSeconds = 0.04,
     .step = 0.02f,
     .pictureStart = 0.08},
    {.name = "joined.ts",
     .make = JoinedTsStartingAgain,
     .seconds = 10,
     .frameSeconds = 0.2,
     .seamless = false,
     .toneWhole = false},
    {.name = "joined_an_hour_on.ts",
     .make = JoinedTsAnHourOn,
     .seconds = 10,
     .frameSeconds = 0.2,
     .seamless = false,
     .toneWhole = false},
    {.name = "damaged_sound_stamp.mkv",
     .make = DamagedSoundStamp,
     .seconds = 30,
     .frameSeconds = 0.2,
     .toneWhole = false},
    {.name = "damaged_sound_stamp_150s.mkv",
     .make = DamagedSoundStampLongPcm,
     .seconds = 150,
     .frameSeconds = 0.2,
     .toneWhole = false},
    {.name = "damaged_picture_stamp.mkv",
     .make = DamagedPictureStamp,
     .seconds = 30,
     .frameSeconds = 0.1,
     .step = 0.05f},
    {.name = "picture_2s_after_sound_no_sound.mkv",
     .make = PictureTwoSecondsAfterSound,
     .seconds = 3,
     .frameSeconds = 0.2,
     .noSound = true},
    {.name = "picture_2s_after_sound.mkv",
     .make = PictureTwoSecondsAfterSound,
     .seconds = 5,
     .frameSeconds = 0.2,
     .pictureStart = 2.0},
    {.name = "picture_1000s_after_sound.mkv",
     .make = PictureAThousandSecondsAfterSound,
     .seconds = 3,
     .frameSeconds = 0.2},
    {.name = "sound_stamps_30s_on.mkv",
     .make = SoundStampsMovedThirtySeconds,
     .seconds = 20,
     .frameSeconds = 0.2},
    {.name = "sound_stamps_an_hour_on.mkv",
     .make = SoundStampsMovedAnHour,
     .seconds = 20,
     .frameSeconds = 0.2},
    // Files as ordinary tools write them.
    {.name = "h264_aac.mp4", .make = H264AacMp4, .seconds = 10, .frameSeconds = 0.2},
    {.name = "h264_aac_picture_delayed.mp4",
     .make = H264AacMp4PictureDelayed,
     .seconds = 11,
     .frameSeconds = 0.2,
     .pictureStart = 1.0},
    {.name = "h264_aac_29.97.mkv",
     .make = H264AacMatroskaNtscRate,
     .seconds = 10,
     .frameSeconds = 1001.0 / 30000,
     .step = 1.0f / 60},
    {.name = "msmpeg4v2_pcm.avi", .make = MsMpeg4PcmAvi, .seconds = 10, .frameSeconds = 0.2},
    {.name = "mjpeg_pcm.avi", .make = MjpegPcmAvi, .seconds = 10, .frameSeconds = 0.2},
    {.name = "xvid_mp3.avi", .make = XvidMp3Avi, .seconds = 20, .frameSeconds = 0.2},
    {.name = "vp8_vorbis.webm", .make = Vp8VorbisWebm, .seconds = 10, .frameSeconds = 0.2},
};

void PrintTo(const StampCase& c, std::ostream* out)
{
    *out << c.name;
}

// The bytes this process has read so far; -1 without /proc/self/io.
long long BytesRead()
{
    std::ifstream in("/proc/self/io");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("rchar:", 0) == 0)
            return std::stoll(line.substr(6));
    return -1;
}

class Files : public VideoStampPlayer, public ::testing::WithParamInterface<StampCase>
{
};

} // namespace

TEST_P(Files, PlayWhole)
{
    const StampCase& c = GetParam();
    const std::string path = PathOf(c.name);
    ASSERT_TRUE(c.make(path)) << "the file could not be written";
    Play(c.name, c.noSound);
    EXPECT_EQ(reports, std::vector<std::string>{});
    PlayFor(c.step, c.seconds + 10.0);
    const int decodedPictures = videotest::DecodedPictures(path);
    ASSERT_GE(stopTime, 0.0) << "the video never ends: still running at " << playTime << " s, "
                             << recorder->PictureTimes().size() << " of " << decodedPictures
                             << " pictures shown";

    // The picture: every one shown, none standing longer than a picture and a step.
    const std::vector<double>& pictures = recorder->PictureTimes();
    const double slack = 1e-3;
    EXPECT_EQ(static_cast<int>(pictures.size()), decodedPictures)
        << "pictures shown at " << videocheck::List(pictures, 400);
    ASSERT_FALSE(pictures.empty());
    EXPECT_NEAR(pictures.front(), c.pictureStart + c.step, c.step + slack)
        << "the first picture's time";
    EXPECT_LE(videocheck::LongestStill(pictures), c.frameSeconds + c.step + slack)
        << "the picture stood still; pictures at " << videocheck::List(pictures, 400);
    double ends = pictures.back() + c.frameSeconds;

    // The sound: heard as its track decodes, from its time, with no silence and no cut.
    if (!c.noSound)
    {
        ASSERT_TRUE(recorder->HasSound());
        const videocheck::Sound sound = videocheck::FirstChannel(*recorder);
        const videocheck::Span span = videocheck::SoundSpan(sound);
        ASSERT_FALSE(span.Empty()) << "no sound heard";
        EXPECT_NEAR(videocheck::SpanSeconds(sound),
                    videotest::DecodedSoundSeconds(path) * c.heardStretch, 0.15)
            << "the sound heard against what its track decodes to";
        EXPECT_NEAR(sound.Seconds(span.first), c.soundStart, 0.15) << "the sound's start";
        const std::vector<std::string> silences = videocheck::Silences(sound);
        EXPECT_TRUE(silences.empty() || !c.seamless)
            << silences.size() << " silences inside the sound: " << videocheck::List(silences);
        if (c.toneWhole)
        {
            const std::vector<double> cuts = videocheck::Cuts(sound, videotest::kToneHz);
            EXPECT_TRUE(cuts.empty())
                << cuts.size() << " cuts in the tone, at " << videocheck::List(cuts) << " s";
        }
        ends = std::max(ends, sound.Seconds(span.end));
    }
    else
        EXPECT_EQ(player->GetSoundStream(), nullptr);

    EXPECT_LE(stopTime, ends + 1.0)
        << "the video ran on after its last picture and sound, which ended at " << ends << " s";
}

INSTANTIATE_TEST_SUITE_P(VideoStamp, Files, ::testing::ValuesIn(kCases), FileRowName<StampCase>);

namespace
{
class VideoStampChecks : public VideoStampPlayer
{
};
} // namespace

// The checks find what they look for: a cut of a few milliseconds and a short silence in a tone
// that a lossy codec has been through, and nothing in the same tone played whole.
TEST_F(VideoStampChecks, FindACutAndASilenceAndPassLossyCodecs)
{
    const struct
    {
        const char* name;
        AVCodecID codec;
        int rate;
    } codecs[] = {
        {"aac.mkv", AV_CODEC_ID_AAC, 48000},      {"mp3.mkv", AV_CODEC_ID_MP3, 44100},
        {"ac3.mkv", AV_CODEC_ID_AC3, 48000},      {"vorbis.mkv", AV_CODEC_ID_VORBIS, 44100},
        {"pcm.mkv", AV_CODEC_ID_PCM_S16LE, 8000},
    };
    for (const auto& c : codecs)
    {
        SCOPED_TRACE(c.name);
        VideoSpec spec = ToneVideo(3.0, c.codec, c.rate);
        spec.container = "matroska";
        spec.soundCoding.asFFmpegWrites = true;
        ASSERT_TRUE(WriteSpec(PathOf(c.name), spec));
        Play(c.name, false);
        PlayFor(0.1f, 10.0);
        const videocheck::Sound whole = videocheck::FirstChannel(*recorder);
        EXPECT_EQ(videocheck::Cuts(whole, videotest::kToneHz), std::vector<double>{});
        EXPECT_EQ(videocheck::Silences(whole), std::vector<std::string>{});

        for (const double cutMs : {1.5, 3.0, 7.0})
        {
            videocheck::Sound cut = whole;
            const size_t at = cut.samples.size() / 2;
            cut.samples.erase(cut.samples.begin() + at,
                              cut.samples.begin() + at + size_t(cutMs / 1000 * cut.rate));
            const std::vector<double> cuts = videocheck::Cuts(cut, videotest::kToneHz);
            EXPECT_EQ(cuts.size(), 1u) << "a cut of " << cutMs << " ms";
            if (!cuts.empty())
            {
                EXPECT_NEAR(cuts[0], cut.Seconds(at), 0.002);
            }
        }
        videocheck::Sound gap = whole;
        const size_t at = gap.samples.size() / 2;
        std::fill_n(gap.samples.begin() + at, gap.rate / 40, int16_t{0});
        EXPECT_EQ(videocheck::Silences(gap).size(), 1u) << "25 ms of silence";
    }
}

// A second of sound under ten seconds of dense pictures (1.4 MB and 2.5 MB a second): once the
// track has had what its file declares for it (the last of its packets in an AVI's index, or
// Matroska's DURATION tag), about a megabyte is read on for it, not the reader's 16 MB, while the
// picture plays on whole.
TEST_F(VideoStampChecks, ATrackThatEndedEarlyHasLittleReadOnForIt)
{
    CPVideoFileSpec avi;
    avi.width = 160;
    avi.height = 120;
    avi.framesPerSecond = 25;
    avi.frames = 250;
    avi.soundRate = 48000;
    avi.soundChannels = 2;
    avi.soundSamples = 48000;
    avi.soundPictures = 25;
    std::ofstream(PathOf("ended.avi"), std::ios::binary) << videowriter::Avi(avi);
    VideoSpec mkv = ToneVideo(10.0, AV_CODEC_ID_PCM_S16LE, 48000, 25, 2);
    mkv.container = "matroska";
    mkv.soundParts[0].seconds = 1.0;
    mkv.pictureSideDataBytes = 100 << 10;
    ASSERT_TRUE(WriteSpec(PathOf("ended.mkv"), mkv));
    for (const char* name : {"ended.avi", "ended.mkv"})
    {
        SCOPED_TRACE(name);
        ASSERT_GT(std::filesystem::file_size(PathOf(name)), size_t{13} << 20);
        const long long before = BytesRead();
        Play(name, false);
        PlayFor(1.0f / 60, 1.0);
        if (before >= 0)
        {
            EXPECT_LT(double(BytesRead() - before) / (1 << 20), 4.0) << "MB read";
        }
        PlayFor(1.0f / 60, 12.0);
        EXPECT_FALSE(player->IsRunning());
        EXPECT_EQ(recorder->PictureTimes().size(), 250u);
        EXPECT_NEAR(videocheck::SpanSeconds(videocheck::FirstChannel(*recorder)), 1.0, 0.05);
    }
}

// Ten minutes of MP3 whose stamps stop at 1 s: Play reads the few seconds the sound buffer holds,
// not the track, and the sound goes on unbroken.
TEST_F(VideoStampChecks, PlayOfATrackWhoseStampsStopReadsOnlyWhatItPlays)
{
    VideoSpec spec = ToneVideo(3.0, AV_CODEC_ID_MP3, 22050);
    spec.container = "matroska";
    spec.soundParts[0].seconds = 600.0;
    spec.soundCoding.repeatAfterSeconds = 2.0;
    spec.soundTiming.stampsStopAtSeconds = 1.0;
    ASSERT_TRUE(WriteSpec(PathOf("stopped.mkv"), spec));
    const double fileBytes = double(std::filesystem::file_size(PathOf("stopped.mkv")));
    const long long before = BytesRead();
    Play("stopped.mkv", false);
    const long long read = BytesRead() - before;
    if (before >= 0)
    {
        EXPECT_LT(double(read), fileBytes / 20) << "of " << fileBytes << " bytes";
    }
    PlayFor(0.1f, 3.0);
    const videocheck::Sound sound = videocheck::FirstChannel(*recorder);
    EXPECT_GE(videocheck::SpanSeconds(sound), 3.0);
    EXPECT_EQ(videocheck::Silences(sound), std::vector<std::string>{});
}

// Pictures carrying 200 KB to 1 MB of side data each under a second of sound: the reader's
// bound counts the side data, so Play reads no further ahead than it, and the video plays whole.
TEST_F(VideoStampChecks, SideDataCountsAgainstTheReadersBound)
{
    VideoSpec spec = ToneVideo(8.0, AV_CODEC_ID_PCM_S16LE, 8000, 10);
    spec.container = "matroska";
    spec.soundParts[0].seconds = 1.0;
    spec.pictureSideDataBytes = 200 << 10;
    spec.pictureSideDataMostBytes = 1 << 20;
    ASSERT_TRUE(WriteSpec(PathOf("side_data.mkv"), spec));
    const double fileMegabytes =
        double(std::filesystem::file_size(PathOf("side_data.mkv"))) / (1 << 20);
    ASSERT_GT(fileMegabytes, 40.0);
    const long long before = BytesRead();
    Play("side_data.mkv", false);
    const double readMegabytes = double(BytesRead() - before) / (1 << 20);
    // The reader's largest bound, what opening the file reads, and one packet.
    if (before >= 0)
    {
        EXPECT_LT(readMegabytes, 28.0) << "of " << fileMegabytes << " MB";
    }
    PlayFor(0.05f, 15.0);
    EXPECT_FALSE(player->IsRunning());
    EXPECT_EQ(recorder->PictureTimes().size(), 80u);
    EXPECT_LE(videocheck::LongestStill(recorder->PictureTimes()), 0.15 + 1e-3);
    EXPECT_NEAR(videocheck::SpanSeconds(videocheck::FirstChannel(*recorder)), 1.0, 0.15);
}

// A sound whose stamps from 5 s on were moved 9 s later, its packets left beside their pictures,
// waits out the gap in silence while its packets pile up in the reader: 1.7 MB of them, past the
// bound the file's rates give. The picture is read on past them and plays whole; the sound is
// heard again at its stamps' time.
TEST_F(VideoStampChecks, ASoundWaitingOutAGapDoesNotHoldThePictureBack)
{
    ASSERT_TRUE(SoundStampsMovedOn(PathOf("moved9.mkv"), 9.0));
    Play("moved9.mkv", false);
    PlayFor(0.1f, 40.0);
    EXPECT_FALSE(player->IsRunning());
    const std::vector<double>& pictures = recorder->PictureTimes();
    EXPECT_EQ(pictures.size(), 100u);
    EXPECT_LE(videocheck::LongestStill(pictures), 0.3 + 1e-3) << videocheck::List(pictures, 400);
    const videocheck::Sound sound = videocheck::FirstChannel(*recorder);
    const std::vector<std::string> silences = videocheck::Silences(sound);
    EXPECT_EQ(silences, std::vector<std::string>{"at 5 s: 9 s"});
    EXPECT_NEAR(sound.Seconds(videocheck::SoundSpan(sound).end), 29.0, 0.15);
    EXPECT_NEAR(videocheck::SpanSeconds(sound), 29.0, 0.15);
}

// The same with eight channels of 96 kHz sound, 3 MB a second: the gap's packets would pass the
// reader's most, 16 MB, so the picture gets a reader of its own and plays on time, while the
// sound waits out its whole gap and is heard at its stamps' time.
TEST_F(VideoStampChecks, AWaitTheQueuesCannotHoldGivesThePictureAReaderOfItsOwn)
{
    VideoSpec spec = ToneVideo(12.0, AV_CODEC_ID_PCM_S32LE, 96000, 5, 8);
    spec.container = "matroska";
    spec.soundTiming.shifts = {{2.0, 9.0, false}};
    ASSERT_TRUE(WriteSpec(PathOf("wide.mkv"), spec));
    Play("wide.mkv", false);
    PlayFor(0.1f, 40.0);
    EXPECT_FALSE(player->IsRunning());
    const std::vector<double>& pictures = recorder->PictureTimes();
    EXPECT_EQ(pictures.size(), 60u);
    EXPECT_LE(videocheck::LongestStill(pictures), 0.3 + 1e-3) << videocheck::List(pictures, 400);
    const videocheck::Sound sound = videocheck::FirstChannel(*recorder);
    EXPECT_EQ(videocheck::Silences(sound), std::vector<std::string>{"at 2 s: 9 s"});
    EXPECT_NEAR(sound.Seconds(videocheck::SoundSpan(sound).end), 21.0, 0.15);
    EXPECT_NEAR(videocheck::SpanSeconds(sound), 21.0, 0.15) << "the whole track heard";
    EXPECT_LE(stopTime, 21.0 + 0.15);
}

// A sound track that gets no buffer is not played, so the picture timed 2 s after it shows at
// once, as under PlayVideoNoSound.
TEST_F(VideoStampChecks, ASoundTrackThatIsNotPlayedDelaysNoPicture)
{
    ASSERT_TRUE(PictureTwoSecondsAfterSound(PathOf("later.mkv")));
    soundDevice.RefuseCreations(1);
    Play("later.mkv", false);
    EXPECT_EQ(player->GetSoundStream(), nullptr);
    EXPECT_EQ(reports.size(), 1u) << "the refused buffer";
    PlayFor(0.1f, 1.0);
    ASSERT_FALSE(recorder->PictureTimes().empty());
    EXPECT_NEAR(recorder->PictureTimes().front(), 0.1, 1e-3);
}
