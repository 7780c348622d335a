// One frame of scene objects into batches.
// - Particles: 200 particle systems of 100 live particles each, moved and handed to the
//   render list; reports ns_per_particle (target: at most 40).
// - Animated objects: 500 objects advancing their clips and filling their vertices into
//   batches, against a plain memcpy of the same vertex bytes timed in the same run;
//   vs_memcpy is memcpy's time divided by the fill's (target: at least 0.2).
#include "Render/PAnimatedObject.h"
#include "Render/PAnimationCache.h"
#include "Render/PParticleEmitter.h"
#include "core/PFileReader.h"
#include "core/PFileWriter.h"
#include "core/PGameObject.h"
#include "core/PTime.h"
#include "writers/PMeshWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{
double Seconds(std::chrono::steady_clock::duration span)
{
    return std::chrono::duration<double>(span).count();
}

// The emitters are built before the timed loop, so only moving, counting and filling are measured.
// One iteration stands for one frame over 200 x 100 = 20,000 particles.
void ParticleFrame(benchmark::State& state)
{
    constexpr int kSystems = 200;
    constexpr int kParticles = 100;
    std::vector<std::unique_ptr<CPParticleEmitter>> emitters;
    for (int s = 0; s < kSystems; ++s)
    {
        auto emitter = std::make_unique<CPParticleEmitter>();
        for (int p = 0; p < kParticles; ++p)
        {
            CPParticleRecord record;
            record.position = {float(s), float(p), 0};
            record.velocity = {0, 0, 1};
            record.acceleration = {0, 0, -9.8f};
            record.param1 = 1e9f; // they outlive the run
            emitter->AddParticle(record);
        }
        emitters.push_back(std::move(emitter));
    }
    // Sized for one emitter at four vertices and six indices a particle, 400 and 600 in all. Each
    // emitter writes from the start again, so the buffers must grow with kParticles but not with
    // kSystems.
    std::vector<CPVertex> vertices(kParticles * 4);
    std::vector<uint16_t> indices(kParticles * 6);
    for (auto _ : state)
        for (auto& emitter : emitters)
        {
            emitter->Advance(1.0f / 60.0f);
            const int32_t count = emitter->GetVertexCount();
            // The result is dropped, but the call is still timed as part of the frame, as it is in
            // AnimatedFrame.
            emitter->GetIndexCount();
            emitter->FillGeometry(vertices.data(), indices.data(), 0, 1);
            benchmark::DoNotOptimize(count);
            benchmark::DoNotOptimize(vertices.data());
        }
    // Inverted rate of (particles / 1e9) per iteration: nanoseconds per particle.
    state.counters["ns_per_particle"] =
        benchmark::Counter(double(state.iterations()) * kSystems * kParticles / 1e9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Builds one clip of 20 frames, passes it through a temporary file into the cache, and gives that
// same clip to 500 objects. The constructor sets the global animation cache to this struct's
// member, so the struct has to stay in place until its destructor clears the pointer.
struct Herd
{
    Herd()
    {
        SetAnimationCache(&cache);
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("brelock_scene_bench_" + std::to_string(::getpid()))).string();
        CPClipData data;
        data.frameTime = 240;
        for (int f = 0; f < 20; ++f)
        {
            CPClipFrameData frame;
            for (int v = 0; v < 300; ++v)
            {
                CPVertex vertex;
                // The frame number goes into y, so the frames differ from one another in position.
                vertex.position = {float(v), float(f), 1};
                vertex.normal = {0, 0, 1};
                frame.vertices.push_back(vertex);
            }
            // Indices 0 to 296 stay inside the frame's 300 vertices. The count of 297 is repeated
            // in AnimatedFrame's index buffer size, and the two must change together.
            for (int i = 0; i < 297; ++i)
                frame.indices.push_back(uint16_t(i));
            data.frames.push_back(frame);
        }
        CPFileWriter file(path);
        meshwriter::WriteClipBlock(file, data);
        file.Save();
        CPFileReader reader(path);
        reader.Load();
        CPRef clip = cache.GetAnimation("walk", reader, 0xFFFFFFFF);
        // The file is needed only until the clip has come out of the cache; the process id in its
        // name keeps parallel runs apart.
        std::filesystem::remove(path);
        for (int i = 0; i < 500; ++i)
        {
            auto* object = new CPGameObject("ogre");
            auto* animated = new CPAnimatedObject;
            animated->SetOwner(object);
            object->SetDrawable(animated, CPGameObject::kAnimatedMesh);
            animated->AddAnimation("walk", clip);
            object->SetPosition({float(i), 0, 0});
            object->UpdateTransforms();
            objects.push_back(object);
            animatedObjects.push_back(animated);
        }
    }
    ~Herd()
    {
        // Only the game objects are deleted, as each owns its drawable; animatedObjects merely
        // borrows them. They go while the cache is still alive and set.
        for (CPGameObject* object : objects)
            delete object;
        SetAnimationCache(nullptr);
    }

    CPAnimationCache cache;
    std::vector<CPGameObject*> objects;
    std::vector<CPAnimatedObject*> animatedObjects;
};

void AnimatedFrame(benchmark::State& state)
{
    Herd herd;
    std::vector<CPVertex> vertices(500 * 300);
    std::vector<uint16_t> indices(500 * 297);
    double fillSeconds = 0.0;
    size_t bytes = 0;
    for (auto _ : state)
    {
        // The fill calls take no time step, unlike Advance in ParticleFrame, so the clips move on
        // through this global clock. It is stepped before the stopwatch starts.
        TotalTime += 1.0 / 60.0;
        const auto start = std::chrono::steady_clock::now();
        size_t v = 0, i = 0;
        for (CPAnimatedObject* animated : herd.animatedObjects)
        {
            const int32_t nv = animated->GetVertexCount();
            const int32_t ni = animated->GetIndexCount();
            // Objects are packed back to back by their own counts: the third starts at vertex 600
            // and index 594. The 500 objects fill both buffers exactly, so larger clips need
            // larger buffers.
            animated->FillGeometry(vertices.data() + v, indices.data() + i, 0, 1);
            v += size_t(nv);
            i += size_t(ni);
        }
        fillSeconds += Seconds(std::chrono::steady_clock::now() - start);
        bytes = v * sizeof(CPVertex);
        benchmark::DoNotOptimize(vertices.data());
    }
    // Turns the sum into the mean time of one frame, to set against one copy of the same bytes.
    fillSeconds /= double(state.iterations());
    // The clock is global, so it is put back for whatever runs next in the process.
    TotalTime = 0.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));

    std::vector<CPVertex> source(vertices);
    // Starting from the fill time caps vs_memcpy at 1. With a 10 ms fill and a fastest copy of 2
    // ms the counter reads 0.2.
    double copySeconds = fillSeconds;
    for (int round = 0; round < 20; ++round)
    {
        const auto before = std::chrono::steady_clock::now();
        std::memcpy(vertices.data(), source.data(), bytes);
        benchmark::DoNotOptimize(vertices.data());
        copySeconds = std::min(copySeconds, Seconds(std::chrono::steady_clock::now() - before));
    }
    state.counters["vs_memcpy"] = copySeconds / fillSeconds;
}
} // namespace

BENCHMARK(ParticleFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(AnimatedFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
