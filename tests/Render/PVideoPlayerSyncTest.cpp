// Sound against picture, second by second. Each whole second of a file's sound carries a marker
// whose pitch names it, and each picture shows its number, so that the play time at which each
// second is heard can be held against the play time at which the picture of that second was
// shown. The files: sound starting after its picture, pictures seconds apart or left out over a
// still screen, sound lost, repeated or cut out, and stamps that stray, each played whole through
// the first player. The later rows are slideshows and recordings as FFmpeg's ordinary commands
// write them, each read at most 1.35 times over (twice over where a stream must be read alone
// without an index: see kReadTwiceAtMost).
#include "VideoPlayRecorder.h"
#include "VideoPlayerFixture.h"

#include "tests/platform/video/TestSoundDecode.h"
#include "tests/platform/video/TestToolFiles.h"
#include "tests/platform/video/TestVideoEdits.h"
#include "tests/platform/video/TestVideoFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using videocheck::SecondSync;
using videotest::SoundGap;
using videotest::StampShift;
using videotest::VideoSpec;
using videotest::WrittenVideo;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The first PES packet of sound from this time on is stamped 5 s on, the muxer having moved the
// stamps by kTsMoved.
constexpr double kPesStraySeconds = 10.2;
constexpr double kTsMoved = 1.4;

// Numbered 32 x 32 pictures at `fps` for `seconds`, over a tone as long whose seconds are
// marked, coded and muxed as FFmpeg's own tool does.
VideoSpec Marked(double seconds, const char* container, AVCodecID picture, AVCodecID sound,
                 int rate, AVRational fps = {25, 1})
{
    VideoSpec video;
    video.width = video.height = 32;
    video.numberedPictures = true;
    video.frameRate = fps;
    video.framesPerSecond = std::max(1, fps.num / fps.den);
    video.frameCount = static_cast<int>(std::lround(seconds * av_q2d(fps)));
    video.container = container;
    video.pictureCodec = picture;
    video.soundCodec = sound;
    video.soundParts = {{rate, 1, seconds}};
    video.soundCoding.tone = true;
    video.soundCoding.secondMarkers = true;
    video.soundCoding.asFFmpegWrites = true;
    video.muxDelaySeconds = 0.7;
    return video;
}

VideoSpec H264Aac(double seconds, const char* container, AVRational fps = {25, 1}, int rate = 48000)
{
    return Marked(seconds, container, AV_CODEC_ID_H264, AV_CODEC_ID_AAC, rate, fps);
}

// A minute of 10 pictures a second over AAC at 24 kHz, which codes in half the time.
VideoSpec Minute(const char* container)
{
    return H264Aac(60, container, {10, 1}, 24000);
}

// A DVD's: MPEG-2 and AC3 at a DVD's rate, which fills one pack a frame, on pictures large
// enough that the first sound lies where a reader looks for the file's streams.
VideoSpec DvdVob(double seconds)
{
    VideoSpec video = Marked(seconds, "vob", AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_AC3, 48000);
    video.width = video.height = 64;
    video.soundCoding.bitRate = 448000;
    return video;
}

// 50 s of it. MPEG-PS stamps only the first picture in a pack; the decoder's guess for the others
// can run a frame late until the next stamp sets it right, which happens twice in these 50 s.
VideoSpec DvdVobFiftySeconds()
{
    return DvdVob(50);
}

double FrameSeconds(const VideoSpec& video)
{
    return video.frameRate.num > 0 ? av_q2d(av_inv_q(video.frameRate))
                                   : 1.0 / video.framesPerSecond;
}

// Each `every` seconds from `first` on, up to `seconds`, a stretch `length` long.
std::vector<SoundGap> Every(double every, double first, double length, double seconds)
{
    std::vector<SoundGap> stretches;
    for (double at = first; at + length < seconds; at += every)
        stretches.push_back({at, at + length});
    return stretches;
}

// The file's time at play time 0: the earliest first stamp of its picture and sound, as
// FFmpeg's opening finds them, on the writer's time (which a muxer may move, as MPEG-TS does by
// 1.4 s, the same for both streams).
double LineZero(const std::string& path, const WrittenVideo& written, bool withSound)
{
    const videotest::StreamStarts starts = videotest::ReadStreamStarts(path);
    const auto first = std::find_if(written.pictureStamps.begin(), written.pictureStamps.end(),
                                    [](double stamp) { return !std::isnan(stamp); });
    if (std::isnan(starts.picture) || first == written.pictureStamps.end())
        return 0.0;
    const double moved = starts.picture - *first;
    const double earliest = withSound && !std::isnan(starts.sound)
                                ? std::min(starts.picture, starts.sound)
                                : starts.picture;
    return earliest - moved;
}

// --- What each row's file must show ---------------------------------------------------------

struct SyncCase
{
    const char* name;
    VideoSpec (*video)();
    // Damage done to the file once written.
    bool (*damage)(const std::string& path) = nullptr;
    // Writes the file from the video in place of writing it as it is (recordings joined, pieces
    // cut and joined, remuxes), answering what it holds played end to end.
    bool (*make)(const std::string& path, const VideoSpec& video, WrittenVideo& written) = nullptr;
    float step = 1.0f / 60;
    // Every second heard within this of the picture of its time; negative: not measured.
    double syncWithin = 0.06;
    // Within this, and may go unheard, from each loss or repeat of the sound (its gaps and
    // repeats) to 1 s after it. A gap kept as silence keeps the sync: the same.
    double nearLossWithin = 0.3;
    // Every picture shown within this of its stamp; negative: not checked.
    double pictureWithin = -1.0;
    // Every picture shown, none standing longer than a picture and a step.
    bool everyPicture = false;
    // Where the sound is first heard on the line; NaN: not checked.
    double soundStart = kNaN;
    // The silences of 0.1 s or more heard inside the sound, each within 0.1 s, when checked.
    bool silencesChecked = true;
    std::vector<videocheck::Silence> silences = {};
    // The video ends within this of its last picture or sound, or of its last picture alone.
    double endsWithin = 1.0;
    bool endsWithPicture = false;
    // The reader's bounds for this file, in place of the defaults.
    std::optional<plat::VideoReaderBounds> bounds = std::nullopt;
    // The whole play reads at most this many times the file's size; negative: not checked.
    double readAtMost = -1.0;
    // Play reads what lies before the first picture in the file at most once.
    bool playReadsLeadOnce = false;
    // Play reads little of it: the file's index tells where the first picture lies.
    bool playSkipsLead = false;
};

void PrintTo(const SyncCase& c, std::ostream* out)
{
    *out << c.name;
}

// Sound starting after its picture.
template <int kMilliseconds> VideoSpec Delayed(VideoSpec video)
{
    video.soundDelaySeconds = kMilliseconds / 1000.0;
    return video;
}
template <int kMilliseconds> VideoSpec DelayedMkv()
{
    return Delayed<kMilliseconds>(H264Aac(10, "matroska"));
}
template <int kMilliseconds> VideoSpec DelayedMp4()
{
    return Delayed<kMilliseconds>(H264Aac(10, "mp4"));
}
template <int kMilliseconds> VideoSpec DelayedTs()
{
    return Delayed<kMilliseconds>(Marked(10, "mpegts", AV_CODEC_ID_H264, AV_CODEC_ID_MP2, 48000));
}
template <int kMilliseconds> VideoSpec DelayedVob()
{
    return Delayed<kMilliseconds>(DvdVob(10));
}

// 24 s of picture whose sound is its last 12 s.
// H.264 with B-frames in AVI, which keeps no stamps but the frames' order of decoding, over MP3.
VideoSpec BFramesAvi()
{
    return Marked(20, "avi", AV_CODEC_ID_H264, AV_CODEC_ID_MP3, 44100);
}

