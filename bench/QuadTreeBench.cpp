// Collecting the visible objects of a 2,000-object level with a view that sees a quarter of
// it: the quadtree walk against a flat loop testing every object's box against the frustum,
// both handing what they find to the render list, in the same run. Target: the walk takes
// at most 0.45 of the flat loop's time.
#include "Render/PQuadNode.h"
#include "bench/QuarterViewLevel.h"

#include <benchmark/benchmark.h>

namespace
{
struct QuadLevel : QuarterViewLevel
{
    QuadLevel() : QuarterViewLevel(1)
    {
        cfg::quadlevels = 4;
        root.SetBounds({}, {kHalfSize, kHalfSize, 100.0f});
        root.Build(refs, 0);
    }
    CPQuadNode root;
};

void BM_QuadTreeCollect(benchmark::State& state)
{
    QuadLevel level;
    for (auto _ : state)
    {
        level.render.submittedObjects = 0;
        level.root.Collect(level.camera);
        benchmark::DoNotOptimize(level.render.submittedObjects);
        level.list.ClearFrame();
    }
    state.counters["collected"] = double(level.render.submittedObjects);
}
BENCHMARK(BM_QuadTreeCollect)->Unit(benchmark::kMicrosecond);

void BM_FlatLoopBaseline(benchmark::State& state)
{
    QuadLevel level;
    int collected = 0;
    for (auto _ : state)
    {
        // Handed over as the walk hands over a leaf's objects.
        collected =
            level.FlatLoop([&](const CPGameObject& object) { level.list.AddSubtree(object); });
        benchmark::DoNotOptimize(collected);
        level.list.ClearFrame();
    }
    state.counters["collected"] = double(collected);
}
BENCHMARK(BM_FlatLoopBaseline)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
