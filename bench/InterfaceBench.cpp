// One frame of an interface of 200 windows and buttons and 20 texts of 12 characters: the
// texts are built again, the quads rebuilt and the interface handed to the render list and
// batched into its ring. Baseline in the same run: a memcpy of the same vertex bytes.
// Target: at most 25 us for the frame.
#include "Render/PEffectManager.h"
#include "Render/PIVBlock.h"
#include "Render/PIVertexBuffer.h"
#include "Render/PMaterialManager.h"
#include "Render/PRender.h"
#include "Render/PRenderList.h"
#include "Render/PRenderObject.h"
#include "Render/PTextureManager.h"
#include "core/PSettings.h"
#include "game/PGameData.h"
#include "interface/PFont.h"
#include "interface/PFontManager.h"
#include "interface/PInterface.h"
#include "platform/gfx/Device.h"
#include "writers/PInterfaceWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kWindows = 100;
constexpr int kButtons = 100;
constexpr int kTexts = 20;
const std::string kText = "Player 12345";

// A game folder of its own with the interface file, current while the scene lives.
struct Scene
{
    Scene()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brelockui.XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        previous = std::filesystem::current_path();
        std::filesystem::create_directories(root / "Data" / "Interface");
        std::filesystem::current_path(root);
        cfg::screenWidth = 1024;
        cfg::screenHeight = 768;
        render.SetDevice(&device);
        render.SetRenderList(&list);
        SetGameData(&gameData);
        auto font = std::make_unique<CPFont>();
        font->material = materials.GetMaterial(CPFontManager::kFontMaterialType, "f.fx", {"f.tga"});
        font->lineHeight = 16.0f;
        font->widths.fill(10.0f);
        fonts.AddFont("small", std::move(font));

        CPInterfaceWriter writer("main", "ui.tga", 256, 256);
        for (int i = 0; i < kWindows; ++i)
            writer.AddWindow({"w" + std::to_string(i), float(i % 10) * 100, float(i / 10) * 70, 64,
                              32, 0, 0, 64, 32, "true", "center"});
        for (int i = 0; i < kButtons; ++i)
            writer.AddButton({"b" + std::to_string(i),
                              float(i % 10) * 100,
                              float(i / 10) * 70 + 35,
                              64,
                              32,
                              0,
                              32,
                              64,
                              32,
                              {},
                              {}},
                             {"o", 0, 0, 64, 32, 0, 64, 64, 32, {}, {}},
                             {"p", 0, 0, 64, 32, 0, 96, 64, 32, {}, {}});
        for (int i = 0; i < kTexts; ++i)
            writer.AddStaticText("t" + std::to_string(i), "small", 10, float(i) * 20, "k");
        writer.Save("Data\\Interface\\bench1024.int");
        screen.Load("bench", 0);
    }

    ~Scene()
    {
        render.SetRenderList(nullptr);
        SetGameData(nullptr);
        std::filesystem::current_path(previous);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    void Frame()
    {
        for (int i = 0; i < kTexts; ++i)
            if (CPTextEntry* entry = screen.FindText("t" + std::to_string(i)))
                fonts.BuildText(entry->object, entry->x, entry->y, entry->font, kText);
        screen.RebuildBuffers();
        screen.Render();
    }

    std::filesystem::path root;
    std::filesystem::path previous;
    plat::Device device;
    CPRender render;
    CPEffectManager effects;
    CPTextureManager textures;
    CPMaterialManager materials;
    CPFontManager fonts;
    CPGameData gameData;
    CPIVertexBuffer ring{&device, 2, kMaxIndexedVertices, 3 * kMaxIndexedVertices};
    CPRenderList list{&ring};
    CPInterface screen;
};

constexpr int64_t kVertices = int64_t(kWindows + kButtons + kTexts * 12) * 4;

void BM_InterfaceFrame(benchmark::State& state)
{
    Scene scene;
    int64_t filled = 0;
    for (auto _ : state)
    {
        scene.Frame();
        for (const CPRenderList::FrameBatch& entry : scene.list.GetFrameBatches())
            entry.batch.As<CPIVBlock>()->FillRing([&](int32_t, int32_t vertices, int32_t)
                                                  { filled += vertices; });
        scene.list.ClearFrame();
    }
    if (filled != int64_t(state.iterations()) * kVertices)
        state.SkipWithError("not every quad reached the ring");
    state.SetBytesProcessed(int64_t(state.iterations()) * kVertices * int64_t(sizeof(CPVertex)));
}
BENCHMARK(BM_InterfaceFrame)->Unit(benchmark::kMicrosecond);

void BM_MemcpyBaseline(benchmark::State& state)
{
    std::vector<CPVertex> source(static_cast<size_t>(kVertices));
    std::vector<CPVertex> destination(static_cast<size_t>(kVertices));
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), source.size() * sizeof(CPVertex));
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kVertices * int64_t(sizeof(CPVertex)));
}
BENCHMARK(BM_MemcpyBaseline)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
