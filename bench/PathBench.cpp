// Mapping game names to real paths, as every file open does, in a game folder laid out like
// the game's: mixed-case folders, 400 textures in one of them. The readers lower-case their
// names, so the lower-case lookup of a mixed-case file is the common case; the exact spelling
// and a missing file are timed beside it. A name padded with "./" steps to 64 KB is timed
// against the same name padded to 64 bytes: the counter "per_byte_vs_short" is its cost per
// byte over the short one's, which stays near 1 when a lookup grows with the name's length.
// A 3 KB name that ends in a missing file under 1500 folders is timed in a folder where the 63
// other spellings of its top folder are links to it, and in one without them: the counter
// "links_vs_plain" stays near 1 when a folder searched in vain is not searched again.
#include "platform/fs/Path.h"

#include <benchmark/benchmark.h>

#include <chrono>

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

// "./" steps, then the file, `bytes` long in all.
std::string DotStepsName(size_t bytes)
{
    const std::string file = "data/textures/tex_200.dds";
    std::string name;
    while (name.size() + file.size() < bytes)
        name += "./";
    return name + file;
}

double SecondsToResolve(const std::string& gameName, int times)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i)
        benchmark::DoNotOptimize(plat::ResolvePath(gameName));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void LongDotStepsName(benchmark::State& state)
{
    static LookupFolder folder;
    const std::string longName = DotStepsName(64 * 1024);
    const std::string shortName = DotStepsName(64);
    // As many short lookups as make up the long name's bytes, so both sides read as much.
    const int shortTimes = static_cast<int>(longName.size() / shortName.size());
    double longSeconds = 0;
    double shortSeconds = 0;
    for (auto _ : state)
    {
        longSeconds += SecondsToResolve(longName, 1);
        shortSeconds += SecondsToResolve(shortName, shortTimes);
    }
    state.counters["per_byte_vs_short"] = longSeconds / shortSeconds;
}

// "Linked/abcdef/D/.../D" and "Plain/abcdef/D/.../D" in the lookup folder; in "Linked" every
// other spelling of "abcdef" is a link to "abcdef".
struct DeadEndFolders
{
    explicit DeadEndFolders(const std::filesystem::path& root)
    {
        constexpr int kDepth = 1500;
        for (const char* top : {"Linked", "Plain"})
        {
            // One folder at a time: making the whole path at once fails on its length.
            std::filesystem::path folder = root / top / "abcdef";
            std::filesystem::create_directories(folder);
            for (int i = 0; i < kDepth; ++i)
                std::filesystem::create_directory(folder /= "D");
        }
        missingName = "abcdef/";
        for (int i = 0; i < kDepth; ++i)
            missingName += "D/";
        missingName += "missing";
        const std::string name = "abcdef";
        for (unsigned upper = 1; upper < (1u << name.size()); ++upper)
        {
            std::string spelling = name;
            for (size_t i = 0; i < name.size(); ++i)
                if (upper & (1u << i))
                    spelling[i] = static_cast<char>(spelling[i] - 'a' + 'A');
            std::filesystem::create_directory_symlink(name, root / "Linked" / spelling);
        }
    }

    // The 3 KB name of a file missing at the end of the chain.
    std::string missingName;
};

void DeadEndBehindManyLinks(benchmark::State& state)
{
    static LookupFolder folder;
    static DeadEndFolders deadEnds(folder.root);
    double linkedSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state)
    {
        linkedSeconds += SecondsToResolve("Linked/" + deadEnds.missingName, 1);
        plainSeconds += SecondsToResolve("Plain/" + deadEnds.missingName, 1);
    }
    state.counters["links_vs_plain"] = linkedSeconds / plainSeconds;
    state.counters["linked_ms"] =
        benchmark::Counter(linkedSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["plain_ms"] =
        benchmark::Counter(plainSeconds * 1000, benchmark::Counter::kAvgIterations);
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
BENCHMARK(LongDotStepsName)->Unit(benchmark::kMillisecond);
BENCHMARK(DeadEndBehindManyLinks)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
