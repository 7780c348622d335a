// Task manager cost with 10,000 processes: adding them in random priority order, and one
// frame of updates against a plain loop over the same processes (the processes' own work).
#include "core/PProcess.h"
#include "core/PTaskManager.h"
#include "platform/random/Random.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int kProcesses = 10000;

// Update does almost nothing, so what BM_FrameOfUpdates takes beyond BM_PlainUpdateLoop is the
// manager's share.
struct Ticker : IPProcess
{
    int32_t Update() override { return ++ticks; }
    int32_t GetStatus() const override { return 0; }
    int32_t GetByteSize() const override { return 16; }
    std::string GetTypeName() const override { return "Ticker"; }
    int32_t ticks = 0;
};

std::vector<std::unique_ptr<Ticker>> MakeTickers()
{
    // Reseeding on each call gives all three benchmarks the same sequence of priorities.
    plat::SeedRandom(1);
    std::vector<std::unique_ptr<Ticker>> tickers;
    for (int i = 0; i < kProcesses; ++i)
    {
        tickers.push_back(std::make_unique<Ticker>());
        // The remainder leaves far fewer distinct values than the 10,000 processes, so many
        // priorities repeat.
        tickers.back()->SetPriority(plat::Random() % 1000);
    }
    return tickers;
}

void BM_AddTasks(benchmark::State& state)
{
    auto tickers = MakeTickers();
    for (auto _ : state)
    {
        // Building the manager and stopping the tickers stay off the clock; the same tickers are
        // added again in each iteration.
        state.PauseTiming();
        auto tasks = std::make_unique<CPTaskManager>();
        for (auto& ticker : tickers)
            ticker->Stop();
        state.ResumeTiming();
        for (auto& ticker : tickers)
            tasks->AddTask(ticker.get());
        // The manager is destroyed untimed, before the next iteration stops the tickers and builds
        // another.
        state.PauseTiming();
        tasks.reset();
        state.ResumeTiming();
    }
    // Counts processes, not passes: 3 iterations report 30,000 items.
    state.SetItemsProcessed(state.iterations() * kProcesses);
}

void BM_FrameOfUpdates(benchmark::State& state)
{
    auto tickers = MakeTickers();
    // Declared after the tickers, whose raw pointers it is given, so it is destroyed before them.
    CPTaskManager tasks;
    for (auto& ticker : tickers)
        tasks.AddTask(ticker.get());
    for (auto _ : state)
        tasks.RunFrame();
    state.SetItemsProcessed(state.iterations() * kProcesses);
}

// The processes' own work: the same virtual updates in a plain vector.
void BM_PlainUpdateLoop(benchmark::State& state)
{
    auto tickers = MakeTickers();
    // Base pointers in creation order, not sorted by priority.
    std::vector<IPProcess*> order;
    for (auto& ticker : tickers)
        order.push_back(ticker.get());
    for (auto _ : state)
        for (IPProcess* process : order)
            benchmark::DoNotOptimize(process->Update());
    state.SetItemsProcessed(state.iterations() * kProcesses);
}
} // namespace

BENCHMARK(BM_AddTasks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameOfUpdates)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainUpdateLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
