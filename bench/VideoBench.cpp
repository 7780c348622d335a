// Video playback costs, each against a baseline measured in the same run.
//
// PlayerStepDecodesIntoTexture: one player step that decodes a 640 x 480 frame and writes it
// into the player's 1024 x 512 texture, against CopyDecodedFrameIntoTexture, copying an already
// decoded frame of the same size into the same texture (the least any player must do a frame).
// Target: at most 2 ms a frame on one core.
//
// PlayLongVideoAgainstShort: Play of a 30-minute video with a 48 kHz stereo sound track against
// Play of a 10-second one of the same kind; vs_short is the ratio of their processor time per
// Play. Target: at most 2.
//
// PeakMemoryLongVideoAgainstShort: the peak resident memory while each of the two is played and
// then run for 5 seconds of picture and sound, above the resident memory just before. The peak is
// the kernel's high-water mark of the process (VmHWM in /proc/self/status), reset through
// /proc/self/clear_refs before each video. Target: long_minus_short_mb within a few MB.
//
// BytesReadAgainstFullSound: the bytes the process reads (rchar in /proc/self/io) during Play
// and the next 60 frames at 60 a second, for a 60-second video whose sound track lasts 1 s, and
// a 1-second video under ten minutes of sound (115 MB), against the 60-second video with sound
// all along. One reader serves
// the picture and the sound, and its queues are bounded, so each step reads about what its
// picture and sound need, however early or late the sound ends. Target: short_vs_full and
// long_vs_full at most 2 (and so within 2 times of each other).
//
// BytesReadPlayLongVideoAgainstShort: the bytes read by Play of the 30-minute video against Play
// of the 10-second one. Opening an AVI file reads its whole index, once for the one reader.
//
// CraftedSoundTracks: Play and 60 frames of two crafted FLAC tracks, in processor time and peak
// resident memory above what was resident before: one that opens at 101 Hz and then flips
// between 199,970 and 199,990 Hz at every frame, against the same frames at one rate
// (flip_vs_one_rate), and one of 200 kHz with two frames of 65,535 samples at 100 Hz. Targets:
// under 1 s and 100 MB each; flip_vs_one_rate about 1.
//
// StoppedSoundStamps: Play of an hour of MP3 (22.05 kHz mono, under 3 s of picture) whose stamps
// stop at 1 s, in processor time, against the same file with its stamps intact
// (stopped_vs_intact). Play fills the sound buffer a couple of seconds ahead; sound stamped before
// where the track has come to must not make it decode the rest of the track looking for more.
// Target: stopped_ms under 500.
//
// SideDataPeakMemory: Play and 5 s of a Matroska file of about 100 MB whose picture packets each
// carry 200 KB to 1 MB of block additions, under 1 s of sound, in peak resident memory above what
// was resident before (as PeakMemoryLongVideoAgainstShort measures it); and Play and the whole of
// 20 s of pictures carrying 200 KB each (even_side_data_peak_mb). The reader's bound counts a
// packet's side data as well as its payload. Target: both under 40.
//
// SlideshowFirstPictureAfter44Mb: Play and the first 20 s of 25 pictures every 12 s over 5
// minutes of 48 kHz stereo PCM, as FFmpeg's tool writes it at x264's default preset with
// -max_interleave_delta 70000000: x264's look-ahead holds the pictures back, and the muxer stores
// 44 MB of sound before the first. In peak resident memory above what was resident before, and
// Play's processor time. The picture is read by a reader of its own, so what lies between is not
// held. Target: slideshow_peak_mb under 30.
//
// StoredAfterTwentyMinutes: 25 pictures 48 s apart over 20 minutes of AAC, as FFmpeg's tool
// writes them at x264's defaults, the first picture stored after 1,190 s of sound in Matroska and
// MPEG-TS, and beside its sound in MP4. Play's processor time for each, the least of three
// (play_ms_mkv, play_ms_ts, play_ms_mp4), and the two against MP4's (play_ratio_mkv,
// play_ratio_ts; target under 2: Play reads what lies before the first picture at most once, and
// demuxes none of it: Matroska's cues tell where the picture lies, and in MPEG-TS a search of the
// packets' headers finds it), and the bytes a whole play reads against the file's size
// (read_x_mkv, read_x_ts, read_x_mp4; target 1.35. MPEG-TS has no index: the search reads what
// lies before the picture, and keeps what it can of it for the sound's reading, in the room the
// queues leave (16 MB of the 24 before the picture here); the sound's reading reads the rest
// again).
//
// The videos are written by the benchmark into a temporary folder and removed at its end: the
// sound videos are 16 x 16 pictures at one frame a second, the 30-minute one about 350 MB, most
// of it uncompressed sound. The low rate keeps apart a cost that is not the sound's: opening an
// AVI file reads its whole index, about a microsecond a chunk (two chunks a second here, fifty
// at 25 frames a second). The 60-second videos hold uncompressed 64 x 48 pictures at 25 a second
// and 48 kHz stereo sound, about 25 MB with sound all along.
#include "Render/PAVIPlayer.h"
#include "Render/PRender.h"
#include "Render/PTexture.h"
#include "Render/PTextureManager.h"
#include "core/PSettings.h"
#include "core/PTime.h"
#include "platform/audio/SoundDevice.h"
#include "platform/gfx/Device.h"
#include "tests/platform/video/TestVideoEdits.h"
#include "tests/platform/video/TestVideoFile.h"
#include "writers/PVideoWriter.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFramesPerSecond = 25;
constexpr int kFrames = 50;

