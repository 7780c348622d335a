// Mapping game names to real paths, as every file open does, in a game folder laid out like
// the game's: mixed-case folders, 400 textures in one of them. The readers lower-case their
// names, so the lower-case lookup of a mixed-case file is the common case; the exact spelling
// and a missing file are timed beside it.
#include "platform/fs/Path.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
struct LookupFolder
{
    LookupFolder()
        : root(std::filesystem::temp_directory_path() /
               ("brelock_path_bench_" + std::to_string(::getpid())))
    {
        for (const char* folder : {"Meshes", "Textures", "Levels", "Sounds", "Music", "Effects",
                                   "Interface", "Clouds", "Descriptions", "Saves"})
            std::filesystem::create_directories(root / "Data" / folder);
        char name[32];
        for (int i = 0; i < 400; ++i)
        {
            std::snprintf(name, sizeof name, "Tex_%03d.DDS", i);
            std::ofstream(root / "Data" / "Textures" / name) << "x";
        }
        std::filesystem::current_path(root);
    }
    ~LookupFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::filesystem::path root;
};

void Resolve(benchmark::State& state, const std::string& gameName)
{
    static LookupFolder folder;
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::ResolvePath(gameName));
}

void LowerCaseName(benchmark::State& state)
{
    Resolve(state, "data\\textures\\tex_200.dds");
}

void ExactName(benchmark::State& state)
{
    Resolve(state, "Data\\Textures\\Tex_200.DDS");
}

void MissingName(benchmark::State& state)
{
    Resolve(state, "Data\\Textures\\none.dds");
}
} // namespace

BENCHMARK(LowerCaseName)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExactName)->Unit(benchmark::kMicrosecond);
BENCHMARK(MissingName)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