// The video with its stamps starting `seconds` before their 33-bit count wraps.
VideoSpec WrappingAfter(VideoSpec video, int seconds)
{
    video.muxerOptions = {
        {"output_ts_offset", std::to_string((int64_t{1} << 33) / 90000 - seconds)}};
    return video;
}

// MPEG-TS whose 33-bit stamps wrap 4 s in.
VideoSpec StampsWrapTs()
{
    return WrappingAfter(H264Aac(10, "mpegts"), 4);
}

VideoSpec SoundTwelveSecondsLate()
{
    VideoSpec video = H264Aac(24, "matroska");
    video.soundParts[0].seconds = 12;
    video.soundDelaySeconds = 12;
    return video;
}

// The same at 10 pictures a second each carrying 100 KB of side data: the reader's bound, 4 s of
// this file, holds pictures up to the sound's first packet, which is read only as the picture
// plays, with little of the sound after it at hand.
VideoSpec SoundTwelveSecondsLateBesideSideData()
{
    VideoSpec video = H264Aac(24, "matroska", {10, 1});
    video.soundParts[0].seconds = 12;
    video.soundDelaySeconds = 12;
    video.pictureSideDataBytes = 100 << 10;
    return video;
}

// A picture every `kEvery` seconds over a minute of sound.
template <int kEvery> VideoSpec SlideshowMp4()
{
    return H264Aac(60, "mp4", {1, kEvery});
}
// The MP3's priming stamped before 0 would make the muxer move every stream later by it, which
// in the picture's 12 s time base rounds to a whole frame: every picture after the first would
// be stored a slot late, behind an empty chunk.
template <int kEvery> VideoSpec SlideshowAvi()
{
    VideoSpec spec = Marked(60, "avi", AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP3, 44100, {1, kEvery});
    spec.soundCoding.asFFmpegWrites = false;
    return spec;
}
template <int kEvery> VideoSpec SlideshowMkv()
{
    return H264Aac(60, "matroska", {1, kEvery});
}
template <int kEvery> VideoSpec SlideshowTs()
{
    return H264Aac(60, "mpegts", {1, kEvery});
}

// 25 pictures a second, those of a still screen from 5 s to 17 s left out but the first.
VideoSpec StillLeftOut(const char* container)
{
    VideoSpec video = H264Aac(30, container);
    video.picturesLeftOut = {{5.02, 17.0}};
    return video;
}
VideoSpec StillLeftOutMp4()
{
    return StillLeftOut("mp4");
}
VideoSpec StillLeftOutMkv()
{
    return StillLeftOut("matroska");
}

// A minute of sound losing `kMilliseconds` every 10 s, under 10 pictures a second.
template <int kMilliseconds> VideoSpec LosingMkv()
{
    VideoSpec video = Minute("matroska");
    video.soundGaps = Every(10, 4.5, kMilliseconds / 1000.0, 60);
    return video;
}
template <int kMilliseconds> VideoSpec LosingTs()
{
    VideoSpec video = Minute("mpegts");
    video.soundGaps = Every(10, 4.5, kMilliseconds / 1000.0, 60);
    return video;
}
VideoSpec LosingOftenMkv()
{
    VideoSpec video = Minute("matroska");
    video.soundGaps = Every(2, 1.5, 0.23, 60);
    return video;
}

// 0.3 s of sound written again every 10 s with its own stamps.
VideoSpec RepeatingMkv()
{
    VideoSpec video = Minute("matroska");
    video.soundTiming.repeats = Every(10, 4.4, 0.3, 60);
    return video;
}

VideoSpec CutOutMkv()
{
    VideoSpec video = H264Aac(30, "matroska", {10, 1});
    video.soundGaps = {{8, 20}};
    return video;
}

VideoSpec RealGapsMkv()
{
    VideoSpec video = H264Aac(40, "matroska", {10, 1});
    video.soundGaps = {{5.3, 5.9}, {12.4, 15.4}, {22.5, 31.5}};
    return video;
}

// MPEG-TS whose sound's PES packet from 10.2 s on is stamped 5 s on.
VideoSpec H264AacTs()
{
    return H264Aac(30, "mpegts");
}
bool MovePesStampAt10s(const std::string& path)
{
    return videotest::MovePesStamp(path, kPesStraySeconds + kTsMoved, 5.0);
}

// Two sound packets in a row from 5.5 s, or two pictures in a row from 5.3 s, stamped 5 s on.
VideoSpec TwoSoundStampsStrayMkv()
{
    VideoSpec video = Marked(20, "matroska", AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC, 48000, {10, 1});
    video.soundTiming.shifts = {{5.5, 5.0, true}, {5.51, 5.0, true}};
    return video;
}
VideoSpec TwoPictureStampsStrayMkv()
{
    VideoSpec video = Marked(20, "matroska", AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC, 48000, {10, 1});
    video.pictureShifts = {{5.3, 5.0, true}, {5.35, 5.0, true}};
    return video;
}

// AAC whose stamps are 400 times their time (packets 8.5 s apart), each packet stored beside the
// picture of its real time, under 30 s of picture.
VideoSpec SoundStampsTimes400Mkv()
{
    VideoSpec video = Marked(30, "matroska", AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC, 48000, {10, 1});
    video.soundCoding.asFFmpegWrites = false;
    video.soundTiming.stampScale = 400;
    return video;
}

// 30 s at 10 pictures a second whose picture stamps jump 100,000 s at 5 s and stay there.
VideoSpec PictureStampsStandFarOnMkv()
{
    VideoSpec video =
        Marked(30, "matroska", AV_CODEC_ID_MPEG4, AV_CODEC_ID_PCM_S16LE, 8000, {10, 1});
    video.soundCoding.asFFmpegWrites = false;
    video.pictureShifts = {{5.0, 100000.0, false}};
    video.pictureStampsStandAtSeconds = 5.0;
    return video;
}

// --- Files as FFmpeg's own tool writes and edits them ----------------------------------------

using videotest::AsFFmpegEncodes;

// `ffmpeg -framerate 1/N -i img%d.png -i music.wav -c:v libx264 -c:a aac out.mkv` (or out.ts),
// a picture every N s over a minute of stereo sound: x264's look-ahead holds every picture back,
// so the muxer stores them after 0.8 MB of sound.
template <int kEvery> VideoSpec ToolSlideshowMkv()
{
    return AsFFmpegEncodes(60 / kEvery, {1, kEvery}, 60, "matroska");
}
template <int kEvery> VideoSpec ToolSlideshowTs()
{
    return AsFFmpegEncodes(60 / kEvery, {1, kEvery}, 60, "mpegts");
}

// 25 pictures every 12 s over 5 minutes with `-preset veryfast`: the encoder holds the last 11
// back, stored after all the sound, 4 MB of AAC (mono, which codes in half the time), or 55 MB
// of PCM.
VideoSpec ToolSlideshowVeryfast()
{
    return AsFFmpegEncodes(25, {1, 12}, 300, "matroska", AV_CODEC_ID_AAC, "veryfast", 1);
}
VideoSpec ToolSlideshowVeryfastPcm()
{
    return AsFFmpegEncodes(25, {1, 12}, 300, "matroska", AV_CODEC_ID_PCM_S16LE, "veryfast");
}

// The same at the default preset with the tool's `-max_interleave_delta 70000000`: 44 MB of PCM
// before the first picture.
VideoSpec ToolSlideshowFirstPictureAfter44Mb()
{
    VideoSpec video = AsFFmpegEncodes(25, {1, 12}, 300, "matroska", AV_CODEC_ID_PCM_S16LE);
    video.muxerOptions = {{"max_interleave_delta", "70000000"}};
    return video;
}