constexpr int kSoundVideoFramesPerSecond = 1;
constexpr int kShortSeconds = 10;
constexpr int kLongSeconds = 30 * 60;
constexpr float kPlayedSeconds = 5.0f;

constexpr uint32_t kMinuteVideoSeconds = 60;
constexpr int kReadFrames = 60;

videotest::VideoSpec PictureSpec()
{
    videotest::VideoSpec spec;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.framesPerSecond = kFramesPerSecond;
    spec.frameCount = kFrames;
    return spec;
}

videotest::VideoSpec SoundVideoSpec(int seconds)
{
    videotest::VideoSpec spec;
    spec.width = 16;
    spec.height = 16;
    spec.framesPerSecond = kSoundVideoFramesPerSecond;
    spec.frameCount = seconds * kSoundVideoFramesPerSecond;
    spec.soundRate = 48000;
    spec.soundChannels = 2;
    return spec;
}

// A minute of uncompressed pictures with `soundSeconds` of 48 kHz stereo sound: beside its first
// pictures when shorter, spread over all of them when longer.
CPVideoFileSpec MinuteVideoSpec(uint32_t soundSeconds)
{
    CPVideoFileSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.framesPerSecond = 25;
    spec.frames = kMinuteVideoSeconds * spec.framesPerSecond;
    spec.soundRate = 48000;
    spec.soundChannels = 2;
    spec.soundSamples = soundSeconds * spec.soundRate;
    spec.soundPictures = std::min(soundSeconds, kMinuteVideoSeconds) * spec.framesPerSecond;
    return spec;
}

// One second of 64 x 48 pictures at 25 a second under ten minutes of 48 kHz stereo sound, the
// sound past the picture stored after its last frame.
videotest::VideoSpec TenMinutesUnderOneSecondSpec()
{
    videotest::VideoSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.framesPerSecond = 25;
    spec.frameCount = 25;
    spec.soundParts = {{48000, 2, 600.0}};
    return spec;
}

