// The sound of a playing video against its picture: one clock, the picture's play time, which
// the sound follows through pauses, long frames and fixed steps, and the track's own timestamps,
// which place delayed, broken up and late-stored sound at its time.
#include "VideoPlayerFixture.h"

#include "platform/clock/Clock.h"
#include "tests/platform/video/TestVideoFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

// What the player's sound buffer played at each step: sound, or silence (the buffer waiting for
// sound it did not have, or sound that is all zeros).
class SoundMeter
{
  public:
    explicit SoundMeter(const plat::SoundStream& sound) : sound(sound) {}

    // After each step of the player, at its play time.
    void Take(double playTime)
    {
        const uint64_t played = sound.Played();
        const uint64_t starved = sound.Starved();
        const double seconds = double(played - lastPlayed) / BytesPerSecond();
        const bool waited = starved != lastStarved;
        if (played > lastPlayed)
            steps.push_back({playTime, seconds + double(starved - lastStarved) / BytesPerSecond(),
                             !waited && !NextIsSilent()});
        lastPlayed = played;
        lastStarved = starved;
    }

    // Seconds of silence, and of sound, played in the steps that ended after `from` and no
    // later than `to`.
    double SilenceBetween(double from, double to) const { return Sum(from, to, false); }
    double SoundBetween(double from, double to) const { return Sum(from, to, true); }

  private:
    struct Step
    {
        double playTime;
        double seconds;
        bool heard;
    };

    double BytesPerSecond() const { return sound.Format().avgBytesPerSec; }

    // The next 64 sample frames to play, all zeros: the test tracks hold no such run. (What
    // was played may already be overwritten by what the player wrote after it.)
    bool NextIsSilent() const
    {
        const uint64_t window =
            std::min<uint64_t>(sound.Queued(), 64ull * sound.Format().blockAlign);
        const std::vector<uint8_t>& ring = sound.Bytes();
        for (uint64_t at = sound.Played(); at < sound.Played() + window; ++at)
            if (ring[at % ring.size()] != 0)
                return false;
        return window > 0;
    }

    double Sum(double from, double to, bool heard) const
    {
        double sum = 0.0;
        for (const Step& step : steps)
            if (step.playTime > from && step.playTime <= to && step.heard == heard)
                sum += step.seconds;
        return sum;
    }

    const plat::SoundStream& sound;
    uint64_t lastPlayed = 0;
    uint64_t lastStarved = 0;
    std::vector<Step> steps;
};

class VideoSoundTest : public VideoPlayerFixture
{
  protected:
    void SetUp() override
    {
        VideoPlayerFixture::SetUp();
        plat::SetMillisecondSource([this] { return wallClock; });
    }

    void TearDown() override
    {
        plat::SetMillisecondSource({});
        VideoPlayerFixture::TearDown();
    }

    // A video of 16 x 16 pictures at 10 a second, `seconds` long, with the given sound.
    void MakeVideo(const std::string& name, videotest::VideoSpec spec, double seconds)
    {
        spec.width = 16;
        spec.height = 16;
        spec.framesPerSecond = 10;
        spec.frameCount = static_cast<int>(seconds * 10);
        std::filesystem::create_directories(root / "Data" / "Video");
        ASSERT_TRUE(videotest::WriteVideo((root / "Data" / "Video" / name).string(), spec)) << name;
    }

    // Plays the video from the start, with a new meter on its sound.
    void Play(const std::string& name)
    {
        ASSERT_EQ(player->Play(name, false), plat::kOk);
        ASSERT_NE(player->GetSoundStream(), nullptr);
        meter = std::make_unique<SoundMeter>(*player->GetSoundStream());
        ASSERT_TRUE(player->Start());
    }

    // One step of the player while the wall clock moves on by `wallMilliseconds`.
    void Step(float frameStep, uint32_t wallMilliseconds)
    {
        FrameStep = frameStep;
        wallClock += wallMilliseconds;
        player->Update();
        playTime += frameStep;
        meter->Take(playTime);
    }

    // Steps of `frameStep` until the player stops (a minute of steps at most).
    void PlayToTheEnd(float frameStep = 0.05f, uint32_t wallMilliseconds = 50)
    {
        for (int step = 0; step < int(90 / frameStep) && player->IsRunning(); ++step)
            Step(frameStep, wallMilliseconds);
        EXPECT_FALSE(player->IsRunning());
    }

    double Played() const
    {
        const plat::SoundStream& sound = *player->GetSoundStream();
        return double(sound.Played()) / sound.Format().avgBytesPerSec;
    }

    std::unique_ptr<SoundMeter> meter;
    uint32_t wallClock = 1000;
    double playTime = 0.0;
};

videotest::VideoSpec PcmSound(int rate = 8000)
{
    videotest::VideoSpec spec;
    spec.soundRate = rate;
    return spec;
}

} // namespace