// Two recordings of 10 s as `ffmpeg ... -c:v libx264 -c:a aac rec.ts` writes them, the second
// `kAfter` seconds after the first ends (back into it, when negative), joined with `cat`.
VideoSpec ToolRecording()
{
    return videotest::RecordingAsFFmpeg(10, "mpegts");
}
template <int kAfterMs>
bool JoinedWithCat(const std::string& path, const VideoSpec& video, WrittenVideo& written)
{
    return videotest::WriteJoinedRecordings(path, video, {0.0, 10.0 + kAfterMs / 1000.0}, written);
}
// ... then remuxed with `ffmpeg -copyts -i joined.ts -c copy out.mkv` (or out.mp4).
template <int kAfterMs>
bool JoinedAndRemuxed(const std::string& path, const VideoSpec& video, WrittenVideo& written)
{
    return JoinedWithCat<kAfterMs>(path + ".ts", video, written) &&
           videotest::RemuxKeepingStamps(path + ".ts", path);
}
constexpr int kHourMs = 3600 * 1000;

// A still screen from 5 s to 17 s left out (`-vf mpdecimate -fps_mode vfr` into MP4), remuxed
// into MPEG-TS with `ffmpeg -i still.mp4 -c copy still.ts`, whose packets record one picture's
// length: only the sound stored beside the picture after it tells that it follows a 12 s still.
VideoSpec ToolStill()
{
    VideoSpec video = videotest::RecordingAsFFmpeg(30, "mp4");
    video.picturesLeftOut = {{5.02, 17.0}};
    return video;
}
bool RemuxedIntoTs(const std::string& path, const VideoSpec& video, WrittenVideo& written)
{
    return videotest::WriteVideo(path + ".mp4", video, written) &&
           videotest::CopyStreams(path + ".mp4", path);
}

// Two pieces cut with `ffmpeg -ss A -i src.mp4 -t T -c copy pN.mp4` (7.5 s, then 8 s), joined with
// `ffmpeg -f concat -i list.txt -c copy out.mp4`: at the join the second piece's lead-in, 33
// pictures and 44 sound packets (0.94 s), is stored stamped within 3 ms. Played and made up for
// later, it would cost the second after the join.
VideoSpec ToolSource()
{
    return videotest::RecordingAsFFmpeg(22, "mp4");
}
bool CutsJoined(const std::string& path, const VideoSpec& video, WrittenVideo& written)
{
    return videotest::WriteJoinedCuts(path, video, {{0.0, 7.5}, {11.48, 8.0}}, written);
}

// A minute whose sound stamps run 0.1% apart from its samples, either way: a capture with two
// clocks.
template <int kPerMille> VideoSpec Drifting(const char* container)
{
    VideoSpec video = Minute(container);
    video.soundTiming.stampDrift = 1.0 + kPerMille / 1000.0;
    return video;
}
template <int kPerMille> VideoSpec DriftingMkv()
{
    return Drifting<kPerMille>("matroska");
}
template <int kPerMille> VideoSpec DriftingTs()
{
    return Drifting<kPerMille>("mpegts");
}

// 20 s at 25 pictures a second over stereo PCM, whose data rate doubles from 8 s to 12 s (filler
// in the pictures), where 8 sound packets in a row from 10 s are stamped 5 s on.
VideoSpec BurstWithStraySoundStamps()
{
    VideoSpec video = AsFFmpegEncodes(500, {25, 1}, 20, "matroska", AV_CODEC_ID_PCM_S16LE);
    video.pictureBursts = {{8.0, 12.0}};
    video.soundTiming.shifts = videotest::ShiftRun(10.0, 8, 1024 / 48000.0, 5.0);
    return video;
}

// --- The next round: files as FFmpeg's ordinary commands write them -------------------------

using videotest::PhotoSlideshow;
using videotest::WithAacAt256;

// 25 photographs 12 s apart over 150 s of PCM (Matroska): the first 14 stored after 140 s of
// sound, the music ending halfway through the pictures.
VideoSpec PhotosOverShorterPcm()
{
    return PhotoSlideshow(25, 12, 150, "matroska", AV_CODEC_ID_PCM_S16LE);
}
// The same over 10 minutes of AAC at 256 kb/s: every picture after 590 s of sound, 18 MB.
VideoSpec PhotosOverTenMinutesOfAac()
{
    return WithAacAt256(PhotoSlideshow(25, 12, 600, "matroska", AV_CODEC_ID_AAC));
}
// MP4 at x264's defaults over AAC at 256 kb/s: the demuxer hands the last picture out at its
// decoding stamp, 264 s, with more than 1 MB of sound after it, and the two the decoder holds for
// reordering leave it only at the stream's end; then with the music 3 minutes longer.
VideoSpec PhotosOverAacMp4()
{
    return WithAacAt256(PhotoSlideshow(25, 12, 300, "mp4", AV_CODEC_ID_AAC));
}
VideoSpec PhotosOverLongerAacMp4()
{
    return WithAacAt256(PhotoSlideshow(25, 12, 480, "mp4", AV_CODEC_ID_AAC));
}

// Recordings of 10 s joined with cat: the second 22 hours on with its sound 1.3 s after its
// picture; or three, 60 s and 200 s on, the middle one without sound.
bool JoinedSecondSoundLate(const std::string& path, const VideoSpec&, WrittenVideo& written)
{
    return videotest::WriteJoined(
        path, {{ToolRecording(), 0.0}, {videotest::RecordingWithLateSound(10, 1.3), 22 * 3600.0}},
        written);
}
bool JoinedMiddleSilent(const std::string& path, const VideoSpec&, WrittenVideo& written)
{
    return videotest::WriteJoined(path,
                                  {{ToolRecording(), 0.0},
                                   {videotest::RecordingWithoutSound(10), 60.0},
                                   {ToolRecording(), 200.0}},
                                  written);
}

// MPEG-TS at its own codecs: MPEG-2 declaring 0.75 fps with its pictures 12.012 s apart, and a
// concat list's pictures of their own lengths, over MP2 music.
VideoSpec Mpeg2SlideshowTs()
{
    return videotest::Mpeg2Slideshow(10, 12, 120);
}
VideoSpec ConcatListTs()
{
    return videotest::ConcatSlideshow({3, 20, 7.5, 5, 12, 4, 9, 15}, 80);
}

// 25 pictures 48 s apart over 20 minutes of music: the first stored after 1,190 s of sound.
template <int kContainer> VideoSpec StoredAfterTwentyMinutes()
{
    VideoSpec video =
        videotest::AsFFmpegEncodes(25, {1, 48}, 1200, kContainer == 0 ? "matroska" : "mpegts");
    video.soundCoding.loopSeconds = 16;
    return video;
}

// The same in MPEG-TS, its stamps wrapping at 33 bits ten minutes in: the pictures' own reading
// begins past the wrap, and the search for it passes the wrap.
VideoSpec StoredAfterTwentyMinutesWrapping()
{
    return WrappingAfter(StoredAfterTwentyMinutes<1>(), 600);
}

// A 16 Mb/s recording whose sound has a hole from 6 s to 18 s, the sound after it 24 MB on.
VideoSpec HoleInFastRecording()
{
    return videotest::FastRecordingWithHole(24, 16, {6, 18});
}

// The same in MPEG-TS, its stamps starting 70 s before their 33-bit count wraps: the sound's own
// reading after the hole starts in the count's last minute, the main reading before it.
VideoSpec HoleInFastRecordingNearWrap()
{
    VideoSpec video = HoleInFastRecording();
    video.container = "mpegts";
    return WrappingAfter(video, 70);
}

// Music moved 1.3 s on under 5 pictures 12 s apart: FFmpeg reports the picture stream to start
// where the sound does.
template <int kContainer> VideoSpec MusicLate()
{
    return videotest::SlideshowWithLateMusic(5, 12, 60, 1.3,
                                             kContainer == 0 ? "matroska" : "mpegts");
}