// A game folder holding the given videos under "Data/Video", made current while it lives.
class BenchFolder
{
  public:
    explicit BenchFolder(const std::vector<std::pair<std::string, videotest::VideoSpec>>& videos,
                         const std::vector<std::pair<std::string, std::string>>& files = {})
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brelockvideo.XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return;
        root = pattern;
        previous = std::filesystem::current_path();
        std::filesystem::create_directories(root / "Data" / "Video");
        ready = true;
        for (const auto& [name, spec] : videos)
            ready = ready && videotest::WriteVideo((root / "Data" / "Video" / name).string(), spec);
        for (const auto& [name, bytes] : files)
        {
            std::ofstream out(root / "Data" / "Video" / name, std::ios::binary);
            ready = ready && out.write(bytes.data(), std::streamsize(bytes.size()));
        }
        std::filesystem::current_path(root);
    }
    ~BenchFolder()
    {
        if (root.empty())
            return;
        std::filesystem::current_path(previous);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    bool ready = false;

  private:
    std::filesystem::path root;
    std::filesystem::path previous;
};

// The two sound videos, written once for every benchmark that plays them.
const BenchFolder& SoundVideos()
{
    static const BenchFolder folder(
        {{"short.avi", SoundVideoSpec(kShortSeconds)}, {"long.avi", SoundVideoSpec(kLongSeconds)}});
    return folder;
}

// What a player needs around it: a device to make its texture on, and the texture manager
// whose entry shows it.
struct PlayerStage
{
    PlayerStage()
    {
        cfg::screenBPP = 32;
        render.SetDevice(&device);
    }
    ~PlayerStage() { delete textures.FindTexture("video"); }

    plat::Device device;
    CPRender render;
    CPTextureManager textures;
    plat::SoundDevice soundDevice;
};

double ProcessorSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// A field of /proc/self/status, in kB.
long StatusKilobytes(const char* field)
{
    std::ifstream in("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return -1;
}

// What a video's Play and its first frames cost: processor time, and the resident memory they
// took above what was resident before (negative when the kernel offers no high-water mark to
// reset).
struct PlayCost
{
    double seconds = 0.0;
    double peakMegabytes = -1.0;
};

PlayCost CostOfPlaying(CPAVIPlayer& player, const std::string& name, int frames)
{
    // What the heap holds free goes back to the system first, so that what the video takes
    // shows as new resident memory rather than reusing pages freed before.
    ::malloc_trim(0);
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5" << std::flush;
    const bool reset = clear.good();
    const long before = StatusKilobytes("VmRSS");
    const double start = ProcessorSeconds();
    player.Play(name, false);
    player.Start();
    FrameStep = 1.0f / 60;
    for (int frame = 0; frame < frames && player.IsRunning(); ++frame)
        player.Update();
    PlayCost cost;
    cost.seconds = ProcessorSeconds() - start;
    const long peak = StatusKilobytes("VmHWM");
    if (reset && before >= 0 && peak >= 0)
        cost.peakMegabytes = static_cast<double>(peak - before) / 1024.0;
    return cost;
}

// The first player with sound on a stage of its own, the libraries opened by a first Play, so
// that what a benchmark counts is the video's own.
struct WarmPlayer
{
    WarmPlayer() { player.Play("short.avi", false); }

    PlayerStage stage;
    CPAVIPlayer player{&stage.soundDevice, kFirstVideoPlayer};
};

// The resident memory a video's Play and its first seconds take above what was resident
// before, in MB; negative when the kernel offers no high-water mark to reset.
double PeakMegabytesPlaying(PlayerStage& stage, const std::string& name)
{
    CPAVIPlayer player(&stage.soundDevice, kFirstVideoPlayer);
    // Both start from the state the short video leaves: libraries opened, texture made, and
    // the memory its decoders took free again for the next.
    player.Play("short.avi", false);
    return CostOfPlaying(player, name, static_cast<int>(kPlayedSeconds * 60)).peakMegabytes;
}

// The bytes this process has read so far; -1 without /proc/self/io.
long long BytesRead()
{
    std::ifstream in("/proc/self/io");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("rchar:", 0) == 0)
            return std::strtoll(line.c_str() + 6, nullptr, 10);
    return -1;
}

