// brelock-host's input list of 100,000 key events over 50,000 frames, the lines in reverse
// frame order, fed frame by frame as a run does. Baseline in the same run: one pass over the
// same events handing each to the input manager. vs_one_pass is the baseline's time as a share
// of the frame-by-frame feed's: near 1 when each frame costs only its own events, near 0 when
// every frame looks through the whole list.
#include "app/PHostInput.h"
#include "interface/PInputManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>

namespace
{
constexpr int32_t kFrames = 50000;

std::string ReversedKeyList()
{
    std::string text;
    for (int32_t frame = kFrames - 1; frame >= 0; --frame)
    {
        const std::string number = std::to_string(frame);
        text += number + " key Space\n" + number + " keyup Space\n";
    }
    return text;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void FeedFrameByFrame(benchmark::State& state)
{
    CPHostInput list;
    std::string error;
    if (!list.Parse(ReversedKeyList(), error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    CPInputManager input;
    double feedSeconds = std::numeric_limits<double>::max();
    double passSeconds = std::numeric_limits<double>::max();
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        for (int32_t frame = 0; frame < kFrames; ++frame)
            list.Apply(frame, input);
        feedSeconds = std::min(feedSeconds, SecondsSince(start));

        start = std::chrono::steady_clock::now();
        for (const CPHostInputEvent& event : list.GetEvents())
            input.SetKeyDown(event.key, event.kind == CPHostInputEvent::kKeyDown);
        passSeconds = std::min(passSeconds, SecondsSince(start));
        benchmark::DoNotOptimize(input.IsKeyDown(0x39));
    }
    state.counters["vs_one_pass"] = passSeconds / feedSeconds;
    state.SetItemsProcessed(state.iterations() * int64_t(list.GetEvents().size()));
}
BENCHMARK(FeedFrameByFrame)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