// Coarse sound stamps: AAC stamped to 1/20 s, and PCM in 10 ms packets stamped to 1/25 s.
VideoSpec AacStampedTo50ms()
{
    VideoSpec video = H264Aac(20, "matroska");
    video.soundTiming.stampStepSeconds = 0.05;
    return video;
}
VideoSpec PcmStampedTo40ms()
{
    VideoSpec video = Marked(20, "matroska", AV_CODEC_ID_H264, AV_CODEC_ID_PCM_S16LE, 48000);
    video.soundParts[0].frameSamples = 480;
    video.soundCoding.asFFmpegWrites = false;
    video.soundTiming.stampStepSeconds = 0.04;
    return video;
}

const plat::VideoReaderBounds kSmall = SmallReaderBounds();
constexpr double kReadAtMost = 1.35;
// Files without an index (MPEG-TS), or a stream read alone from a Matroska cluster: a picture
// stored past what the queues hold is reached by that stream's own reading, which reads again
// what the main reading holds for the sound. Each byte is read at most twice.
constexpr double kReadTwiceAtMost = 2.2;

const SyncCase kCases[] = {
    {.name = "sound_0.1s_late.mkv", .video = DelayedMkv<100>, .soundStart = 0.1},
    {.name = "sound_0.3s_late.mkv", .video = DelayedMkv<300>, .soundStart = 0.3},
    {.name = "sound_0.45s_late.mkv", .video = DelayedMkv<450>, .soundStart = 0.45},
    {.name = "sound_0.1s_late.mp4", .video = DelayedMp4<100>, .soundStart = 0.1},
    {.name = "sound_0.3s_late.mp4", .video = DelayedMp4<300>, .soundStart = 0.3},
    {.name = "sound_0.45s_late.mp4", .video = DelayedMp4<450>, .soundStart = 0.45},
    {.name = "sound_0.1s_late.ts", .video = DelayedTs<100>, .soundStart = 0.1},
    {.name = "sound_0.3s_late.ts", .video = DelayedTs<300>, .soundStart = 0.3},
    {.name = "sound_0.45s_late.ts", .video = DelayedTs<450>, .soundStart = 0.45},
    {.name = "sound_0.1s_late.vob", .video = DelayedVob<100>, .soundStart = 0.1},
    {.name = "sound_0.3s_late.vob", .video = DelayedVob<300>, .soundStart = 0.3},
    {.name = "sound_0.45s_late.vob", .video = DelayedVob<450>, .soundStart = 0.45},
    {.name = "dvd_50s.vob", .video = DvdVobFiftySeconds, .pictureWithin = 0.1},
    {.name = "b_frames.avi", .video = BFramesAvi, .pictureWithin = 0.1},
    {.name = "stamps_wrap.ts", .video = StampsWrapTs, .pictureWithin = 0.1},
    {.name = "sound_12s_late.mkv", .video = SoundTwelveSecondsLate, .soundStart = 12},
    {.name = "sound_12s_late_side_data.mkv",
     .video = SoundTwelveSecondsLateBesideSideData,
     .soundStart = 12},
    {.name = "slideshow_12s.mp4", .video = SlideshowMp4<12>, .pictureWithin = 0.1},
    {.name = "slideshow_20s.mp4", .video = SlideshowMp4<20>, .pictureWithin = 0.1},
    {.name = "slideshow_15s.avi", .video = SlideshowAvi<15>, .pictureWithin = 0.1},
    {.name = "slideshow_12s.avi", .video = SlideshowAvi<12>, .pictureWithin = 0.1},
    {.name = "slideshow_15s.mkv", .video = SlideshowMkv<15>, .pictureWithin = 0.1},
    {.name = "slideshow_20s.mkv", .video = SlideshowMkv<20>, .pictureWithin = 0.1},
    {.name = "slideshow_12s.ts", .video = SlideshowTs<12>, .pictureWithin = 0.1},
    {.name = "slideshow_15s.ts", .video = SlideshowTs<15>, .pictureWithin = 0.1},
    {.name = "still_left_out.mp4", .video = StillLeftOutMp4, .pictureWithin = 0.1},
    {.name = "still_left_out.mkv", .video = StillLeftOutMkv, .pictureWithin = 0.1},
    {.name = "losing_0.2s.mkv",
     .video = LosingMkv<200>,
     .syncWithin = 0.12,
     .silencesChecked = false},
    {.name = "losing_0.3s.mkv",
     .video = LosingMkv<300>,
     .syncWithin = 0.12,
     .silencesChecked = false},
    {.name = "losing_0.4s.mkv",
     .video = LosingMkv<400>,
     .syncWithin = 0.12,
     .silencesChecked = false},
    {.name = "losing_0.2s.ts",
     .video = LosingTs<200>,
     .syncWithin = 0.12,
     .silencesChecked = false},
    {.name = "losing_0.3s.ts",
     .video = LosingTs<300>,
     .syncWithin = 0.12,
     .silencesChecked = false},
    {.name = "losing_0.4s.ts",
     .video = LosingTs<400>,
     .syncWithin = 0.12,
     .silencesChecked = false},
    {.name = "losing_0.23s_every_2s.mkv",
     .video = LosingOftenMkv,
     .syncWithin = 0.12,
     .silencesChecked = false},
    {.name = "repeating_0.3s.mkv",
     .video = RepeatingMkv,
     .syncWithin = 0.12,
     .silencesChecked = false,
     .endsWithPicture = true},
    {.name = "cut_out_8s_to_20s.mkv",
     .video = CutOutMkv,
     .nearLossWithin = 0.06,
     .silences = {{8.0, 12.0}}},
    {.name = "pes_stamp_stray.ts", .video = H264AacTs, .damage = MovePesStampAt10s},
    {.name = "two_sound_stamps_stray.mkv", .video = TwoSoundStampsStrayMkv},
    {.name = "two_picture_stamps_stray.mkv", .video = TwoPictureStampsStrayMkv},
    {.name = "sound_stamps_times_400.mkv",
     .video = SoundStampsTimes400Mkv,
     .syncWithin = -1.0,
     .silencesChecked = false,
     .endsWithin = 15.0,
     .endsWithPicture = true},
    {.name = "picture_stamps_stand_far_on.mkv",
     .video = PictureStampsStandFarOnMkv,
     .syncWithin = -1.0,
     .everyPicture = true,
     .silencesChecked = false},
    {.name = "gaps_0.6s_3s_9s.mkv",
     .video = RealGapsMkv,
     .nearLossWithin = 0.06,
     .silences = {{5.3, 0.6}, {12.4, 3.0}, {22.5, 9.0}}},
    // As FFmpeg's tool writes and edits them.
    {.name = "tool_slideshow_5s.mkv", .video = ToolSlideshowMkv<5>, .pictureWithin = 0.1},
    {.name = "tool_slideshow_12s.mkv", .video = ToolSlideshowMkv<12>, .pictureWithin = 0.1},
    {.name = "tool_slideshow_15s.ts", .video = ToolSlideshowTs<15>, .pictureWithin = 0.1},
    {.name = "tool_slideshow_veryfast_5min.mkv",
     .video = ToolSlideshowVeryfast,
     .step = 0.1f,
     .pictureWithin = 0.1},
    {.name = "tool_slideshow_veryfast_5min_pcm.mkv",
     .video = ToolSlideshowVeryfastPcm,
     .step = 0.1f,
     .pictureWithin = 0.1},
    {.name = "tool_slideshow_44mb_before_first.mkv",
     .video = ToolSlideshowFirstPictureAfter44Mb,
     .step = 0.1f,
     .pictureWithin = 0.1},
    {.name = "joined_60s_on_remuxed.mkv",
     .video = ToolRecording,
     .make = JoinedAndRemuxed<60000>,
     .pictureWithin = 0.1},
    {.name = "joined_60s_on_remuxed.mp4",
     .video = ToolRecording,
     .make = JoinedAndRemuxed<60000>,
     .pictureWithin = 0.1},
    {.name = "joined_an_hour_on_remuxed.mkv",
     .video = ToolRecording,
     .make = JoinedAndRemuxed<kHourMs>,
     .pictureWithin = 0.1},
    {.name = "joined_an_hour_on_remuxed.mp4",
     .video = ToolRecording,
     .make = JoinedAndRemuxed<kHourMs>,
     .pictureWithin = 0.1},
    {.name = "joined_0.56s_back.ts",
     .video = ToolRecording,
     .make = JoinedWithCat<-560>,
     .pictureWithin = 0.1},
    {.name = "still_left_out_remuxed.ts",
     .video = ToolStill,
     .make = RemuxedIntoTs,
     .pictureWithin = 0.1},
    {.name = "cuts_joined.mp4", .video = ToolSource, .make = CutsJoined, .pictureWithin = 0.1},
    {.name = "drift_0.1%_fast.mkv", .video = DriftingMkv<1>},
    {.name = "drift_0.1%_slow.mkv", .video = DriftingMkv<-1>},
    {.name = "drift_0.1%_fast.ts", .video = DriftingTs<1>},
    {.name = "drift_0.1%_slow.ts", .video = DriftingTs<-1>},
    {.name = "burst_eight_stray_stamps.mkv", .video = BurstWithStraySoundStamps},
    // The next round.
    {.name = "photos_12s_over_150s_pcm.mkv",
     .video = PhotosOverShorterPcm,
     .step = 0.1f,
     .pictureWithin = 0.1,
     .readAtMost = kReadAtMost},
    {.name = "photos_12s_over_10min_aac256.mkv",
     .video = PhotosOverTenMinutesOfAac,
     .step = 0.1f,
     .pictureWithin = 0.1,
     .readAtMost = kReadAtMost},
    {.name = "photos_12s_aac256.mp4",
     .video = PhotosOverAacMp4,
     .step = 0.1f,
     .pictureWithin = 0.1,
     .readAtMost = kReadAtMost},
    {.name = "photos_12s_aac256_music_3min_longer.mp4",
     .video = PhotosOverLongerAacMp4,
     .step = 0.1f,
     .pictureWithin = 0.1,
     .readAtMost = kReadAtMost},
    {.name = "joined_22h_on_sound_1.3s_late.ts",
     .video = ToolRecording,
     .make = JoinedSecondSoundLate,
     .pictureWithin = 0.1,
     .silences = {{10.0, 1.3}},
     .bounds = kSmall,
     .readAtMost = kReadAtMost},
    {.name = "joined_three_middle_silent.ts",
     .video = ToolRecording,
     .make = JoinedMiddleSilent,
     .pictureWithin = 0.1,
     .silences = {{10.0, 10.0}},
     .bounds = kSmall,
     .readAtMost = kReadAtMost},
    {.name = "mpeg2_slideshow_12s.ts",
     .video = Mpeg2SlideshowTs,
     .step = 0.1f,
     .pictureWithin = 0.1,
     .bounds = kSmall,
     .readAtMost = kReadTwiceAtMost},
    {.name = "concat_list_slideshow.ts",
     .video = ConcatListTs,
     .step = 0.1f,
     .pictureWithin = 0.1,
     .bounds = kSmall,
     .readAtMost = kReadTwiceAtMost},
    {.name = "stored_after_20min_of_sound.mkv",
     .video = StoredAfterTwentyMinutes<0>,
     .step = 0.1f,
     .pictureWithin = 0.1,
     .readAtMost = kReadAtMost,
     .playReadsLeadOnce = true,
     .playSkipsLead = true},
    {.name = "stored_after_20min_of_sound.ts",
     .video = StoredAfterTwentyMinutes<1>,
     .step = 0.1f,
     .pictureWithin = 0.1,
     // The search for the first picture keeps what it passes for the sound's reading, in the
     // room the queues leave: two thirds of the sound is read once.
     .readAtMost = kReadAtMost,
     .playReadsLeadOnce = true},
    {.name = "stored_after_20min_of_sound_wrapping_at_10min.ts",
     .video = StoredAfterTwentyMinutesWrapping,
     .step = 0.1f,
     .pictureWithin = 0.1,
     .readAtMost = kReadAtMost,
     .playReadsLeadOnce = true},
    {.name = "hole_12s_in_16mbps.mkv",
     .video = HoleInFastRecording,
     .nearLossWithin = 0.06,
     .pictureWithin = 0.1,
     .silences = {{6.0, 12.0}},
     .readAtMost = kReadTwiceAtMost},
    {.name = "hole_12s_in_16mbps_near_wrap.ts",
     .video = HoleInFastRecordingNearWrap,
     .nearLossWithin = 0.06,
     .pictureWithin = 0.1,
     .silences = {{6.0, 12.0}},
     .readAtMost = kReadTwiceAtMost},
    {.name = "music_1.3s_late_start_reported_at_sound.mkv",
     .video = MusicLate<0>,
     .step = 0.1f,
     .pictureWithin = 0.1,
     .soundStart = 1.3,
     .bounds = kSmall,
     .readAtMost = kReadAtMost},
    {.name = "music_1.3s_late_start_reported_at_sound.ts",
     .video = MusicLate<1>,
     .step = 0.1f,
     .pictureWithin = 0.1,
     .soundStart = 1.3,
     .bounds = kSmall,
     .readAtMost = kReadTwiceAtMost},
    {.name = "aac_stamped_to_0.05s.mkv",
     .video = AacStampedTo50ms,
     .bounds = kSmall,
     .readAtMost = kReadAtMost},
    {.name = "pcm_10ms_stamped_to_0.04s.mkv",
     .video = PcmStampedTo40ms,
     .bounds = kSmall,
     .readAtMost = kReadAtMost},
};

