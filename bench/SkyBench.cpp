// The sky's per-frame work on the stand-in device.
// - Layers and clouds: two layers turned, faced, uploaded and drawn, and eight cloud groups of
//   40 puffs placed and faded, as a frame of weather change does. Target: at most 50 us a frame.
// - Sky frame: the whole update of the demo skyscape (day cycle step, colours, sun light, dome
//   and layer uploads and draws, depth clear). Target: at most 60 us a frame.
// The baseline copies the bytes those frames upload, the floor of any sky frame; the ratio
// between a frame and it is the figure to watch.
#include "DynamicSky/PCloudGroup.h"
#include "DynamicSky/PSky.h"
#include "DynamicSky/PSkyLayer.h"
#include "DynamicSky/PVertexDrawer.h"
#include "Render/PRender.h"
#include "platform/gfx/Device.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kGroups = 8;
constexpr int kCloudsPerGroup = 4;
constexpr int kPuffsPerCloud = 10;

// The device, the render manager and the drawer as a driver sets them up.
struct Stage
{
    Stage()
    {
        render.SetDevice(&device);
        GetVertexDrawer().SetDevice(&device);
        device.BeginScene();
    }
    ~Stage() { GetVertexDrawer().SetDevice(nullptr); }

    plat::Device device;
    CPRender render;
};

std::unique_ptr<CPCloudGroup> MakeGroup(int seed)
{
    auto group = std::make_unique<CPCloudGroup>();
    group->position = {static_cast<float>(seed) * 50.0f, 0.0f, 200.0f};
    for (int c = 0; c < kCloudsPerGroup; ++c)
    {
        CPCloudGroup::Entry entry{std::make_unique<CPCloud>(), 1.0f};
        entry.cloud->offset = {static_cast<float>(c) * 20.0f, 0.0f, 0.0f};
        entry.cloud->puffs.resize(kPuffsPerCloud);
        for (CPPuff& puff : entry.cloud->puffs)
            puff.cloud = entry.cloud.get();
        group->cloudList.push_back(entry.cloud.get());
        group->clouds.push_back(std::move(entry));
    }
    return group;
}

void BM_LayersAndClouds(benchmark::State& state)
{
    Stage stage;
    std::vector<std::unique_ptr<CPSkyLayer>> layers;
    for (int j = 0; j < 2; ++j)
    {
        auto layer = std::make_unique<CPSkyLayer>();
        layer->Build(40.0f);
        layer->axis = {0.0f, 0.98f, 0.2f};
        layer->distance = 800.0f;
        layer->scale = 1.0f;
        layers.push_back(std::move(layer));
    }
    std::vector<std::unique_ptr<CPCloudGroup>> groups;
    for (int g = 0; g < kGroups; ++g)
        groups.push_back(MakeGroup(g));

    float angle = 0.0f;
    bool show = true;
    for (auto _ : state)
    {
        stage.device.ClearLog();
        angle += 0.001f;
        for (const auto& layer : layers)
        {
            layer->orbitAngle = angle;
            layer->SetAlpha(200);
            layer->Update(0.016f);
        }
        show = !show;
        for (const auto& group : groups)
        {
            group->PlaceClouds();
            group->SetVisible(show, false);
        }
        benchmark::DoNotOptimize(layers[0]->position);
    }
}
BENCHMARK(BM_LayersAndClouds);

void BM_SkyFrame(benchmark::State& state)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("brelock_skybench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::copy(std::filesystem::path(BRELOCK_SOURCE_DIR) / "demodata", folder,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    std::filesystem::current_path(folder);
    {
        Stage stage;
        CPSky sky;
        sky.Load("skyscape1.txt");
        for (auto _ : state)
        {
            stage.device.ClearLog();
            sky.Update(1.0f / 60.0f);
        }
        state.counters["dome vertices"] = static_cast<double>(sky.GetSourceVertices().size());
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SkyFrame);

// The floor: the dome's and two layers' vertices copied once, as the uploads copy them.
void BM_BaselineCopy(benchmark::State& state)
{
    const std::vector<CPVertex> dome(1105 + 8);
    std::vector<CPVertex> buffer(dome.size());
    for (auto _ : state)
    {
        std::memcpy(buffer.data(), dome.data(), dome.size() * sizeof(CPVertex));
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BaselineCopy);

} // namespace

BENCHMARK_MAIN();