// The bytes read by the video's Play and its first `frames` frames, in MB.
double MegabytesReadPlaying(PlayerStage& stage, const std::string& name, int frames = kReadFrames)
{
    CPAVIPlayer player(&stage.soundDevice, kFirstVideoPlayer);
    const long long before = BytesRead();
    player.Play(name, false);
    player.Start();
    FrameStep = 1.0f / 60;
    for (int frame = 1; frame <= frames && player.IsRunning(); ++frame)
        player.Update();
    const long long after = BytesRead();
    return before < 0 ? -1.0 : static_cast<double>(after - before) / (1024.0 * 1024.0);
}

void BM_PlayerStepDecodesIntoTexture(benchmark::State& state)
{
    BenchFolder folder({{"bench.avi", PictureSpec()}});
    if (!folder.ready)
    {
        state.SkipWithError("could not write the video");
        return;
    }
    PlayerStage stage;
    CPAVIPlayer player(nullptr, kFirstVideoPlayer);
    auto restart = [&]
    {
        player.Play("bench.avi", true);
        player.Start();
    };
    restart();
    FrameStep = 1.0f / kFramesPerSecond;
    int64_t frames = 0;
    for (auto _ : state)
    {
        player.Update();
        if (!player.IsRunning())
        {
            state.PauseTiming();
            frames += player.GetFrameState();
            restart();
            state.ResumeTiming();
        }
    }
    frames += player.GetFrameState();
    state.counters["frames"] = static_cast<double>(frames);
    state.SetItemsProcessed(frames);
}