// The numbers a file's pictures show as FFmpeg decodes them, and their stamps, in order.
struct DecodedPictures
{
    std::vector<int> numbers;
    std::vector<double> stamps;
};

DecodedPictures DecodePictureNumbers(const std::string& path)
{
    DecodedPictures decoded;
    videotest::DecodeStream(
        path, AVMEDIA_TYPE_VIDEO,
        [&](const AVFrame& frame, AVRational timeBase)
        {
            decoded.numbers.push_back(videotest::ReadPictureNumber(
                frame.width, frame.height,
                [&](int x, int y) { return frame.data[0][y * frame.linesize[0] + x]; }));
            decoded.stamps.push_back(static_cast<double>(frame.pts) * av_q2d(timeBase));
        });
    return decoded;
}

// The pictures FFmpeg decodes that are the file's content, each once: not a cut's lead-in, nor a
// picture after one that is stamped over the earlier piece's last (the join of cut pieces stamps
// the later piece's first pictures where the B-frames ending the earlier one lie).
size_t ContentPicturesDecoded(const std::string& path, const WrittenVideo& written)
{
    const DecodedPictures decoded = DecodePictureNumbers(path);
    std::set<int> content;
    double latest = -std::numeric_limits<double>::infinity();
    bool afterLeadIn = false;
    for (size_t at = 0; at < decoded.numbers.size(); ++at)
    {
        const int number = decoded.numbers[at];
        const bool known = number >= 0 && size_t(number) < written.pictureStamps.size();
        if (known && std::isnan(written.pictureStamps[number]))
            afterLeadIn = true;
        else if (known && !(afterLeadIn && decoded.stamps[at] <= latest))
        {
            content.insert(number);
            latest = std::max(latest, decoded.stamps[at]);
        }
    }
    return content.size();
}

// Where the first picture in the file ends: what lies before it is read once at most.
double LeadBytes(const std::string& path)
{
    double end = 0.0;
    AVFormatContext* file = nullptr;
    if (avformat_open_input(&file, path.c_str(), nullptr, nullptr) < 0)
        return end;
    AVPacket* packet = avformat_find_stream_info(file, nullptr) >= 0 ? av_packet_alloc() : nullptr;
    while (packet && av_read_frame(file, packet) >= 0)
    {
        const bool picture =
            file->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        if (picture && packet->pos >= 0)
            end = static_cast<double>(packet->pos + packet->size);
        av_packet_unref(packet);
        if (picture)
            break;
    }
    av_packet_free(&packet);
    avformat_close_input(&file);
    return end;
}

