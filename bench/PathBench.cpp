// Mapping game names to real paths, as every file open does, in a game folder laid out like
// the game's: mixed-case folders, 400 textures in one of them. The readers lower-case their
// names, so the lower-case lookup of a mixed-case file is the common case; the exact spelling
// and a missing file are timed beside it. A name padded with "./" steps to 64 KB is timed
// against the same name padded to 64 bytes: the counter "per_byte_vs_short" is its cost per
// byte over the short one's, which stays near 1 when a lookup grows with the name's length.
// A 3 KB name that ends in a missing file under 1500 folders is timed in a folder where the 63
// other spellings of its top folder are links to it, and in one without them: the counter
// "links_vs_plain" stays near 1 when a folder searched in vain is not searched again.
// The bound on one lookup's work: folders of spellings of a name, each a 4 KB link through 1,990
// folders to nothing, are timed against one of 129 such links of distinct texts, all of which
// the search may look at and follow. 16,383 links of one text are followed once ("vs_129" well
// below 1: reading the folder's entries is most of it); 16,383 of distinct texts cost the
// baseline's 129 walks and the reading of the folder (about 1.2); 64 cost half. Copies of a tree
// under other spellings, the file only in the copy searched last, are timed against the same
// name in one copy ("vs_one_copy" is about the number of descents; "found" must be 1). The
// worst tree against the bound, 129 real copies of a 1,000-deep chain whose every given
// spelling is missing, is timed against one copy ("vs_one_descent" is about 65: the first
// descent and the 64 the budget pays for). What one call costs when links are on the path (each
// call walks them all): a file reached through 1 and through 40 links of 4 KB, each 1,638
// folders, is looked up and timed against one lstat of it ("walk_ms", the unit the bound on a
// lookup's work is stated in; "vs_one_walk" is how many such walks the lookup takes).
#include "platform/fs/Path.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// Times one lookup of `name` against one of `baseline` each iteration, and reports the ratio
// under `ratio` and each lookup's average in milliseconds under `nameMs` and `baselineMs`.
void TimeAgainstBaseline(benchmark::State& state, const std::string& name,
                         const std::string& baseline, const char* ratio, const char* nameMs,
                         const char* baselineMs)
{
    double seconds = 0;
    double baselineSeconds = 0;
    for (auto _ : state)
    {
        seconds += SecondsToResolve(name, 1);
        baselineSeconds += SecondsToResolve(baseline, 1);
    }
    state.counters[ratio] = seconds / baselineSeconds;
    state.counters[nameMs] = benchmark::Counter(seconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters[baselineMs] =
        benchmark::Counter(baselineSeconds * 1000, benchmark::Counter::kAvgIterations);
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

// `name` with the letters whose bits are set in `upper` in upper case.
std::string Spelling(const std::string& name, unsigned upper)
{
    std::string spelling = name;
    for (size_t i = 0; i < name.size(); ++i)
        if (upper & (1u << i))
            spelling[i] = static_cast<char>(spelling[i] - 'a' + 'A');
    return spelling;
}

std::string Repeated(const std::string& text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// Makes `depth` folders named `step` one inside the other under `folder`, one at a time:
// making a whole deep path at once fails on its length. Kept a string, as a filesystem::path
// splits itself again at each step.
void MakeChain(const std::filesystem::path& folder, const std::string& step, int depth)
{
    std::filesystem::create_directories(folder);
    std::string path = folder.string();
    for (int i = 0; i < depth; ++i)
        ::mkdir((path += "/" + step).c_str(), 0755);
}

// "Linked/abcdef/D/.../D" and "Plain/abcdef/D/.../D" in the lookup folder; in "Linked" every
// other spelling of "abcdef" is a link to "abcdef".
struct DeadEndFolders
{
    explicit DeadEndFolders(const std::filesystem::path& root)
    {
        constexpr int kDepth = 1500;
        for (const char* top : {"Linked", "Plain"})
            MakeChain(root / top / "abcdef", "D", kDepth);
        missingName = "abcdef/" + Repeated("D/", kDepth) + "missing";
        const std::string name = "abcdef";
        for (unsigned upper = 1; upper < (1u << name.size()); ++upper)
            std::filesystem::create_directory_symlink(name,
                                                      root / "Linked" / Spelling(name, upper));
    }

    // The 3 KB name of a file missing at the end of the chain.
    std::string missingName;
};

void DeadEndBehindManyLinks(benchmark::State& state)
{
    static LookupFolder folder;
    static DeadEndFolders deadEnds(folder.root);
    TimeAgainstBaseline(state, "Linked/" + deadEnds.missingName, "Plain/" + deadEnds.missingName,
                        "links_vs_plain", "linked_ms", "plain_ms");
}

// Folders holding spellings of "abcdefghijklmnop" (never the given one), all links of about
// 4 KB through 1,990 folders to nothing, so each one followed costs a long walk in the kernel
// and leads nowhere: in "same_N" every link holds the same text, in "distinct_N" each its own.
struct SpellingsToNothing
{
    static constexpr int kBaseline = 129;

    explicit SpellingsToNothing(const std::filesystem::path& root)
    {
        constexpr int kDepth = 1990;
        MakeChain(root / "nothing_chain", "D", kDepth);
        const std::string target = "../nothing_chain/" + Repeated("D/", kDepth) + "none";
        for (const auto& [kind, count] : kFolders)
        {
            const std::filesystem::path folder = root / FolderName(kind, count);
            std::filesystem::create_directory(folder);
            for (unsigned upper = 1; upper <= static_cast<unsigned>(count); ++upper)
            {
                const std::string text =
                    kind == std::string("same") ? target : target + std::to_string(upper);
                // Not filesystem::create_symlink: it splits the 4 KB target into its 1,990
                // steps for each link.
                ::symlink(text.c_str(), (folder / Spelling(kName, upper)).c_str());
            }
        }
    }

    static std::string FolderName(const char* kind, int count)
    {
        return std::string(kind) + "_" + std::to_string(count);
    }

    static std::string NameIn(int folder)
    {
        return FolderName(kFolders[folder].first, kFolders[folder].second) + "/" + kName + "/x";
    }

    static constexpr std::pair<const char*, int> kFolders[] = {
        {"distinct", kBaseline}, {"same", 16383}, {"distinct", 16383}, {"distinct", 64}};
    static constexpr const char* kName = "abcdefghijklmnop";
};

void SpellingsLinkedToNothing(benchmark::State& state)
{
    static LookupFolder folder;
    static SpellingsToNothing spellings(folder.root);
    const auto index = static_cast<int>(state.range(0));
    state.SetLabel(SpellingsToNothing::FolderName(SpellingsToNothing::kFolders[index].first,
                                                  SpellingsToNothing::kFolders[index].second));
    const std::string name = SpellingsToNothing::NameIn(index);
    TimeAgainstBaseline(state, name, SpellingsToNothing::NameIn(0), "vs_129", "lookup_ms",
                        "baseline_129_ms");
}

// Copies of a folder under other spellings, a level or more of them, each with a chain of "D"
// folders below, as unpacking a mod on a case-sensitive disk makes.
struct CopiesShape
{
    std::vector<std::string> spelledNames;
    int copiesPerLevel;
    int depth;
};

const CopiesShape kCopiesShapes[] = {
    {{"abcd"}, 16, 6}, {{"ab", "cd"}, 4, 6}, {{"abcdef"}, 36, 3},
    {{"abc"}, 8, 12},  {{"abcd"}, 16, 16},   {{"a", "b", "c"}, 2, 16},
};

// The spelling searched last among the first `copies`: the given one (all lower case) comes
// first, the others in byte order.
std::string LastCopy(const std::string& name, int copies)
{
    std::string last = name;
    for (unsigned upper = 1; upper < static_cast<unsigned>(copies); ++upper)
        if (last == name || Spelling(name, upper) > last)
            last = Spelling(name, upper);
    return last;
}

// The shape made in `top` with the file in the copy searched last, and in `top`_one with one
// copy, the given spelling of each level; both are looked up by the same lower-case name.
struct CopiesTree
{
    CopiesTree(const std::filesystem::path& root, const std::string& top, const CopiesShape& shape)
    {
        const int chainDepth = shape.depth - static_cast<int>(shape.spelledNames.size());
        const std::string chain = Repeated("D/", chainDepth);
        std::vector<std::string> copies = {""};
        std::string lastCopy;
        std::string given;
        for (const std::string& spelled : shape.spelledNames)
        {
            std::vector<std::string> next;
            for (const std::string& copy : copies)
                for (unsigned upper = 0; upper < static_cast<unsigned>(shape.copiesPerLevel);
                     ++upper)
                    next.push_back(copy + Spelling(spelled, upper) + "/");
            copies = std::move(next);
            lastCopy += LastCopy(spelled, shape.copiesPerLevel) + "/";
            given += spelled + "/";
        }
        for (const std::string& copy : copies)
            MakeChain(root / top / copy, "D", chainDepth);
        std::ofstream(root / top / (lastCopy + chain + "File.txt")) << "x";
        MakeChain(root / (top + "_one") / given, "D", chainDepth);
        std::ofstream(root / (top + "_one") / (given + chain + "File.txt")) << "x";
        const std::string name = given + Repeated("d/", chainDepth) + "file.txt";
        copiesName = top + "/" + name;
        oneCopyName = top + "_one/" + name;
    }

    std::string copiesName;
    std::string oneCopyName;
};

std::vector<CopiesTree> MakeCopiesTrees(const std::filesystem::path& root)
{
    std::vector<CopiesTree> trees;
    for (const CopiesShape& shape : kCopiesShapes)
        trees.emplace_back(root, "copies_" + std::to_string(trees.size()), shape);
    return trees;
}

void CopiesUnderOtherSpellings(benchmark::State& state)
{
    static LookupFolder folder;
    static const std::vector<CopiesTree> trees = MakeCopiesTrees(folder.root);
    const auto index = static_cast<size_t>(state.range(0));
    const CopiesShape& shape = kCopiesShapes[index];
    const CopiesTree& tree = trees[index];
    state.SetLabel(std::to_string(shape.copiesPerLevel) + " per level, " +
                   std::to_string(shape.spelledNames.size()) + " levels, " +
                   std::to_string(shape.depth) + " deep");
    TimeAgainstBaseline(state, tree.copiesName, tree.oneCopyName, "vs_one_copy", "lookup_ms",
                        "one_copy_ms");
    state.counters["found"] = plat::IsRegularFile(plat::ResolvePath(tree.copiesName));
}

// "worst/" holds 129 spellings of "abcdefgh" (not the given one), more than the budget lets
// the search go down, each a real chain of "D" folders looked up as "d": every step looks at a
// missing spelling, lists its folder and looks at the first other spelling, and each copy is a
// descent of its own. "worst_one/" holds one copy.
struct WorstTree
{
    static constexpr int kDepth = 1000;
    static constexpr unsigned kCopies = 129;

    explicit WorstTree(const std::filesystem::path& root)
    {
        for (unsigned upper = 1; upper <= kCopies; ++upper)
            MakeChain(root / "worst" / Spelling("abcdefgh", upper), "D", kDepth);
        MakeChain(root / "worst_one" / Spelling("abcdefgh", 1), "D", kDepth);
        missingName = "abcdefgh/" + Repeated("d/", kDepth) + "none";
    }

    std::string missingName;
};

void WorstTreeForTheBound(benchmark::State& state)
{
    static LookupFolder folder;
    static WorstTree tree(folder.root);
    TimeAgainstBaseline(state, "worst/" + tree.missingName, "worst_one/" + tree.missingName,
                        "vs_one_descent", "lookup_ms", "one_descent_ms");
}

// "ring" holds a folder "D" and "l", a 4 KB link ("D/../D/..") back to "ring" itself, so a path
// may cross it any number of times, each a walk of 1,638 folders, and "File.txt".
struct LinkRing
{
    explicit LinkRing(const std::filesystem::path& root)
    {
        std::filesystem::create_directories(root / "ring" / "D");
        std::string text = "D/..";
        while (text.size() + 5 < PATH_MAX)
            text += "/D/..";
        ::symlink(text.c_str(), (root / "ring" / "l").c_str());
        std::ofstream(root / "ring" / "File.txt") << "x";
    }

    static std::string NameThrough(int links)
    {
        return "ring/" + Repeated("l/", links) + "File.txt";
    }
};

void LinksOnThePath(benchmark::State& state)
{
    static LookupFolder folder;
    static LinkRing ring(folder.root);
    const std::string name = LinkRing::NameThrough(static_cast<int>(state.range(0)));
    double seconds = 0;
    double walkSeconds = 0;
    for (auto _ : state)
    {
        seconds += SecondsToResolve(name, 1);
        const auto start = std::chrono::steady_clock::now();
        struct stat info;
        benchmark::DoNotOptimize(::lstat(name.c_str(), &info));
        walkSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["vs_one_walk"] = seconds / walkSeconds;
    state.counters["lookup_ms"] =
        benchmark::Counter(seconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["walk_ms"] =
        benchmark::Counter(walkSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["found"] = plat::IsRegularFile(plat::ResolvePath(name));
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
BENCHMARK(SpellingsLinkedToNothing)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(CopiesUnderOtherSpellings)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(WorstTreeForTheBound)->Unit(benchmark::kMillisecond);
BENCHMARK(LinksOnThePath)->Arg(1)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
