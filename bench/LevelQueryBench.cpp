// A weapon's segment query as a level answers it: through the spatial tree of a 2,000-object
// level, the player car and the objects placed near it (TraceRay), then the 8 computer cars
// (TraceCars). Segments of 100 units from around the player car in every direction. Against a
// flat pick of every object and car in the same run. Target: at most 2 us a query.
#include "core/PGameObject.h"
#include "core/PRayQuery.h"
#include "core/PSettings.h"
#include "game/PLevel.h"
#include "game/PLevelBranch.h"
#include "platform/random/Random.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace
{
// Builds one seeded scene and sends the same 1,000 segments through it in two ways: through the
// level's own two trace calls, and by picking every object in turn. Each benchmark makes its own
// scene before its timed loop, so setup is not measured.
constexpr int kObjects = 2000;
constexpr int kCars = 8;
constexpr int kSegments = 1000;
constexpr float kHalfSize = 500.0f;

struct Scene
{
    Scene()
    {
        cfg::ResetToDefaults();
        // The fixed seed gives both benchmarks the same positions and segments. Adding or
        // reordering a draw below changes everything drawn after it.
        plat::SeedRandom(5);
        // Maps a remainder of 0 to 9999 onto -half up to just under half: with a half of 500, 0
        // gives -500, 5000 gives 0 and 9999 gives 499.9.
        auto coordinate = [](float half)
        { return float(plat::Random() % 10000) / 10000.0f * 2.0f * half - half; };
        for (int i = 0; i < kObjects; ++i)
            refs.emplace_back(Solid({coordinate(kHalfSize), coordinate(kHalfSize), 0}));
        level.branchTree = std::make_unique<CPLevelBranch>();
        level.branchTree->SetObjects(refs);
        level.branchTree->Subdivide(0);

        level.playerCar = Solid({0, 0, 0});
        level.activeCar = level.playerCar.As<CPGameObject>();
        for (int i = 0; i < 20; ++i)
            level.placedObjects.push_back(Solid({coordinate(30), coordinate(30), 0}));
        for (int i = 0; i < kCars; ++i)
            level.cars.emplace_back(Solid({coordinate(60), coordinate(60), 0}));

        for (int i = 0; i < kSegments; ++i)
        {
            // Spreads the directions evenly over a full circle in the XY plane: segment 250 of
            // 1,000 points along +Y.
            const float angle = 2.0f * std::numbers::pi_v<float> * float(i) / kSegments;
            CPRayQuery query;
            query.start = {coordinate(5), coordinate(5), 0.5f};
            query.direction = {std::cos(angle), std::sin(angle), 0};
            query.distance = 100.0f;
            segments.push_back(query);
        }
    }
    ~Scene() { cfg::ResetToDefaults(); }

    CPGameObject* Solid(const plat::Vector3& at)
    {
        // Each object has its own allocation, so the pointer returned stays valid when the vector
        // grows.
        objects.push_back(std::make_unique<CPGameObject>("box"));
        CPGameObject* object = objects.back().get();
        const CPBoundingBox box({}, {1.5f, 1.5f, 1.5f});
        object->CopyNodeTransform(box);
        object->GetCollisionBoxes().push_back(box);
        object->SetPosition(at);
        object->UpdateTransforms();
        return object;
    }

    // Owns every object. Declared first, so it is destroyed last, after the references and the
    // level that point into it.
    std::vector<std::unique_ptr<CPGameObject>> objects;
    std::vector<CPRef> refs;
    CPLevel level;
    std::vector<CPRayQuery> segments;
};

void BM_LevelSegmentQuery(benchmark::State& state)
{
    Scene scene;
    int hits = 0;
    for (auto _ : state)
        for (const CPRayQuery& segment : scene.segments)
        {
            CPRayQuery query = segment;
            hits += scene.level.TraceRay(query);
            // Restores the full length, so the car trace does not depend on what the first trace
            // left in the query.
            query.distance = segment.distance;
            hits += scene.level.TraceCars(query);
        }
    benchmark::DoNotOptimize(hits);
    // Inverted rate: time divided by iterations times 1,000, so a 2 ms pass shows as 2 us.
    state.counters["per query"] = benchmark::Counter(
        double(kSegments), benchmark::Counter::kIsIterationInvariantRate |
                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_LevelSegmentQuery)->Unit(benchmark::kMillisecond);

void BM_FlatPickBaseline(benchmark::State& state)
{
    Scene scene;
    int hits = 0;
    for (auto _ : state)
        for (const CPRayQuery& segment : scene.segments)
        {
            CPRayQuery query = segment;
            // Covers all 2,029 objects: 2,000 in the tree, the player car, 20 placed and 8 cars.
            // One query is carried through all the picks.
            for (const auto& object : scene.objects)
                hits += object->Pick(query);
        }
    benchmark::DoNotOptimize(hits);
    state.counters["per query"] = benchmark::Counter(
        double(kSegments), benchmark::Counter::kIsIterationInvariantRate |
                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_FlatPickBaseline)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
