// Loading a generated description of 2,000 mesh nodes (100,000 vertices) from files in the
// page cache, against a plain read-and-checksum of the same files in the same run. The load
// reports bytes_per_second over the file bytes and vs_read, the plain read's time divided
// by the load's (the load is at most 3 times the read when vs_read >= 0.33), and
// first_load_ms, the first load in the process, before the timed ones.
#include "Render/PAnimationCache.h"
#include "Render/PMaterialManager.h"
#include "Render/PRender.h"
#include "Render/PResourceLoader.h"
#include "core/PFileWriter.h"
#include "core/PGameObject.h"
#include "platform/gfx/Device.h"
#include "writers/PMeshWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

namespace
{
constexpr int kNodes = 2000;
constexpr int kVerticesPerNode = 50;

struct GameFolder
{
    GameFolder()
        : root(std::filesystem::temp_directory_path() /
               ("brelock_loader_bench_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(root / "Data" / "Meshes");
        std::filesystem::current_path(root);
        std::vector<CPMeshNodeData> nodes(kNodes);
        for (int n = 0; n < kNodes; ++n)
        {
            CPMeshNodeData& node = nodes[static_cast<size_t>(n)];
            node.name = "part" + std::to_string(n);
            for (int v = 0; v < kVerticesPerNode; ++v)
            {
                CPVertex vertex;
                vertex.position = {float(n), float(v), float(v % 7)};
                vertex.normal = {0, 0, 1};
                node.vertices.push_back(vertex);
            }
            for (int i = 0; i + 2 < kVerticesPerNode; ++i)
                node.indices.insert(node.indices.end(),
                                    {uint16_t(i), uint16_t(i + 1), uint16_t(i + 2)});
            node.body.mass = 1;
            node.primitives.push_back({0, 1, 1, 1, {0, 0, 0}, {0, 0, 0, 1}, 0, 1});
        }
        CPFileWriter mesh("Data\\Meshes\\level.p3d");
        meshwriter::WriteP3d(mesh, nodes);
        mesh.Save();
        std::ofstream("Data/Meshes/level.rdf")
            << "mesh = level.p3d\n[part7]\nvertexeffect = fade 1,2\n";
        bytes = std::filesystem::file_size("Data/Meshes/level.p3d") +
                std::filesystem::file_size("Data/Meshes/level.rdf");
    }
    ~GameFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::filesystem::path root;
    uint64_t bytes = 0;
};

GameFolder& Folder()
{
    static GameFolder folder;
    return folder;
}

uint64_t ReadAndChecksum()
{
    uint64_t sum = 0;
    static std::vector<unsigned char> buffer(1 << 16);
    for (const char* name : {"Data/Meshes/level.rdf", "Data/Meshes/level.p3d"})
    {
        std::FILE* file = std::fopen(name, "rb");
        size_t got = 0;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
            for (size_t i = 0; i < got; ++i)
                sum += buffer[i];
        std::fclose(file);
    }
    return sum;
}

double Seconds(std::chrono::steady_clock::duration span)
{
    return std::chrono::duration<double>(span).count();
}

void PlainReadAndChecksum(benchmark::State& state)
{
    const GameFolder& folder = Folder();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadAndChecksum());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(folder.bytes));
}

void LoadDescription(benchmark::State& state)
{
    const GameFolder& folder = Folder();
    CPRender render;
    plat::Device device;
    render.SetDevice(&device);
    CPMaterialManager materials;
    CPAnimationCache cache;
    SetAnimationCache(&cache);
    CPResourceLoader loader;
    // The first load in a process also pays for the heap's first touch of its pages (on a
    // busy virtual machine several hundred milliseconds, more than the load itself), and
    // when it is the only iteration it is all the run reports. It is timed on its own as
    // first_load_ms; the iterations measure loads from a warm heap.
    static const double firstLoadMs = [&loader]
    {
        const auto start = std::chrono::steady_clock::now();
        CPGameObject* first = loader.LoadDescription("level.rdf", 0).As<CPGameObject>();
        const double ms = 1000.0 * Seconds(std::chrono::steady_clock::now() - start);
        DeleteObjectTree(first);
        return ms;
    }();
    state.counters["first_load_ms"] = firstLoadMs;
    // Both sides of vs_read take their fastest pass: a mean on one side and a minimum on the
    // other would charge every preemption of a busy machine to the load alone.
    double loadSeconds = std::numeric_limits<double>::max();
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        // A raw pointer: a counted one would release the tree after it is deleted.
        CPGameObject* root = loader.LoadDescription("level.rdf", 0).As<CPGameObject>();
        loadSeconds = std::min(loadSeconds, Seconds(std::chrono::steady_clock::now() - start));
        state.PauseTiming();
        DeleteObjectTree(root);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(folder.bytes));

    double readSeconds = loadSeconds;
    for (int round = 0; round < 10; ++round)
    {
        const auto before = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadAndChecksum());
        readSeconds = std::min(readSeconds, Seconds(std::chrono::steady_clock::now() - before));
    }
    state.counters["vs_read"] = readSeconds / loadSeconds;
    SetAnimationCache(nullptr);
}
} // namespace

BENCHMARK(PlainReadAndChecksum)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadDescription)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
