#pragma once

#include "RenderFixture.h"

#include "Render/PAVIPlayer.h"
#include "core/PErrorLog.h"
#include "core/PTime.h"
#include "platform/audio/SoundDevice.h"

#include <memory>
#include <string>
#include <vector>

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
