// One frame of 10,000 visible render objects of 24 vertices each, handed to the render list
// and batched into its ring, against a plain memcpy of the same vertex bytes in the same run.
// Target: the fill reaches at least 0.35 of memcpy's throughput (bytes per second).
#include "Render/PIVBlock.h"
#include "Render/PIVertexBuffer.h"
#include "Render/PMaterial.h"
#include "Render/PRender.h"
#include "Render/PRenderList.h"
#include "Render/PRenderObject.h"
#include "core/PGameObject.h"
#include "platform/gfx/Device.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int kObjects = 10000;
constexpr int kVertices = 24;
constexpr int kMaterials = 8;
constexpr int64_t kBytes = int64_t(kObjects) * kVertices * sizeof(CPVertex);

// A box of 24 vertices (four per face) and 36 indices.
void Box(CPRenderObject& part, float x)
{
    std::vector<CPVertex> vertices(kVertices);
    std::vector<uint16_t> indices;
    for (int face = 0; face < 6; ++face)
    {
        for (int corner = 0; corner < 4; ++corner)
            vertices[size_t(face * 4 + corner)].position = {x + float(corner & 1), float(face),
                                                            float(corner >> 1)};
        for (int i : {0, 1, 2, 0, 2, 3})
            indices.push_back(uint16_t(face * 4 + i));
    }
    part.SetGeometry(vertices, indices);
}

struct Scene
{
    Scene()
    {
        render.SetDevice(&device);
        for (int i = 0; i < kMaterials; ++i)
            materials.push_back(std::make_unique<CPMaterial>(i, CPRef(), CPRef()));
        for (int i = 0; i < kObjects; ++i)
        {
            objects.push_back(std::make_unique<CPGameObject>("box"));
            parts.push_back(new CPRenderObject(objects.back().get())); // owned by the object
            Box(*parts.back(), float(i));
            parts.back()->SetMaterial(materials[size_t(i % kMaterials)].get());
            objects.back()->SetDrawable(parts.back(), CPGameObject::kMeshNode);
            objects.back()->UpdateTransforms();
        }
    }

    plat::Device device;
    CPRender render;
    // Before the ring and the list: their placements and batches hold counted pointers to
    // the materials, which must not outlive them.
    std::vector<std::unique_ptr<CPMaterial>> materials;
    CPIVertexBuffer ring{&device, 2, kMaxIndexedVertices, 3 * kMaxIndexedVertices};
    CPRenderList list{&ring};
    std::vector<std::unique_ptr<CPGameObject>> objects;
    std::vector<CPRenderObject*> parts;
};

void BM_RenderListFill(benchmark::State& state)
{
    Scene scene;
    int64_t filled = 0;
    for (auto _ : state)
    {
        for (const auto& object : scene.objects)
            scene.list.AddObject(object.get());
        for (const CPRenderList::FrameBatch& entry : scene.list.GetFrameBatches())
            entry.batch.As<CPIVBlock>()->FillRing([&](int32_t, int32_t vertices, int32_t)
                                                  { filled += vertices; });
        scene.list.ClearFrame();
    }
    if (filled != int64_t(state.iterations()) * kObjects * kVertices)
        state.SkipWithError("not every vertex reached the ring");
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_RenderListFill)->Unit(benchmark::kMillisecond);

void BM_MemcpyBaseline(benchmark::State& state)
{
    Scene scene;
    std::vector<CPVertex> destination(size_t(kObjects) * kVertices);
    for (auto _ : state)
    {
        CPVertex* out = destination.data();
        for (const auto& part : scene.parts)
        {
            std::memcpy(out, part->GetWorldVertices().data(), kVertices * sizeof(CPVertex));
            out += kVertices;
        }
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}
BENCHMARK(BM_MemcpyBaseline)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
