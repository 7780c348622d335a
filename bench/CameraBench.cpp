// Camera update plus frustum culling of 10,000 boxes, the per-frame work of the scene walks.
// The eight-corner baseline is the plain reading of the test; the ratio between the two is
// the figure to watch. Target: at most 20 ns a box.
#include "Render/PPerspectiveCamera.h"
#include "core/PSettings.h"
#include "platform/random/Random.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

constexpr int kBoxes = 10000;

struct Box
{
    plat::Vector3 min, max;
};

// Reseeding on each call gives both benchmarks the same sequence of draws, so their times compare
// the tests and not the boxes.
std::vector<Box> MakeBoxes()
{
    plat::SeedRandom(7);
    // Steps of 0.5: a remainder of 0 gives -500, 1999 gives 499.5.
    auto coordinate = [] { return static_cast<float>(plat::Random() % 2000) * 0.5f - 500.0f; };
    std::vector<Box> boxes;
    for (int i = 0; i < kBoxes; ++i)
    {
        // Braces evaluate their elements left to right, which fixes the order of the x, y and z
        // draws.
        const plat::Vector3 corner{coordinate(), coordinate(), coordinate()};
        const float size = static_cast<float>(plat::Random() % 20) + 1.0f;
        boxes.push_back({corner, corner + plat::Vector3{size, size, size}});
    }
    return boxes;
}

void SetUpCamera(CPPerspectiveCamera& camera, float angle)
{
    camera.eye = {0.0f, 0.0f, 10.0f};
    camera.target = {100.0f * std::cos(angle), 100.0f * std::sin(angle), 0.0f};
    camera.up = {0.0f, 0.0f, 1.0f};
    camera.fieldOfView = 1.0f;
    camera.nearPlane = 0.1f;
    camera.farPlane = 400.0f;
    // The fields above are written directly, so both flags are raised by hand before the caller
    // runs Update.
    camera.viewDirty = camera.projectionDirty = true;
}

// Rejects a box only when all eight corners fail the same plane, so a box outside the frustum but
// straddling its planes can still pass.
bool EightCorners(const CPPerspectiveCamera& camera, const Box& box)
{
    for (const plat::Plane& p : camera.frustum)
    {
        bool anyInside = false;
        for (int i = 0; i < 8 && !anyInside; ++i)
        {
            // The bits of i pick the corner: i = 5 takes max x, min y and max z.
            const float x = i & 1 ? box.max.x : box.min.x;
            const float y = i & 2 ? box.max.y : box.min.y;
            const float z = i & 4 ? box.max.z : box.min.z;
            // A corner exactly on the plane counts as outside.
            anyInside = p.a * x + p.b * y + p.c * z + p.d > 0.0f;
        }
        if (!anyInside)
            return false;
    }
    return true;
}

void BM_UpdateAndCull(benchmark::State& state)
{
    const std::vector<Box> boxes = MakeBoxes();
    CPPerspectiveCamera camera;
    float angle = 0.0f;
    for (auto _ : state)
    {
        // The view turns 0.01 radians per iteration, a full circle in about 628.
        SetUpCamera(camera, angle += 0.01f);
        camera.Update();
        int visible = 0;
        for (const Box& box : boxes)
            visible += camera.BoxInFrustum(box.min, box.max);
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_UpdateAndCull);

void BM_EightCornerBaseline(benchmark::State& state)
{
    const std::vector<Box> boxes = MakeBoxes();
    CPPerspectiveCamera camera;
    float angle = 0.0f;
    for (auto _ : state)
    {
        SetUpCamera(camera, angle += 0.01f);
        // Must come before the culling loop, since EightCorners reads the camera's frustum planes
        // directly.
        camera.Update();
        int visible = 0;
        for (const Box& box : boxes)
            visible += EightCorners(camera, box);
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_EightCornerBaseline);

} // namespace

BENCHMARK_MAIN();
