// Video playback cost: one player step that decodes a 640 x 480 frame and writes it into the
// player's 1024 x 512 texture, against copying an already decoded frame of the same size into
// the same texture (the least any player must do a frame). Target: at most 2 ms a frame on one
// core. The video is written by the benchmark itself.
#include "Render/PAVIPlayer.h"
#include "Render/PRender.h"
#include "Render/PTexture.h"
#include "Render/PTextureManager.h"
#include "core/PSettings.h"
#include "core/PTime.h"
#include "platform/gfx/Device.h"
#include "tests/platform/video/TestVideoFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace
{
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFramesPerSecond = 25;
constexpr int kFrames = 50;

// A game folder holding "Data/Video/bench.avi", made current while the benchmark runs.
class BenchFolder
{
  public:
    BenchFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brelockvideo.XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return;
        root = pattern;
        previous = std::filesystem::current_path();
        std::filesystem::create_directories(root / "Data" / "Video");
        videotest::VideoSpec spec;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.framesPerSecond = kFramesPerSecond;
        spec.frameCount = kFrames;
        ready = videotest::WriteVideo((root / "Data" / "Video" / "bench.avi").string(), spec);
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

void BM_PlayerStepDecodesIntoTexture(benchmark::State& state)
{
    BenchFolder folder;
    if (!folder.ready)
    {
        state.SkipWithError("could not write the video");
        return;
    }
    cfg::screenBPP = 32;
    plat::Device device;
    CPRender render;
    render.SetDevice(&device);
    CPTextureManager textures;
    {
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
    delete textures.FindTexture("video");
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
} // namespace

BENCHMARK(BM_PlayerStepDecodesIntoTexture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyDecodedFrameIntoTexture)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