// While the game's timer stands (frame steps of 0 while the wall clock runs, as stopping the
// global timer does) the sound stands with the picture, and goes on with it after.
TEST_F(VideoSoundTest, ThroughAPauseTheSoundStandsWithThePicture)
{
    MakeVideo("thirty.avi", PcmSound(), 30.0);
    Play("thirty.avi");
    for (int step = 0; step < 20; ++step)
        Step(0.05f, 50);
    const double beforePause = Played();
    for (int step = 0; step < 80; ++step)
        Step(0.0f, 50);
    EXPECT_LE(Played() - beforePause, 0.1) << "sound played during the pause";
    PlayToTheEnd();
    EXPECT_LE(meter->SilenceBetween(2.0, 30.0), 0.1);
    EXPECT_NEAR(meter->SoundBetween(2.0, 30.0), 28.0, 0.1);
    EXPECT_TRUE(reports.empty());
}

// A driver with a fixed step (the host) makes long frames and short ones whatever the wall
// clock does: the sound keeps to the play time all along.
TEST_F(VideoSoundTest, OnAFixedStepTheSoundKeepsToThePlayTime)
{
    const struct
    {
        const char* what;
        double seconds;
        int longFrameAt;      // a step whose wall time is 5 s; -1: none
        uint32_t wallPerStep; // milliseconds
    } cases[] = {
        {"a frame of 5 s", 30.0, 60, 17},
        {"frames of 20 ms", 60.0, -1, 20},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        MakeVideo("fixed.avi", PcmSound(), c.seconds);
        playTime = 0.0;
        Play("fixed.avi");
        for (int step = 0; player->IsRunning() && step < 100 * 60; ++step)
            Step(1.0f / 60, step == c.longFrameAt ? 5000 : c.wallPerStep);
        EXPECT_FALSE(player->IsRunning());
        EXPECT_LE(meter->SilenceBetween(0.1, c.seconds), 0.1);
        EXPECT_NEAR(meter->SoundBetween(0.1, c.seconds), c.seconds - 0.1, 0.1);
    }
    EXPECT_TRUE(reports.empty());
}

// After a step longer than the sound ahead, the sound skips to the picture and is heard from
// there on.
TEST_F(VideoSoundTest, AfterALongStepTheSoundIsHeardWhereThePictureIs)
{
    MakeVideo("thirty.avi", PcmSound(), 30.0);
    Play("thirty.avi");
    for (int step = 0; step < 20; ++step)
        Step(0.05f, 50);
    Step(3.0f, 3000);
    EXPECT_NEAR(Played(), 4.0, 0.01) << "the sound skipped to the picture";
    PlayToTheEnd();
    EXPECT_LE(meter->SilenceBetween(5.0, 30.0), 0.1);
    EXPECT_NEAR(meter->SoundBetween(5.0, 30.0), 25.0, 0.1);
    EXPECT_NEAR(playTime, 30.0, 0.1) << "picture and sound ended together";
}

