// CPLevel::Load of a generated level (2,000 scenery objects over one shared mesh, 8 cars,
// paths of 500 lines), its files in the page cache, against the baseline of loading the same
// descriptions through the resource loader alone. Target: one load in at most 200 ms.
// The process readies its heap as the host does. BM_LevelLoad reports first_load_ms, the
// first load in the process (which also pays for the heap's first touch of its pages),
// warm_load_ms, the median of the repeated loads after it, and first_vs_warm, their ratio
// (target: at most 2).

#include "app/PHostEngine.h"
#include "core/PGameObject.h"
#include "game/PLevel.h"
#include "platform/memory/Heap.h"
#include "writers/PDemoLevelWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

namespace
{
struct BenchFolder
{
    BenchFolder()
        : root(std::filesystem::temp_directory_path() /
               ("brelock_level_bench_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(root);
        std::filesystem::current_path(root);
        CPDemoLevel level;
        level.computerCars = 7;
        level.sceneryObjects = 2000;
        level.radius = demolevel::RadiusForLines(500);
        level.roadWidth = 20.0f;
        demolevel::Write(root, level);
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path root;
};

BenchFolder& Folder()
{
    static BenchFolder folder;
    return folder;
}

void BM_ResourceLoaderBaseline(benchmark::State& state)
{
    Folder();
    CPHostEngine engine;
    for (auto _ : state)
    {
        for (int i = 0; i < 2008; ++i)
        {
            CPGameObject* tree =
                engine.loader.LoadDescription(i < 2000 ? "tree.rdf" : "jeep.rdf", 0x14)
                    .As<CPGameObject>();
            DeleteObjectTree(tree);
        }
    }
}

// One load of level1 into a new level, deleted again after the clock stops; milliseconds.
double TimedLevelLoad(benchmark::State* state)
{
    const auto start = std::chrono::steady_clock::now();
    auto* level = new CPLevel;
    const bool loaded = level->Load("level1", false, false);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!loaded && state)
        state->SkipWithError("the level did not load");
    benchmark::DoNotOptimize(level->placedObjects.size());
    // As a script's next level does: the physics world lets go of this level's bodies
    // before the objects go.
    DeleteCurrentLevel();
    return ms;
}

void BM_LevelLoad(benchmark::State& state)
{
    Folder();
    CPHostEngine engine;
    engine.gameData.currentCarModel = "jeep";
    // Timed before the first iteration: when it is the only one, it is all the run reports.
    static const double firstLoadMs = TimedLevelLoad(nullptr);
    std::vector<double> warmMs;
    for (auto _ : state)
    {
        const double ms = TimedLevelLoad(&state);
        state.SetIterationTime(ms / 1000.0);
        warmMs.push_back(ms);
    }
    std::sort(warmMs.begin(), warmMs.end());
    const double warm = warmMs.empty() ? 0.0 : warmMs[warmMs.size() / 2];
    state.counters["first_load_ms"] = firstLoadMs;
    state.counters["warm_load_ms"] = warm;
    state.counters["first_vs_warm"] = warm > 0.0 ? firstLoadMs / warm : 0.0;
}
} // namespace

BENCHMARK(BM_ResourceLoaderBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    plat::ReserveHeap(size_t(64) << 20);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