// The baseline: a decoded 640 x 480 X8R8G8B8 frame copied row by row into a 1024 x 512 texture.
void BM_CopyDecodedFrameIntoTexture(benchmark::State& state)
{
    std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 4, 0x40);
    std::vector<uint8_t> texture(size_t(1024) * 512 * 4);
    for (auto _ : state)
    {
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(texture.data() + size_t(y) * 1024 * 4,
                        frame.data() + size_t(y) * kWidth * 4, size_t(kWidth) * 4);
        benchmark::DoNotOptimize(texture.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PlayLongVideoAgainstShort(benchmark::State& state)
{
    if (!SoundVideos().ready)
    {
        state.SkipWithError("could not write the videos");
        return;
    }
    PlayerStage stage;
    CPAVIPlayer player(&stage.soundDevice, kFirstVideoPlayer);
    player.Play("short.avi", false); // opens the libraries outside the timing

    const double start = ProcessorSeconds();
    for (auto _ : state)
        benchmark::DoNotOptimize(player.Play("long.avi", false));
    const double longPlay = (ProcessorSeconds() - start) / static_cast<double>(state.iterations());

    // The baseline on the short video, as many times, outside the timed loop.
    const double before = ProcessorSeconds();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i)
        benchmark::DoNotOptimize(player.Play("short.avi", false));
    const double shortPlay =
        (ProcessorSeconds() - before) / static_cast<double>(state.iterations());
    state.counters["long_play_ms"] = longPlay * 1000.0;
    state.counters["short_play_ms"] = shortPlay * 1000.0;
    state.counters["vs_short"] = longPlay / shortPlay;
}

void BM_PeakMemoryLongVideoAgainstShort(benchmark::State& state)
{
    if (!SoundVideos().ready)
    {
        state.SkipWithError("could not write the videos");
        return;
    }
    PlayerStage stage;
    for (auto _ : state)
    {
        const double shortPeak = PeakMegabytesPlaying(stage, "short.avi");
        const double longPeak = PeakMegabytesPlaying(stage, "long.avi");
        if (shortPeak < 0.0 || longPeak < 0.0)
        {
            state.SkipWithError("no resettable high-water mark in /proc/self");
            return;
        }
        state.counters["short_peak_mb"] = shortPeak;
        state.counters["long_peak_mb"] = longPeak;
        state.counters["long_minus_short_mb"] = longPeak - shortPeak;
    }
}

void BM_BytesReadAgainstFullSound(benchmark::State& state)
{
    const BenchFolder folder(
        {{"long_sound.avi", TenMinutesUnderOneSecondSpec()}},
        {{"short_sound.avi", videowriter::Avi(MinuteVideoSpec(1))},
         {"full_sound.avi", videowriter::Avi(MinuteVideoSpec(kMinuteVideoSeconds))}});
    if (!folder.ready)
    {
        state.SkipWithError("could not write the videos");
        return;
    }
    PlayerStage stage;
    MegabytesReadPlaying(stage, "full_sound.avi"); // opens the libraries outside the count
    for (auto _ : state)
    {
        const double shortSound = MegabytesReadPlaying(stage, "short_sound.avi");
        const double fullSound = MegabytesReadPlaying(stage, "full_sound.avi");
        const double longSound = MegabytesReadPlaying(stage, "long_sound.avi");
        if (shortSound < 0.0 || fullSound < 0.0 || longSound < 0.0)
        {
            state.SkipWithError("no /proc/self/io");
            return;
        }
        state.counters["short_sound_mb"] = shortSound;
        state.counters["full_sound_mb"] = fullSound;
        state.counters["long_sound_mb"] = longSound;
        state.counters["short_vs_full"] = shortSound / fullSound;
        state.counters["long_vs_full"] = longSound / fullSound;
    }
}

void BM_BytesReadPlayLongVideoAgainstShort(benchmark::State& state)
{
    if (!SoundVideos().ready)
    {
        state.SkipWithError("could not write the videos");
        return;
    }
    PlayerStage stage;
    MegabytesReadPlaying(stage, "short.avi", 0); // opens the libraries outside the count
    for (auto _ : state)
    {
        const double shortPlay = MegabytesReadPlaying(stage, "short.avi", 0);
        const double longPlay = MegabytesReadPlaying(stage, "long.avi", 0);
        if (shortPlay < 0.0 || longPlay < 0.0)
        {
            state.SkipWithError("no /proc/self/io");
            return;
        }
        state.counters["short_play_mb"] = shortPlay;
        state.counters["long_play_mb"] = longPlay;
        state.counters["vs_short"] = longPlay / shortPlay;
    }
}

// The same frames as the rate-flip track, all at one rate but for its first.
videotest::VideoSpec OneRateFlacSpec()
{
    videotest::VideoSpec spec = videotest::RateFlipFlacSpec();
    for (size_t part = 1; part < spec.soundParts.size(); ++part)
        spec.soundParts[part].rate = spec.soundParts[1].rate;
    return spec;
}

void BM_CraftedSoundTracks(benchmark::State& state)
{
    videotest::VideoSpec longLowRate = videotest::LongLowRateFramesFlacSpec();
    longLowRate.frameCount = 3; // the track outlasts its picture by far
    const BenchFolder folder({{"flip.mkv", videotest::RateFlipFlacSpec()},
                              {"one_rate.mkv", OneRateFlacSpec()},
                              {"low_rate.mkv", longLowRate},
                              {"short.avi", SoundVideoSpec(kShortSeconds)}});
    if (!folder.ready)
    {
        state.SkipWithError("could not write the videos");
        return;
    }
    WarmPlayer warm;
    CPAVIPlayer& player = warm.player;
    for (auto _ : state)
    {
        const PlayCost flip = CostOfPlaying(player, "flip.mkv", kReadFrames);
        const PlayCost oneRate = CostOfPlaying(player, "one_rate.mkv", kReadFrames);
        const PlayCost lowRate = CostOfPlaying(player, "low_rate.mkv", kReadFrames);
        state.counters["flip_ms"] = flip.seconds * 1000.0;
        state.counters["flip_peak_mb"] = flip.peakMegabytes;
        state.counters["one_rate_ms"] = oneRate.seconds * 1000.0;
        state.counters["flip_vs_one_rate"] = flip.seconds / oneRate.seconds;
        state.counters["low_rate_ms"] = lowRate.seconds * 1000.0;
        state.counters["low_rate_peak_mb"] = lowRate.peakMegabytes;
    }
}
// An hour of MP3 under 3 s of picture, written in a moment from its first 2 s of packets; with
// `stopped`, the stamps stop at 1 s.
videotest::VideoSpec HourOfMp3Spec(bool stopped)
{
    videotest::VideoSpec spec;
    spec.width = 16;
    spec.height = 16;
    spec.framesPerSecond = 1;
    spec.frameCount = 3;
    spec.container = "matroska";
    spec.soundCodec = AV_CODEC_ID_MP3;
    spec.soundParts = {{22050, 1, 3600.0}};
    spec.soundCoding.tone = true;
    spec.soundCoding.repeatAfterSeconds = 2.0;
    if (stopped)
        spec.soundTiming.stampsStopAtSeconds = 1.0;
    return spec;
}

void BM_StoppedSoundStamps(benchmark::State& state)
{
    const BenchFolder folder({{"stopped.mkv", HourOfMp3Spec(true)},
                              {"intact.mkv", HourOfMp3Spec(false)},
                              {"short.avi", SoundVideoSpec(kShortSeconds)}});
    if (!folder.ready)
    {
        state.SkipWithError("could not write the videos");
        return;
    }
    WarmPlayer warm;
    CPAVIPlayer& player = warm.player;
    for (auto _ : state)
    {
        double start = ProcessorSeconds();
        player.Play("stopped.mkv", false);
        const double stopped = ProcessorSeconds() - start;
        start = ProcessorSeconds();
        player.Play("intact.mkv", false);
        const double intact = ProcessorSeconds() - start;
        state.counters["stopped_ms"] = stopped * 1000.0;
        state.counters["intact_ms"] = intact * 1000.0;
        state.counters["stopped_vs_intact"] = stopped / intact;
    }
}

// 16 x 16 pictures at 10 a second for `seconds`, each carrying 200 KB to `mostKilobytes` of block
// additions, under a second of 8 kHz sound.
videotest::VideoSpec SideDataSpec(int seconds, int mostKilobytes)
{
    videotest::VideoSpec spec;
    spec.width = 16;
    spec.height = 16;
    spec.framesPerSecond = 10;
    spec.frameCount = seconds * spec.framesPerSecond;
    spec.container = "matroska";
    spec.soundParts = {{8000, 1, 1.0}};
    spec.pictureSideDataBytes = 200 << 10;
    spec.pictureSideDataMostBytes = mostKilobytes << 10;
    return spec;
}

void BM_SideDataPeakMemory(benchmark::State& state)
{
    const BenchFolder folder({{"side_data.mkv", SideDataSpec(17, 1024)},
                              {"even_side_data.mkv", SideDataSpec(20, 200)},
                              {"short.avi", SoundVideoSpec(kShortSeconds)}});
    if (!folder.ready)
    {
        state.SkipWithError("could not write the videos");
        return;
    }
    WarmPlayer warm;
    CPAVIPlayer& player = warm.player;
    for (auto _ : state)
    {
        const PlayCost cost =
            CostOfPlaying(player, "side_data.mkv", static_cast<int>(kPlayedSeconds * 60));
        const PlayCost even = CostOfPlaying(player, "even_side_data.mkv", 20 * 60);
        if (cost.peakMegabytes < 0.0 || even.peakMegabytes < 0.0)
        {
            state.SkipWithError("no resettable high-water mark in /proc/self");
            return;
        }
        state.counters["side_data_peak_mb"] = cost.peakMegabytes;
        state.counters["even_side_data_peak_mb"] = even.peakMegabytes;
        state.counters["file_mb"] =
            static_cast<double>(std::filesystem::file_size("Data/Video/side_data.mkv")) /
            (1024.0 * 1024.0);
    }
}
void BM_SlideshowFirstPictureAfter44Mb(benchmark::State& state)
{
    videotest::VideoSpec slideshow =
        videotest::AsFFmpegEncodes(25, {1, 12}, 300, "matroska", AV_CODEC_ID_PCM_S16LE);
    slideshow.muxerOptions = {{"max_interleave_delta", "70000000"}};
    const BenchFolder folder(
        {{"slideshow.mkv", slideshow}, {"short.avi", SoundVideoSpec(kShortSeconds)}});
    if (!folder.ready)
    {
        state.SkipWithError("could not write the videos");
        return;
    }
    WarmPlayer warm;
    for (auto _ : state)
    {
        const PlayCost cost = CostOfPlaying(warm.player, "slideshow.mkv", 20 * 60);
        if (cost.peakMegabytes < 0.0)
        {
            state.SkipWithError("no resettable high-water mark in /proc/self");
            return;
        }
        const double start = ProcessorSeconds();
        warm.player.Play("slideshow.mkv", false);
        const double playMs = (ProcessorSeconds() - start) * 1000.0;
        state.counters["slideshow_peak_mb"] = cost.peakMegabytes;
        state.counters["play_ms"] = playMs;
        state.counters["file_mb"] =
            static_cast<double>(std::filesystem::file_size("Data/Video/slideshow.mkv")) /
            (1024.0 * 1024.0);
    }
}
// 25 pictures 48 s apart over 20 minutes of music, as FFmpeg's tool writes them.
// Play is timed at its least of a few: the first in a process pays for the heap's growth, the
// more so for a large MP4 index, whichever benchmark ran before.
constexpr int kPlayAttempts = 3;

videotest::VideoSpec StoredAfterTwentyMinutes(const char* container)
{
    videotest::VideoSpec video = videotest::AsFFmpegEncodes(25, {1, 48}, 1200, container);
    video.soundCoding.loopSeconds = 16;
    return video;
}

void BM_StoredAfterTwentyMinutes(benchmark::State& state)
{
    const std::vector<std::pair<std::string, std::string>> files = {
        {"mkv", "matroska"}, {"ts", "mpegts"}, {"mp4", "mp4"}};
    std::vector<std::pair<std::string, videotest::VideoSpec>> specs = {
        {"short.avi", SoundVideoSpec(kShortSeconds)}};
    for (const auto& [extension, container] : files)
        specs.emplace_back("stored." + extension, StoredAfterTwentyMinutes(container.c_str()));
    const BenchFolder folder(specs);
    if (!folder.ready)
    {
        state.SkipWithError("could not write the videos");
        return;
    }
    WarmPlayer warm;
    for (auto _ : state)
    {
        std::map<std::string, double> playMs;
        for (const auto& [extension, container] : files)
        {
            const std::string name = "stored." + extension;
            playMs[extension] = std::numeric_limits<double>::infinity();
            for (int attempt = 0; attempt < kPlayAttempts; ++attempt)
            {
                const double start = ProcessorSeconds();
                warm.player.Play(name, false);
                playMs[extension] =
                    std::min(playMs[extension], (ProcessorSeconds() - start) * 1000.0);
            }
            warm.player.Start();
            FrameStep = 0.1f;
            for (int step = 0; step < 13000 && warm.player.IsRunning(); ++step)
                warm.player.Update();
            const double size =
                static_cast<double>(std::filesystem::file_size("Data/Video/" + name));
            const double read = static_cast<double>(warm.player.GetStream()->GetBytesRead());
            state.counters["play_ms_" + extension] = playMs[extension];
            state.counters["read_x_" + extension] = read / size;
        }
        state.counters["play_ratio_mkv"] = playMs["mkv"] / playMs["mp4"];
        state.counters["play_ratio_ts"] = playMs["ts"] / playMs["mp4"];
    }
}
} // namespace

BENCHMARK(BM_PlayerStepDecodesIntoTexture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyDecodedFrameIntoTexture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayLongVideoAgainstShort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemoryLongVideoAgainstShort)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BytesReadAgainstFullSound)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BytesReadPlayLongVideoAgainstShort)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CraftedSoundTracks)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoppedSoundStamps)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SideDataPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlideshowFirstPictureAfter44Mb)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoredAfterTwentyMinutes)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