// Sound delayed against its picture (as FFmpeg's -itsoffset makes it) starts at its time, in
// every container that can say so, and is heard whole.
TEST_F(VideoSoundTest, DelayedSoundIsHeardAtItsTimeAndWhole)
{
    const struct
    {
        const char* file;
        const char* container;
        AVCodecID codec;
    } cases[] = {
        {"delayed.mkv", "matroska", AV_CODEC_ID_PCM_S16LE},
        {"delayed.mp4", "mp4", AV_CODEC_ID_AAC},
        {"delayed.ts", "mpegts", AV_CODEC_ID_MP2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        videotest::VideoSpec spec = PcmSound(48000);
        spec.container = c.container;
        spec.soundCodec = c.codec;
        spec.soundDelaySeconds = 5.0;
        MakeVideo(c.file, spec, 10.0);
        playTime = 0.0;
        Play(c.file);
        PlayToTheEnd();
        EXPECT_NEAR(meter->SilenceBetween(0.0, 4.9), 4.9, 0.1) << "silence before its time";
        EXPECT_LE(meter->SilenceBetween(5.2, 15.0), 0.1);
        EXPECT_NEAR(meter->SoundBetween(5.0, 15.0), 10.0, 0.2) << "the whole track";
    }
    EXPECT_TRUE(reports.empty());
}

// A gap in the track's timestamps is silence at its time, and what follows it is heard at its
// own.
TEST_F(VideoSoundTest, AGapIsSilenceAtItsTimeAndTheRestIsHeardAtItsOwn)
{
    const struct
    {
        const char* what;
        double seconds;
        videotest::SoundGap gap;
    } cases[] = {
        {"4 to 9 s cut from 30 s", 30.0, {4.0, 9.0}},
        {"0 to 3 s and 7 to 10 s", 10.0, {3.0, 7.0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        videotest::VideoSpec spec = PcmSound();
        spec.container = "matroska";
        spec.soundGaps = {c.gap};
        MakeVideo("gap.mkv", spec, c.seconds);
        playTime = 0.0;
        Play("gap.mkv");
        PlayToTheEnd();
        const double gap = c.gap.toSeconds - c.gap.fromSeconds;
        EXPECT_LE(meter->SilenceBetween(0.1, c.gap.fromSeconds), 0.1);
        EXPECT_NEAR(meter->SilenceBetween(c.gap.fromSeconds + 0.1, c.gap.toSeconds), gap - 0.1,
                    0.1);
        EXPECT_LE(meter->SilenceBetween(c.gap.toSeconds + 0.1, c.seconds), 0.1);
        EXPECT_NEAR(meter->SoundBetween(c.gap.toSeconds, c.seconds), c.seconds - c.gap.toSeconds,
                    0.1);
    }
}

// Sound stored far from its picture's time in the file, and a stream timed far out, change
// nothing of what is heard.
TEST_F(VideoSoundTest, HowTheFileStoresItsStreamsChangesNothingHeard)
{
    const struct
    {
        const char* what;
        double storedLate;
        bool farOutSubtitle;
    } cases[] = {
        {"sound stored 4 s after its time", 4.0, false},
        {"a subtitle timed at 1000 s first in the file", 0.0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        videotest::VideoSpec spec = PcmSound();
        spec.container = "matroska";
        spec.soundStoredLateSeconds = c.storedLate;
        spec.farOutSubtitle = c.farOutSubtitle;
        MakeVideo("stored.mkv", spec, 30.0);
        playTime = 0.0;
        Play("stored.mkv");
        PlayToTheEnd();
        EXPECT_LE(meter->SilenceBetween(0.0, 30.0), 0.1);
        EXPECT_NEAR(meter->SoundBetween(0.0, 30.0), 30.0, 0.1);
    }
    EXPECT_TRUE(reports.empty());
}

// Once the picture has ended, its sound plays on to its end on the same line: a gap within
// reach is silence at its time, and sound stamped further out than streams keep in sync
// follows on, so it cannot keep a finished video going.
TEST_F(VideoSoundTest, AfterThePictureTheSoundPlaysOnToItsEnd)
{
    const struct
    {
        const char* what;
        double trackSeconds;
        videotest::SoundGap gap;
        double end;
        double heard;
    } cases[] = {
        {"a gap of 3 s", 10.0, {5.0, 8.0}, 10.0, 7.0},
        {"a gap of 995 s", 1001.0, {5.0, 1000.0}, 6.0, 6.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        videotest::VideoSpec spec;
        spec.container = "matroska";
        spec.soundParts = {{8000, 1, c.trackSeconds}};
        spec.soundGaps = {c.gap};
        MakeVideo("far.mkv", spec, 3.0);
        playTime = 0.0;
        Play("far.mkv");
        PlayToTheEnd();
        EXPECT_NEAR(playTime, c.end, 0.1) << "the end of the sound";
        EXPECT_NEAR(meter->SoundBetween(0.0, c.end), c.heard, 0.1);
    }
    EXPECT_TRUE(reports.empty());
}

// Inside a gap the sound stands with the picture through a pause, and a video stopped there and
// played again has the gap at its time once more, and the sound after it at its own.
TEST_F(VideoSoundTest, InsideAGapPauseStopAndPlayKeepTheGapAtItsTime)
{
    videotest::VideoSpec spec = PcmSound();
    spec.container = "matroska";
    spec.soundGaps = {{3.0, 7.0}};
    MakeVideo("gap.mkv", spec, 10.0);
    Play("gap.mkv");
    for (int step = 0; step < 80; ++step)
        Step(0.05f, 50);
    EXPECT_NEAR(meter->SilenceBetween(3.1, 4.0), 0.9, 0.1) << "in the gap";
    const double beforePause = Played();
    for (int step = 0; step < 20; ++step)
        Step(0.0f, 50);
    EXPECT_LE(Played() - beforePause, 0.05) << "the sound stood with the picture";
    player->Stop();
    EXPECT_FALSE(player->IsRunning());

    playTime = 0.0;
    Play("gap.mkv");
    PlayToTheEnd();
    EXPECT_LE(meter->SilenceBetween(0.1, 3.0), 0.1);
    EXPECT_NEAR(meter->SilenceBetween(3.1, 7.0), 3.9, 0.1);
    EXPECT_NEAR(meter->SoundBetween(7.0, 10.0), 3.0, 0.1);
    EXPECT_NEAR(playTime, 10.0, 0.1);
    EXPECT_TRUE(reports.empty());
}
