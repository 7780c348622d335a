// The level's spatial tree against a flat loop over every object, in the same run: a
// 2,000-object level seen by a view that takes in a quarter of it. Target: the tree's view
// cull takes at most 0.5 of the flat loop's time. The cull is finding what is in view; the
// Render pair adds the hand-over of what was found to the render list, which costs both the
// same for the same objects, and is measured for the whole frame's figure.
#include "bench/QuarterViewLevel.h"
#include "game/PLevelBranch.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kMaterials = 8;

struct BranchLevel : QuarterViewLevel
{
    BranchLevel() : QuarterViewLevel(kMaterials)
    {
        root.SetObjects(refs);
        root.Subdivide(0);
    }
    CPLevelBranch root;
};

void BM_LevelBranchCull(benchmark::State& state)
{
    BranchLevel level;
    std::vector<const CPGameObject*> visible;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(level.root.Cull(level.camera, visible));
        benchmark::DoNotOptimize(visible.data());
    }
    state.counters["visible"] = double(visible.size());
}
BENCHMARK(BM_LevelBranchCull)->Unit(benchmark::kMicrosecond);

void BM_FlatCullBaseline(benchmark::State& state)
{
    BranchLevel level;
    std::vector<const CPGameObject*> visible;
    for (auto _ : state)
    {
        visible.clear();
        level.FlatLoop([&](const CPGameObject& object) { visible.push_back(&object); });
        benchmark::DoNotOptimize(visible.data());
    }
    state.counters["visible"] = double(visible.size());
}
BENCHMARK(BM_FlatCullBaseline)->Unit(benchmark::kMicrosecond);

void BM_LevelBranchRender(benchmark::State& state)
{
    BranchLevel level;
    for (auto _ : state)
    {
        level.render.submittedObjects = 0;
        level.root.Render(level.camera);
        benchmark::DoNotOptimize(level.render.submittedObjects);
        level.list.ClearFrame();
    }
    state.counters["submitted"] = double(level.render.submittedObjects);
}
BENCHMARK(BM_LevelBranchRender)->Unit(benchmark::kMicrosecond);

void BM_FlatRenderBaseline(benchmark::State& state)
{
    BranchLevel level;
    int submitted = 0;
    for (auto _ : state)
    {
        submitted =
            level.FlatLoop([&](const CPGameObject& object) { level.list.AddSubtree(object); });
        benchmark::DoNotOptimize(submitted);
        level.list.ClearFrame();
    }
    state.counters["submitted"] = double(submitted);
}
BENCHMARK(BM_FlatRenderBaseline)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
