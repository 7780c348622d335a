// Collecting the visible objects of a 2,000-object level with a view that sees a quarter of
// it: the quadtree walk against a flat loop testing every object's box against the frustum,
// both handing what they find to the render list, in the same run. Target: the walk takes
// at most 0.5 of the flat loop's time.
#include "Render/PIVertexBuffer.h"
#include "Render/PMaterial.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PQuadNode.h"
#include "Render/PRender.h"
#include "Render/PRenderList.h"
#include "Render/PRenderObject.h"
#include "core/PGameObject.h"
#include "core/PSettings.h"
#include "platform/gfx/Device.h"
#include "platform/random/Random.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int kObjects = 2000;
constexpr float kHalfSize = 500.0f;

struct Level
{
    Level()
    {
        cfg::ResetToDefaults();
        cfg::screenWidth = cfg::screenHeight = 480; // a square view
        cfg::distance = 2000;
        cfg::quadlevels = 4;
        render.SetDevice(&device);
        render.SetRenderList(&list);
        plat::SeedRandom(11);
        auto coordinate = []
        { return float(plat::Random() % 9990) / 9990.0f * 2.0f * kHalfSize - kHalfSize + 0.05f; };
        for (int i = 0; i < kObjects; ++i)
        {
            objects.push_back(std::make_unique<CPGameObject>("rock"));
            parts.push_back(new CPRenderObject(objects.back().get())); // owned by the object
            parts.back()->SetGeometry(std::vector<CPVertex>(3), {0, 1, 2});
            parts.back()->SetMaterial(&material);
            objects.back()->SetDrawable(parts.back(), CPGameObject::kMeshNode);
            objects.back()->CopyNodeTransform(CPBoundingBox({}, {2.0f, 2.0f, 2.0f}));
            objects.back()->SetPosition({coordinate(), coordinate(), 0.0f});
            objects.back()->UpdateTransforms();
            refs.emplace_back(objects.back().get());
        }
        root.SetBounds({}, {kHalfSize, kHalfSize, 100.0f});
        root.Build(refs, 0);

        // Straight down over the middle of one quarter, seeing just that quarter.
        const float h = 300.0f;
        camera.eye = {-kHalfSize / 2, -kHalfSize / 2, h};
        camera.target = {-kHalfSize / 2, -kHalfSize / 2, 0.0f};
        camera.up = {0.0f, 1.0f, 0.0f};
        camera.fieldOfView = 2.0f * std::atan(kHalfSize / 2 / h);
        camera.nearPlane = 1.0f;
        camera.farPlane = 1000.0f;
        camera.viewDirty = camera.projectionDirty = true;
        camera.Update();
    }
    ~Level()
    {
        render.SetRenderList(nullptr);
        cfg::ResetToDefaults();
    }

    plat::Device device;
    CPRender render;
    CPMaterial material{17, CPRef(), CPRef()}; // outlives the list that refers to it
    CPIVertexBuffer ring{&device, 1, 64, 64};
    CPRenderList list{&ring};
    std::vector<std::unique_ptr<CPGameObject>> objects;
    std::vector<CPRenderObject*> parts;
    std::vector<CPRef> refs;
    CPQuadNode root;
    CPPerspectiveCamera camera;
};

void BM_QuadTreeCollect(benchmark::State& state)
{
    Level level;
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
    Level level;
    int collected = 0;
    for (auto _ : state)
    {
        collected = 0;
        for (const CPRef& object : level.refs)
        {
            const CPGameObject& node = *object.As<CPGameObject>();
            const CPAxisBox& box = node.GetWorldBounds();
            if (!level.camera.BoxInFrustum(box.min, box.max))
                continue;
            ++collected;
            level.list.AddSubtree(node); // handed over as the walk hands over a leaf's objects
        }
        benchmark::DoNotOptimize(collected);
        level.list.ClearFrame();
    }
    state.counters["collected"] = double(collected);
}
BENCHMARK(BM_FlatLoopBaseline)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
