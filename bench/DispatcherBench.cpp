// One command with three parameters sent to a category of 100 running receivers.
#include "core/PCommandDispatcher.h"
#include "core/PCommandReceiver.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int kReceivers = 100;

void BM_SendByCategory(benchmark::State& state)
{
    // The receivers outlive the dispatcher, which releases them when it goes.
    std::vector<std::unique_ptr<CPCommandReceiver>> receivers;
    CPCommandDispatcher dispatcher;
    for (int i = 0; i < kReceivers; ++i)
    {
        receivers.push_back(std::make_unique<CPCommandReceiver>());
        receivers.back()->Start();
        dispatcher.AddToCategory("interface", receivers.back().get());
    }
    int sent = 0;
    for (auto _ : state)
    {
        dispatcher.SendByCategory("interface", "mouse_move", "0.25,0.75,button_start");
        // Keep the queues short the way scripts do, without timing the drain.
        if (++sent == 64)
        {
            state.PauseTiming();
            for (auto& receiver : receivers)
                receiver->ClearQueue();
            sent = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * kReceivers);
}

// Sending and the scripts taking every command back out.
void BM_SendAndTake(benchmark::State& state)
{
    // The receivers outlive the dispatcher, which releases them when it goes.
    std::vector<std::unique_ptr<CPCommandReceiver>> receivers;
    CPCommandDispatcher dispatcher;
    for (int i = 0; i < kReceivers; ++i)
    {
        receivers.push_back(std::make_unique<CPCommandReceiver>());
        receivers.back()->Start();
        dispatcher.AddToCategory("interface", receivers.back().get());
    }
    for (auto _ : state)
    {
        dispatcher.SendByCategory("interface", "mouse_move", "0.25,0.75,button_start");
        for (auto& receiver : receivers)
            benchmark::DoNotOptimize(receiver->SetNextCommand());
    }
    state.SetItemsProcessed(state.iterations() * kReceivers);
}
} // namespace

BENCHMARK(BM_SendByCategory);
BENCHMARK(BM_SendAndTake);
BENCHMARK_MAIN();