// What opening a file reads beyond that: its index and the first buffers.
constexpr double kLeadSlackBytes = 1 << 20;

class Seconds : public VideoStampPlayer, public ::testing::WithParamInterface<SyncCase>
{
};

// Whether a second lies from a loss or repeat of the sound to 1 s after it.
bool NearLoss(const VideoSpec& video, int second)
{
    std::vector<SoundGap> losses = video.soundGaps;
    losses.insert(losses.end(), video.soundTiming.repeats.begin(), video.soundTiming.repeats.end());
    const double fileTime = second - video.soundDelaySeconds;
    return std::any_of(losses.begin(), losses.end(),
                       [fileTime](const SoundGap& loss)
                       { return fileTime >= loss.fromSeconds && fileTime < loss.toSeconds + 1.0; });
}

std::string SecondsList(const std::vector<int>& seconds)
{
    std::vector<double> times(seconds.begin(), seconds.end());
    return videocheck::List(times, 30);
}

} // namespace

TEST_P(Seconds, HeardWithTheirPictures)
{
    const SyncCase& c = GetParam();
    const VideoSpec video = c.video();
    const std::string path = PathOf(c.name);
    WrittenVideo written;
    ASSERT_TRUE(c.make ? c.make(path, video, written) : videotest::WriteVideo(path, video, written))
        << "the file could not be written";
    std::optional<ScopedReaderBounds> bounds;
    if (c.bounds)
        bounds.emplace(*c.bounds);
    ASSERT_TRUE(!c.damage || c.damage(path)) << "the file could not be damaged";
    const double frameSeconds = FrameSeconds(video);
    const double lastStamp =
        *std::max_element(written.pictureStamps.begin(), written.pictureStamps.end(),
                          [](double a, double b) { return std::isnan(a) || a < b; });
    const double zero = LineZero(path, written, true);
    const double pictureEnd = lastStamp + frameSeconds - zero;
    const double soundEnd = video.soundDelaySeconds + written.soundSeconds - zero;
    const double ends = c.endsWithPicture ? pictureEnd : std::max(pictureEnd, soundEnd);

    ASSERT_NO_FATAL_FAILURE(Play(c.name, false, true));
    EXPECT_EQ(reports, std::vector<std::string>{});
    if (c.playReadsLeadOnce)
    {
        const double lead = LeadBytes(path);
        const double read = static_cast<double>(player->GetStream()->GetBytesRead());
        EXPECT_LE(read, (c.playSkipsLead ? 0.0 : lead) + kLeadSlackBytes)
            << "Play read " << read << " bytes of a file whose first picture ends at byte " << lead;
    }
    PlayFor(c.step, ends + c.endsWithin + 5.0);
    if (c.readAtMost >= 0.0)
    {
        const double size = static_cast<double>(std::filesystem::file_size(path));
        const double read = static_cast<double>(player->GetStream()->GetBytesRead());
        EXPECT_LE(read, c.readAtMost * size)
            << "the play read the file " << read / size << " times over (" << read << " bytes of "
            << size << ")";
    }
    EXPECT_GE(stopTime, 0.0) << "the video never ends: still running at " << playTime << " s";
    if (stopTime >= 0.0)
    {
        EXPECT_LE(stopTime, ends + c.endsWithin)
            << "the video ran on after its last picture" << (c.endsWithPicture ? "" : " and sound")
            << ", which ended at " << ends << " s";
    }

    const double step = c.step;
    const videocheck::PictureClock pictures(recorder->PictureTimes(), recorder->PictureNumbers(),
                                            written.pictureStamps, zero, step);
    const videocheck::Sound sound = videocheck::FirstChannel(*recorder);
    ASSERT_TRUE(recorder->HasSound());

    // Each second against the picture of its time.
    if (c.syncWithin >= 0.0)
    {
        const std::vector<videocheck::HeardSecond> heard =
            videocheck::HeardSeconds(videocheck::FindMarkers(sound), zero);
        std::vector<SecondSync> off;
        size_t measured = 0;
        for (const SecondSync& sync : videocheck::Syncs(heard, pictures))
        {
            const double within = NearLoss(video, sync.second) ? c.nearLossWithin : c.syncWithin;
            ++measured;
            if (std::abs(sync.sync) > within + step / 2)
                off.push_back(sync);
        }
        EXPECT_TRUE(off.empty()) << off.size() << " of " << measured
                                 << " seconds heard out of sync (within " << c.syncWithin
                                 << " s): " << videocheck::Worst(off);
        std::set<int> heardSeconds;
        for (const videocheck::HeardSecond& second : heard)
            heardSeconds.insert(second.second);
        std::vector<int> unheard;
        for (const int second : written.markedSeconds)
            if (!heardSeconds.count(second) && !NearLoss(video, second) &&
                !std::isnan(pictures.ShownAt(second)))
                unheard.push_back(second);
        EXPECT_TRUE(unheard.empty()) << "seconds never heard: " << SecondsList(unheard);
        // Nor, away from their time, any the content does not hold whole (a cut's lead-in).
        std::vector<int> unwritten;
        const std::set<int> marked(written.markedSeconds.begin(), written.markedSeconds.end());
        for (const videocheck::HeardSecond& second : heard)
            if (!marked.count(second.second) && !NearLoss(video, second.second) &&
                std::abs(second.at - (second.second - zero)) > c.syncWithin + step / 2)
                unwritten.push_back(second.second);
        EXPECT_TRUE(unwritten.empty())
            << "seconds heard that the content does not hold there: " << SecondsList(unwritten);
    }

    // Each picture against its stamp; as many shown as FFmpeg decodes (which drops the last of
    // an MP4, its edit list ending where that one starts), but a cut's lead-in.
    if (c.pictureWithin >= 0.0 || c.everyPicture)
    {
        EXPECT_EQ(pictures.Pictures().size(), ContentPicturesDecoded(path, written))
            << "pictures shown";
    }
    if (c.pictureWithin >= 0.0)
    {
        std::vector<std::string> off;
        for (const videocheck::PictureClock::Shown& shown : pictures.Pictures())
        {
            const double late = pictures.Lateness(shown);
            if (std::abs(late) > c.pictureWithin + step / 2)
            {
                std::ostringstream text;
                text.precision(3);
                text << "picture " << shown.number << " (stamped " << shown.stamp << " s) "
                     << std::abs(late) << " s " << (late < 0 ? "early" : "late");
                off.push_back(text.str());
            }
        }
        EXPECT_TRUE(off.empty()) << off.size()
                                 << " pictures shown off their stamps: " << videocheck::List(off);
    }
    if (c.everyPicture)
    {
        EXPECT_LE(videocheck::LongestStill(recorder->PictureTimes()), frameSeconds + step + 1e-3)
            << "a picture stood still; pictures at "
            << videocheck::List(recorder->PictureTimes(), 400);
    }

    // The sound's start and its silences.
    const videocheck::Span span = videocheck::SoundSpan(sound);
    ASSERT_FALSE(span.Empty()) << "no sound heard";
    if (!std::isnan(c.soundStart))
    {
        EXPECT_NEAR(sound.Seconds(span.first), c.soundStart - zero, 0.06) << "the sound's start";
    }
    if (c.silencesChecked)
    {
        const std::vector<videocheck::Silence> silences = videocheck::SilenceRuns(sound, 0.1);
        bool asWritten = silences.size() == c.silences.size();
        for (size_t at = 0; asWritten && at < silences.size(); ++at)
            asWritten = std::abs(silences[at].at - (c.silences[at].at - zero)) <= 0.1 &&
                        std::abs(silences[at].seconds - c.silences[at].seconds) <= 0.1;
        EXPECT_TRUE(asWritten) << "silences heard: "
                               << videocheck::List(videocheck::Silences(sound, 0.1)) << "; "
                               << c.silences.size() << " written";
    }
}

