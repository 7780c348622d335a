// DispatchMouseMove over 10 shown interfaces of 50 elements each (25 windows and 25 buttons,
// with a cursor): the "mouse_move" report to a listener of the "interface" category, the
// cursors following and the hover moving between a window and a button on every move, with
// the listener's queue emptied each time. Baseline in the same run: the hit test of 500 plain
// rectangles. Target: at most 5 us a move.
#include "bench/InterfaceBenchSetup.h"
#include "core/PCommandDispatcher.h"
#include "core/PCommandReceiver.h"
#include "interface/PInterfaceInput.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kInterfaces = 10;
constexpr int kWindows = 25;
constexpr int kButtons = 25;

// Element i of a grid of 10 columns, 80 by 40 pixels apart.
float Column(int i)
{
    return float(i % 10) * 80.0f;
}
float Row(int i)
{
    return float(i / 10) * 40.0f;
}

struct Screens : InterfaceBenchSetup
{
    Screens() : InterfaceBenchSetup("mouse")
    {
        SetCommandDispatcher(&dispatcher);
        listener.Start();
        dispatcher.AddToCategory("interface", &listener);

        CPInterfaceWriter writer = Writer();
        writer.AddWindow({"cursor", 0, 0, 16, 16, 0, 0, 16, 16, {}, {}});
        for (int i = 0; i < kWindows; ++i)
            writer.AddWindow({"w" + std::to_string(i), Column(i), Row(i), 64, 32, 0, 0, 64, 32,
                              {}, {}});
        for (int i = 0; i < kButtons; ++i)
            writer.AddButton({"b" + std::to_string(i), Column(i), Row(i) + 200, 64, 32, 0, 32, 64,
                              32, {}, {}},
                             {"o", 0, 0, 64, 32, 0, 64, 64, 32, {}, {}},
                             {"p", 0, 0, 64, 32, 0, 96, 64, 32, {}, {}});
        for (auto& screen : screens)
        {
            screen = std::make_unique<CPInterface>();
            Load(writer, "bench", *screen);
            screen->ActivateSilently(450);
        }
    }

    ~Screens()
    {
        for (auto& screen : screens)
            screen->Deactivate();
        screens = {};
        SetCommandDispatcher(nullptr);
    }

    CPCommandDispatcher dispatcher;
    CPCommandReceiver listener;
    std::array<std::unique_ptr<CPInterface>, kInterfaces> screens;
};

// The last window (2, 2 of its grid) and the last button, one after the other.
constexpr float kPoints[2][2] = {{4 * 80 + 10, 2 * 40 + 10}, {4 * 80 + 10, 2 * 40 + 210}};

void BM_DispatchMouseMove(benchmark::State& state)
{
    Screens scene;
    int64_t reports = 0;
    size_t turn = 0;
    for (auto _ : state)
    {
        const float* point = kPoints[turn++ & 1];
        DispatchMouseMove(point[0], point[1]);
        while (scene.listener.SetNextCommand())
            ++reports;
    }
    // Each move: the report, then one interface after another leaving and entering.
    if (reports < int64_t(state.iterations()) * (1 + kInterfaces))
        state.SkipWithError("the hover did not move on every move");
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_DispatchMouseMove)->Unit(benchmark::kMicrosecond);

// What every move must at least do: test the point against 500 rectangles.
void BM_HitTestBaseline(benchmark::State& state)
{
    struct Rect
    {
        float x, y, w, h;
    };
    std::vector<Rect> rects;
    for (int s = 0; s < kInterfaces; ++s)
        for (int i = 0; i < kWindows + kButtons; ++i)
            rects.push_back({Column(i % kWindows), Row(i % kWindows) + (i < kWindows ? 0 : 200),
                             64, 32});
    size_t turn = 0;
    for (auto _ : state)
    {
        const float* point = kPoints[turn++ & 1];
        int hits = 0;
        for (const Rect& r : rects)
            hits += r.x <= point[0] && point[0] <= r.x + r.w && r.y <= point[1] &&
                    point[1] <= r.y + r.h;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_HitTestBaseline)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
