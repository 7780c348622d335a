// Interface input over many interfaces, as a script that calls CreateInterface in a loop
// leaves them: StepMenuLeft (the script's IMenuLeft) over 1,000 and 32,000 shown interfaces
// of two buttons each, the hover moving to the other button of every interface on each step.
// Baseline in the same iteration: stepping the same interfaces one after the other straight
// from a list, the work each must do anyway. The counter "ratio" is the dispatch's time over
// the baseline's. Target: a ratio of at most 2 at both sizes (the dispatch grows with the
// number of interfaces, not with its square).
#include "bench/InterfaceBenchSetup.h"
#include "interface/PInterfaceInput.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{
struct ManyScreens : InterfaceBenchSetup
{
    explicit ManyScreens(int count) : InterfaceBenchSetup("many")
    {
        CPInterfaceWriter writer = Writer();
        for (int i = 0; i < 2; ++i)
            writer.AddButton({"b" + std::to_string(i), float(i) * 80.0f, 0, 64, 32, 0, 32, 64, 32,
                              {}, {}},
                             {"o", 0, 0, 64, 32, 0, 64, 64, 32, {}, {}},
                             {"p", 0, 0, 64, 32, 0, 96, 64, 32, {}, {}});
        writer.Save(CPInterface::FilePath("many"));
        for (int i = 0; i < count; ++i)
        {
            screens.push_back(std::make_unique<CPInterface>());
            screens.back()->Load("many", 0);
            screens.back()->ActivateSilently(450);
        }
    }

    ~ManyScreens()
    {
        for (auto& screen : screens)
            screen->Deactivate();
    }

    std::vector<std::unique_ptr<CPInterface>> screens;
};

double SecondsFor(void (*step)(ManyScreens&), ManyScreens& scene)
{
    const auto start = std::chrono::steady_clock::now();
    step(scene);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void StepEachDirectly(ManyScreens& scene)
{
    for (auto& screen : scene.screens)
        screen->StepHoverLeft();
}

void StepThroughTheDispatch(ManyScreens&)
{
    StepMenuLeft();
}

void BM_StepMenuLeftOverManyInterfaces(benchmark::State& state)
{
    ManyScreens scene(static_cast<int>(state.range(0)));
    double baseline = 0.0;
    double measured = 0.0;
    for (auto _ : state)
    {
        baseline += SecondsFor(StepEachDirectly, scene);
        const double seconds = SecondsFor(StepThroughTheDispatch, scene);
        state.SetIterationTime(seconds);
        measured += seconds;
    }
    if (!scene.screens.back()->GetHovered())
        state.SkipWithError("the hover did not move");
    state.counters["ratio"] = measured / baseline;
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_StepMenuLeftOverManyInterfaces)
    ->Arg(1000)
    ->Arg(32000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
