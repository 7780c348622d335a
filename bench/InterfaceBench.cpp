// One frame of an interface of 200 windows and buttons and 20 texts of 12 characters: the
// texts are built again, the quads rebuilt and the interface handed to the render list and
// batched into its ring. Baseline in the same run: a memcpy of the same vertex bytes.
// Target: at most 25 us for the frame.
#include "Render/PIVBlock.h"
#include "Render/PIVertexBuffer.h"
#include "Render/PRenderList.h"
#include "Render/PRenderObject.h"
#include "bench/InterfaceBenchSetup.h"
#include "game/PGameData.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kWindows = 100;
constexpr int kButtons = 100;
constexpr int kTexts = 20;
// Two texts of the same length taken in turn, so every frame builds its glyphs again (a text
// object keeps its quads while the text stays the same).
const std::string kFrameTexts[2] = {"Player 12345", "Player 54321"};

struct Scene : InterfaceBenchSetup
{
    Scene() : InterfaceBenchSetup("ui")
    {
        render.SetRenderList(&list);
        SetGameData(&gameData);
        AddSmallFont(fonts);

        CPInterfaceWriter writer = Writer();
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
        Load(writer, "bench", screen);
    }

    ~Scene()
    {
        render.SetRenderList(nullptr);
        SetGameData(nullptr);
    }

    void Frame()
    {
        const std::string& text = kFrameTexts[frames++ & 1];
        for (int i = 0; i < kTexts; ++i)
            if (CPTextEntry* entry = screen.FindText("t" + std::to_string(i)))
                fonts.BuildText(entry->object, entry->x, entry->y, entry->font, text);
        screen.RebuildBuffers();
        screen.Render();
    }

    CPFontManager fonts;
    CPGameData gameData;
    CPIVertexBuffer ring{&device, 2, kMaxIndexedVertices, 3 * kMaxIndexedVertices};
    CPRenderList list{&ring};
    CPInterface screen;
    int64_t frames = 0;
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