INSTANTIATE_TEST_SUITE_P(VideoSync, Seconds, ::testing::ValuesIn(kCases), FileRowName<SyncCase>);

// --- The markers and the writer's options, read back with FFmpeg ----------------------------

namespace
{

// Sample `at` of a decoded frame's first plane, as 16 bits.
int16_t FirstChannelSample(const AVFrame& frame, AVSampleFormat format, int at)
{
    const uint8_t* plane = frame.extended_data[0];
    double v = 0.0;
    switch (av_get_packed_sample_fmt(format))
    {
    case AV_SAMPLE_FMT_S16:
        v = reinterpret_cast<const int16_t*>(plane)[at] / 32768.0;
        break;
    case AV_SAMPLE_FMT_S32:
        v = reinterpret_cast<const int32_t*>(plane)[at] / 2147483648.0;
        break;
    case AV_SAMPLE_FMT_FLT:
        v = reinterpret_cast<const float*>(plane)[at];
        break;
    case AV_SAMPLE_FMT_DBL:
        v = reinterpret_cast<const double*>(plane)[at];
        break;
    default:
        break;
    }
    return static_cast<int16_t>(std::clamp(std::lround(v * 32767.0), -32767L, 32767L));
}

// A file's sound decoded with FFmpeg, its first channel, from its first decoded sample, and the
// file time of that sample.
struct DecodedSound
{
    videocheck::Sound sound;
    double firstStamp = kNaN;
};

DecodedSound DecodeFirstChannel(const std::string& path)
{
    DecodedSound decoded;
    videotest::DecodeStream(
        path, AVMEDIA_TYPE_AUDIO,
        [&](const AVFrame& frame, AVRational timeBase)
        {
            if (std::isnan(decoded.firstStamp) && frame.pts != AV_NOPTS_VALUE)
                decoded.firstStamp = static_cast<double>(frame.pts) * av_q2d(timeBase);
            decoded.sound.rate = frame.sample_rate;
            const auto format = static_cast<AVSampleFormat>(frame.format);
            const int step = av_sample_fmt_is_planar(format) ? 1 : frame.ch_layout.nb_channels;
            for (int n = 0; n < frame.nb_samples; ++n)
                decoded.sound.samples.push_back(FirstChannelSample(frame, format, n * step));
        });
    return decoded;
}

class VideoSyncChecks : public VideoStampPlayer
{
};

// `sound` with `seconds` of silence put in at `at` (taken out, when negative).
videocheck::Sound Moved(videocheck::Sound sound, double at, double seconds)
{
    const auto from = sound.samples.begin() + std::lround(at * sound.rate);
    const long count = std::lround(std::abs(seconds) * sound.rate);
    if (seconds > 0)
        sound.samples.insert(from, static_cast<size_t>(count), int16_t{0});
    else
        sound.samples.erase(from, from + count);
    return sound;
}

// The packets of a kind whose stamps lie more than 1 s from where the packets around them put
// them: "#480 +5.00 s".
std::vector<std::string> StrayStamps(const std::vector<videotest::PacketStamps>& packets,
                                     double frameSeconds)
{
    std::vector<std::string> strays;
    for (size_t at = 0; at < packets.size(); ++at)
    {
        const double due = packets.front().pts + double(at) * frameSeconds;
        if (std::abs(packets[at].pts - due) > 1.0)
        {
            std::ostringstream text;
            text.precision(3);
            text << "#" << at << " +" << packets[at].pts - due << " s";
            strays.push_back(text.str());
        }
    }
    return strays;
}

} // namespace

// What the writer's options for these files put in them, read back with FFmpeg: numbered
// pictures read back as their numbers, a still screen's pictures left out while the later ones
// keep their stamps, and picture stamps that stray or stand.
TEST_F(VideoSyncChecks, PictureOptionsWriteWhatTheySay)
{
    for (const char* container : {"mp4", "matroska"})
    {
        SCOPED_TRACE(container);
        const std::string path = PathOf(std::string("still.") + container);
        WrittenVideo written;
        ASSERT_TRUE(videotest::WriteVideo(path, StillLeftOut(container), written));
        const DecodedPictures decoded = DecodePictureNumbers(path);
        std::vector<int> numbers;
        std::vector<double> stamps;
        for (size_t n = 0; n < written.pictureStamps.size(); ++n)
            if (!std::isnan(written.pictureStamps[n]))
            {
                numbers.push_back(static_cast<int>(n));
                stamps.push_back(written.pictureStamps[n]);
            }
        ASSERT_EQ(numbers.size(), 126u + 325u);
        EXPECT_EQ(numbers[125], 125);
        EXPECT_EQ(numbers[126], 425);
        // MP4's edit list ends where its last picture starts, so FFmpeg drops that one.
        ASSERT_GE(decoded.numbers.size() + 1, numbers.size());
        numbers.resize(decoded.numbers.size());
        stamps.resize(decoded.numbers.size());
        EXPECT_EQ(decoded.numbers, numbers);
        ASSERT_EQ(decoded.stamps.size(), stamps.size());
        // Matroska moves both streams by the sound's priming.
        const double moved = decoded.stamps.front();
        for (size_t at = 0; at < stamps.size(); ++at)
            EXPECT_NEAR(decoded.stamps[at] - moved, stamps[at], 1e-3) << "picture " << numbers[at];
    }

    const auto pictureStamps = [this](VideoSpec video)
    {
        EXPECT_TRUE(videotest::WriteVideo(PathOf("pictures.mkv"), video));
        return videotest::ReadPacketStamps(PathOf("pictures.mkv"), AVMEDIA_TYPE_VIDEO);
    };
    EXPECT_EQ(StrayStamps(pictureStamps(TwoPictureStampsStrayMkv()), 0.1),
              (std::vector<std::string>{"#53 +5 s", "#54 +5 s"}));
    const std::vector<videotest::PacketStamps> standing =
        pictureStamps(PictureStampsStandFarOnMkv());
    ASSERT_EQ(standing.size(), 300u);
    EXPECT_NEAR(standing[49].pts, 4.9, 1e-3);
    for (size_t at = 50; at < standing.size(); ++at)
        EXPECT_NEAR(standing[at].pts, 100005.0, 1e-3) << "picture " << at;
}

