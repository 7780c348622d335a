// The level's spatial tree against a flat loop over every object, both handing what they find
// to the render list, in the same run: a 2,000-object level seen by a view that takes in a
// quarter of it. Target: the tree walk takes at most 0.5 of the flat loop's time.
#include "Render/PIVertexBuffer.h"
#include "Render/PMaterial.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "Render/PRenderList.h"
#include "Render/PRenderObject.h"
#include "core/PGameObject.h"
#include "core/PSettings.h"
#include "game/PLevelBranch.h"
#include "platform/gfx/Device.h"
#include "platform/random/Random.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int kObjects = 2000;
constexpr int kMaterials = 8;
constexpr float kHalfSize = 500.0f;

struct Level
{
    Level()
    {
        cfg::ResetToDefaults();
        cfg::screenWidth = cfg::screenHeight = 480; // a square view
        cfg::distance = 2000;
        render.SetDevice(&device);
        render.SetRenderList(&list);
        for (int m = 0; m < kMaterials; ++m)
            materials.push_back(std::make_unique<CPMaterial>(m, CPRef(), CPRef()));
        plat::SeedRandom(11);
        auto coordinate = []
        { return float(plat::Random() % 9990) / 9990.0f * 2.0f * kHalfSize - kHalfSize + 0.05f; };
        for (int i = 0; i < kObjects; ++i)
        {
            objects.push_back(std::make_unique<CPGameObject>("rock"));
            auto* part = new CPRenderObject(objects.back().get()); // owned by the object
            part->SetGeometry(std::vector<CPVertex>(3), {0, 1, 2});
            part->SetMaterial(materials[size_t(plat::Random() % kMaterials)].get());
            objects.back()->SetDrawable(part, CPGameObject::kMeshNode);
            objects.back()->CopyNodeTransform(CPBoundingBox({}, {2.0f, 2.0f, 2.0f}));
            objects.back()->SetPosition({coordinate(), coordinate(), 0.0f});
            objects.back()->UpdateTransforms();
            refs.emplace_back(objects.back().get());
        }
        root.SetObjects(refs);
        root.Subdivide(0);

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
        CurrentCamera = &camera;
    }
    ~Level()
    {
        CurrentCamera = nullptr;
        render.SetRenderList(nullptr);
        cfg::ResetToDefaults();
    }

    plat::Device device;
    CPRender render;
    CPIVertexBuffer ring{&device, 1, 64, 64};
    CPRenderList list{&ring};
    std::vector<std::unique_ptr<CPMaterial>> materials;
    std::vector<std::unique_ptr<CPGameObject>> objects;
    std::vector<CPRef> refs;
    CPLevelBranch root;
    CPPerspectiveCamera camera;
};

void BM_LevelBranchRender(benchmark::State& state)
{
    Level level;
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

void BM_FlatLoopBaseline(benchmark::State& state)
{
    Level level;
    int submitted = 0;
    for (auto _ : state)
    {
        submitted = 0;
        for (const CPRef& object : level.refs)
        {
            const CPAxisBox& box = object.As<CPGameObject>()->GetWorldBounds();
            if (!level.camera.BoxInFrustum(box.min, box.max))
                continue;
            ++submitted;
            level.list.AddSubtree(object);
        }
        benchmark::DoNotOptimize(submitted);
        level.list.ClearFrame();
    }
    state.counters["submitted"] = double(submitted);
}
BENCHMARK(BM_FlatLoopBaseline)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
