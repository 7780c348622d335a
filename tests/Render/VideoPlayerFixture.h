#pragma once

#include "RenderFixture.h"
#include "VideoPlayRecorder.h"

#include "Render/PAVIPlayer.h"
#include "core/PErrorLog.h"
#include "core/PTime.h"
#include "platform/audio/SoundDevice.h"
#include "platform/clock/Clock.h"
#include "platform/video/VideoReaderBounds.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Sets the video reader's bounds for the files opened while it lives, and puts back those in
// force before.
class ScopedReaderBounds
{
  public:
    explicit ScopedReaderBounds(const plat::VideoReaderBounds& bounds)
        : before(plat::GetVideoReaderBounds())
    {
        plat::SetVideoReaderBounds(bounds);
    }
    ~ScopedReaderBounds() { plat::SetVideoReaderBounds(before); }
    ScopedReaderBounds(const ScopedReaderBounds&) = delete;
    ScopedReaderBounds& operator=(const ScopedReaderBounds&) = delete;

  private:
    plat::VideoReaderBounds before;
};

// Bounds small enough that files of a few hundred kilobytes meet them as large files meet the
// defaults: the queues hold 256 KB, 64 KB is read on past a stream's end, a reader's call reads
// 1 MB at most.
inline plat::VideoReaderBounds SmallReaderBounds()
{
    plat::VideoReaderBounds bounds;
    bounds.queueBytes = size_t{256} << 10;
    bounds.pastEndBytes = size_t{64} << 10;
    bounds.callBytes = size_t{1} << 20;
    bounds.blockBytes = size_t{4} << 10;
    return bounds;
}

// A render test with the first video player on a stand-in sound device; the error log's
// reports are kept for the test to read.
class VideoPlayerFixture : public RenderTest
{
  protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        GetErrorLog()->SetSink([this](int32_t, const std::string& text)
                               { reports.push_back(text); });
        player = std::make_unique<CPAVIPlayer>(&soundDevice, kFirstVideoPlayer);
    }

    void TearDown() override
    {
        player.reset();
        GetErrorLog()->SetSink({});
        FrameStep = 0.0f;
        RenderTest::TearDown();
    }

    plat::SoundDevice soundDevice;
    std::unique_ptr<CPAVIPlayer> player;
    std::vector<std::string> reports;
};

// The first player on a wall clock of its own, recorded step by step.
class VideoStampPlayer : public VideoPlayerFixture
{
  protected:
    void SetUp() override
    {
        VideoPlayerFixture::SetUp();
        plat::SetMillisecondSource([this] { return wallClock; });
        std::filesystem::create_directories(root / "Data" / "Video");
    }

    void TearDown() override
    {
        recorder.reset();
        plat::SetMillisecondSource({});
        VideoPlayerFixture::TearDown();
    }

    std::string PathOf(const std::string& name) const
    {
        return (root / "Data" / "Video" / name).string();
    }

    // Plays the video from the start, with a new recorder on it (reading the pictures' numbers,
    // with `readNumbers`).
    void Play(const std::string& name, bool noSound, bool readNumbers = false)
    {
        playTime = 0.0;
        stopTime = -1.0;
        ASSERT_EQ(player->Play(name, noSound), plat::kOk);
        recorder = std::make_unique<PlayRecorder>(*player, readNumbers);
        ASSERT_TRUE(player->Start());
    }

    // Steps of `step` for `seconds` of play time at most, or until the player stops.
    void PlayFor(float step, double seconds)
    {
        FrameStep = step;
        for (int at = 0; at < int(seconds / step) && player->IsRunning(); ++at)
        {
            wallClock += static_cast<uint32_t>(std::lround(step * 1000));
            player->Update();
            playTime += step;
            recorder->Take(playTime);
            if (!player->IsRunning())
                stopTime = playTime;
        }
    }

    std::unique_ptr<PlayRecorder> recorder;
    uint32_t wallClock = 1000;
    double playTime = 0.0;
    double stopTime = -1.0;
};

// A table row's file name as its test's name: "h264_aac.mp4" names "h264_aac_mp4".
template <typename Row> std::string FileRowName(const ::testing::TestParamInfo<Row>& info)
{
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}