// The same for the sound: stretches written twice with their stamps, and stamps 400 times their
// time on packets stored by their real time.
TEST_F(VideoSyncChecks, SoundRepeatAndScaleOptionsWriteWhatTheySay)
{
    const auto soundStamps = [this](const char* name, VideoSpec video, WrittenVideo& written)
    {
        EXPECT_TRUE(videotest::WriteVideo(PathOf(name), video, written));
        return videotest::ReadPacketStamps(PathOf(name), AVMEDIA_TYPE_AUDIO);
    };
    WrittenVideo written;

    // Each 0.3 s from 4.4 s every 10 s comes again, its stamps and all, straight after the last
    // of it.
    const std::vector<videotest::PacketStamps> repeated =
        soundStamps("repeating.mkv", RepeatingMkv(), written);
    std::vector<double> backs;
    for (size_t at = 1; at < repeated.size(); ++at)
        if (repeated[at].pts < repeated[at - 1].pts)
        {
            backs.push_back(repeated[at].pts);
            size_t from = 0;
            while (from < at && repeated[from].pts != repeated[at].pts)
                ++from;
            for (size_t copy = 0; from + copy < at; ++copy)
            {
                ASSERT_LT(at + copy, repeated.size());
                EXPECT_EQ(repeated[at + copy].pts, repeated[from + copy].pts)
                    << "copy " << copy << " of the stretch from " << repeated[from].pts << " s";
            }
            EXPECT_NEAR(repeated[at - 1].pts - repeated[at].pts, 0.3, 0.05);
        }
    ASSERT_EQ(backs.size(), 6u) << videocheck::List(backs);
    for (size_t at = 0; at < backs.size(); ++at)
        EXPECT_NEAR(backs[at], 4.4 + 10.0 * double(at), 0.05);

    // 400 times: packets 8.53 s apart, each stored within a picture of its real time.
    const std::vector<videotest::PacketStamps> scaled =
        soundStamps("times400.mkv", SoundStampsTimes400Mkv(), written);
    const std::vector<videotest::PacketStamps> pictures =
        videotest::ReadPacketStamps(PathOf("times400.mkv"), AVMEDIA_TYPE_VIDEO);
    ASSERT_GT(scaled.size(), 1000u);
    const double frame = 1024 / 48000.0;
    std::vector<std::string> misplaced;
    for (size_t at = 0; at < scaled.size(); ++at)
    {
        const double real = double(at) * frame;
        EXPECT_NEAR(scaled[at].pts, 400 * real, 1e-3) << "packet " << at;
        for (const videotest::PacketStamps& picture : pictures)
            if ((picture.pts < real - 0.2 && picture.position > scaled[at].position) ||
                (picture.pts > real + 0.2 && picture.position < scaled[at].position))
            {
                misplaced.push_back(std::to_string(at));
                break;
            }
    }
    EXPECT_EQ(misplaced, std::vector<std::string>{}) << "packets stored away from their time";
}

// Two packets in a row stamped 5 s on, an MPEG-TS PES packet stamped 5 s on whose every frame
// comes out of the demuxer so, and the seconds whose markers a cut leaves whole.
TEST_F(VideoSyncChecks, SoundStrayAndCutOptionsWriteWhatTheySay)
{
    const double frame = 1024 / 48000.0;
    WrittenVideo written;
    ASSERT_TRUE(videotest::WriteVideo(PathOf("two.mkv"), TwoSoundStampsStrayMkv()));
    EXPECT_EQ(
        StrayStamps(videotest::ReadPacketStamps(PathOf("two.mkv"), AVMEDIA_TYPE_AUDIO), frame),
        (std::vector<std::string>{"#258 +5 s", "#259 +5 s"}));

    // MPEG-TS: the PES packet's every frame, sixteen here, comes out 5 s on.
    ASSERT_TRUE(videotest::WriteVideo(PathOf("pes.ts"), H264AacTs()));
    ASSERT_TRUE(MovePesStampAt10s(PathOf("pes.ts")));
    const std::vector<std::string> pes =
        StrayStamps(videotest::ReadPacketStamps(PathOf("pes.ts"), AVMEDIA_TYPE_AUDIO), frame);
    ASSERT_GE(pes.size(), 12u) << videocheck::List(pes);
    EXPECT_LE(pes.size(), 20u) << videocheck::List(pes);
    EXPECT_EQ(pes.front(), "#479 +5 s");
    EXPECT_EQ(pes.back(), "#" + std::to_string(478 + pes.size()) + " +5 s");

    // A cut from 8 s to 20 s leaves the markers of 0 to 7 s and from 21 s, two frames clear of
    // it, whole.
    ASSERT_TRUE(videotest::WriteVideo(PathOf("cut.mkv"), CutOutMkv(), written));
    std::vector<int> marked(8);
    std::iota(marked.begin(), marked.end(), 0);
    for (int second = 21; second < 30; ++second)
        marked.push_back(second);
    EXPECT_EQ(written.markedSeconds, marked);
}

// Through every codec at low and high rates the markers are found where they were written, to
// 5 ms, and nothing else is; markers moved 7 s either way, with the hard edges of silence put in
// or taken out, are still told as their own seconds.
TEST_F(VideoSyncChecks, MarkersSurviveEveryCodecAndAreToldWhenMoved)
{
    const struct
    {
        AVCodecID codec;
        int rate;
        int bitRate = 0;
    } codings[] = {
        {AV_CODEC_ID_PCM_S16LE, 8000},     {AV_CODEC_ID_PCM_S16LE, 48000},
        {AV_CODEC_ID_MP3, 8000},           {AV_CODEC_ID_MP3, 44100},
        {AV_CODEC_ID_MP2, 16000},          {AV_CODEC_ID_MP2, 48000},
        {AV_CODEC_ID_AAC, 8000},           {AV_CODEC_ID_AAC, 48000},
        {AV_CODEC_ID_AC3, 32000},          {AV_CODEC_ID_AC3, 48000},
        {AV_CODEC_ID_VORBIS, 8000, 16000}, {AV_CODEC_ID_VORBIS, 48000},
    };
    constexpr int kSeconds = 17;
    for (const auto& c : codings)
    {
        const std::string name =
            std::string(avcodec_get_name(c.codec)) + "_" + std::to_string(c.rate) + ".mkv";
        SCOPED_TRACE(name);
        VideoSpec video = Marked(kSeconds, "matroska", AV_CODEC_ID_MPEG4, c.codec, c.rate, {5, 1});
        video.soundCoding.bitRate = c.bitRate;
        WrittenVideo written;
        ASSERT_TRUE(videotest::WriteVideo(PathOf(name), video, written));
        std::vector<int> all(kSeconds);
        std::iota(all.begin(), all.end(), 0);
        EXPECT_EQ(written.markedSeconds, all);
        const DecodedSound decoded = DecodeFirstChannel(PathOf(name));
        ASSERT_FALSE(decoded.sound.samples.empty());
        ASSERT_FALSE(std::isnan(decoded.firstStamp));
        // The muxer moves both streams alike (Matroska, to start at 0 a sound whose priming
        // starts before it); the first picture was written at 0.
        const double moved = videotest::ReadStreamStarts(PathOf(name)).picture;
        ASSERT_FALSE(std::isnan(moved));

        // Heard where written: second k at its file time less the first sample's.
        const auto heardAt = [&](const videocheck::Sound& sound)
        {
            std::vector<double> at(kSeconds, kNaN);
            std::vector<std::string> wrong;
            for (const videocheck::HeardSecond& heard :
                 videocheck::HeardSeconds(videocheck::FindMarkers(sound), decoded.firstStamp))
            {
                if (heard.second < 0 || heard.second >= kSeconds || !std::isnan(at[heard.second]))
                    wrong.push_back(std::to_string(heard.second) + " at " +
                                    std::to_string(heard.at));
                else
                    at[heard.second] = heard.at + decoded.firstStamp - moved;
            }
            EXPECT_EQ(wrong, std::vector<std::string>{}) << "markers found twice or unwritten";
            return at;
        };
        const std::vector<double> plain = heardAt(decoded.sound);
        for (int k = 0; k < kSeconds; ++k)
            EXPECT_NEAR(plain[k], k, 0.005) << "second " << k;

        // 7 s of silence put in at 8.5 s: the seconds after it heard 7 s late; 7 s taken out
        // from 1.5 s: the seconds from 9 on heard 7 s early, those in it gone.
        const double cut = 8.5 + moved - decoded.firstStamp;
        const std::vector<double> late = heardAt(Moved(decoded.sound, cut, 7.0));
        const std::vector<double> early = heardAt(Moved(decoded.sound, cut - 7.0, -7.0));
        for (int k = 0; k < kSeconds; ++k)
        {
            EXPECT_NEAR(late[k], k < 9 ? k : k + 7.0, 0.005) << "second " << k << ", 7 s late";
            if (k >= 2 && k < 9)
                EXPECT_TRUE(std::isnan(early[k])) << "second " << k << " was taken out";
            else
                EXPECT_NEAR(early[k], k < 9 ? k : k - 7.0, 0.005)
                    << "second " << k << ", 7 s early";
        }
    }
}
