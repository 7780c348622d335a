// CPLevel::Load of a generated level (2,000 scenery objects over one shared mesh, 8 cars,
// paths of 500 lines), its files in the page cache, against the baseline of loading the same
// descriptions through the resource loader alone. Target: one load in at most 200 ms.

#include "app/PHostEngine.h"
#include "core/PGameObject.h"
#include "game/PLevel.h"
#include "writers/PDemoLevelWriter.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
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

void BM_LevelLoad(benchmark::State& state)
{
    Folder();
    CPHostEngine engine;
    engine.gameData.currentCarModel = "jeep";
    for (auto _ : state)
    {
        auto* level = new CPLevel;
        if (!level->Load("level1", false, false))
            state.SkipWithError("the level did not load");
        benchmark::DoNotOptimize(level->placedObjects.size());
        // As a script's next level does: the physics world lets go of this level's bodies
        // before the objects go.
        DeleteCurrentLevel();
    }
}
} // namespace

BENCHMARK(BM_ResourceLoaderBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelLoad)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
