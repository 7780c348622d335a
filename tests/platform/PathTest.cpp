#include "platform/fs/Path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// A game name and the real path it maps to.
struct Case
{
    std::string gameName;
    std::string real;
};

// Every spelling of `name`, its letters in either case.
std::vector<std::string> AllSpellings(const std::string& name)
{
    std::vector<std::string> spellings;
    for (unsigned mask = 0; mask < (1u << name.size()); ++mask)
    {
        std::string spelling = name;
        for (size_t i = 0; i < name.size(); ++i)
            if (mask & (1u << i))
                spelling[i] = static_cast<char>(std::toupper(spelling[i]));
        spellings.push_back(spelling);
    }
    return spellings;
}

std::string Repeated(const std::string& text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

class PathTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("path-test-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Data" / "Meshes");
        std::ofstream(root / "Data" / "Meshes" / "Car.rdf") << "x";
        std::ofstream(root / "Data" / "b.TXT") << "upper";
        std::ofstream(root / "Data" / "B.txt") << "other";
        previous = fs::current_path();
        fs::current_path(root);
    }
    void TearDown() override
    {
        fs::current_path(previous);
        fs::remove_all(root);
    }

    fs::path root;
    fs::path previous;
};

TEST_F(PathTest, GameNamesFindTheFileWhateverTheirCaseAndSeparators)
{
    const Case cases[] = {
        {"Data/Meshes/Car.rdf", "Data/Meshes/Car.rdf"},
        {"data\\MESHES\\car.RDF", "Data/Meshes/Car.rdf"},
        {"DATA/meshes\\CAR.rdf", "Data/Meshes/Car.rdf"},
        {"dAtA", "Data"},
        {"data\\", "Data"},
        {".\\data\\meshes", "Data/Meshes"},
        // A missing part keeps its spelling, and so does everything after it.
        {"data\\Sounds\\Engine.WAV", "Data/Sounds/Engine.WAV"},
        {"data\\meshes\\Wheel.rdf", "Data/Meshes/Wheel.rdf"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::ResolvePath(c.gameName), c.real) << c.gameName;
    EXPECT_EQ(plat::ResolveGivenPath("data\\meshes\\..\\MESHES\\car.rdf"),
              "Data/Meshes/../Meshes/Car.rdf");
}

TEST_F(PathTest, DotStepsAreDroppedHoweverManyThereAre)
{
    std::string dots;
    while (dots.size() < 64 * 1024)
        dots += "./";
    std::string aSteps;
    std::string plainASteps;
    while (aSteps.size() < 64 * 1024)
    {
        aSteps += "a/./";
        plainASteps += "a/";
    }
    const Case cases[] = {
        {dots + "data\\meshes\\car.rdf", "Data/Meshes/Car.rdf"},
        {"data/" + dots + "meshes/./" + dots + "car.rdf", "Data/Meshes/Car.rdf"},
        {".", "."},
        {"./.\\", "."},
        // Missing from the first step: spelled as given, less the "." steps.
        {aSteps + "car.rdf", plainASteps + "car.rdf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::ResolvePath(c.gameName), c.real) << c.gameName.substr(0, 40);
    EXPECT_EQ(plat::ResolveGivenPath("/" + dots), "/");
}

TEST_F(PathTest, ADeepPathIsFoundHoweverManyStepsItTakes)
{
    std::string name;
    fs::path folder = root;
    for (int depth = 0; depth < 100; ++depth)
    {
        folder /= "D";
        name += "d/";
    }
    fs::create_directories(folder);
    std::ofstream(folder / "End.txt") << "x";
    EXPECT_TRUE(plat::IsRegularFile(plat::ResolvePath(name + "end.txt")));
}

TEST_F(PathTest, AbsoluteNamesAndFolders)
{
    const std::string absolute = root.string() + "\\DATA\\Meshes\\car.rdf";
    EXPECT_EQ(plat::ResolvePath(absolute), (root / "Data" / "Meshes" / "Car.rdf").string())
        << "a full path below the game folder";
    EXPECT_TRUE(plat::IsDirectory(plat::ResolvePath("data\\MESHES")));
    EXPECT_FALSE(plat::IsRegularFile(plat::ResolvePath("data\\MESHES")));
    EXPECT_TRUE(plat::IsRegularFile(plat::ResolvePath("DATA\\meshes\\CAR.RDF")));
    EXPECT_FALSE(plat::IsDirectory(plat::ResolvePath("data\\nothing")));
}

TEST_F(PathTest, AnExactMatchWinsAndOtherwiseTheSmallestNameDoes)
{
    EXPECT_EQ(plat::ResolvePath("data\\b.TXT"), "Data/b.TXT");
    EXPECT_EQ(plat::ResolvePath("data\\B.txt"), "Data/B.txt");
    // Neither spelling exists: the answer must not depend on the folder's order.
    EXPECT_EQ(plat::ResolvePath("data\\b.txt"), "Data/B.txt");
}

TEST_F(PathTest, NamesThatLeaveTheGameFolderNameNoFileAndAreReported)
{
    std::ofstream(root.parent_path() / ("outside-" + std::to_string(::getpid()))) << "secret";
    const std::string outside = "outside-" + std::to_string(::getpid());
    std::vector<std::string> reported;
    plat::RefusedNameReport engineReport =
        plat::SetRefusedNameReport([&](const std::string& name) { reported.push_back(name); });
    const std::string refused[] = {
        "../" + outside, "Data\\Meshes\\..\\..\\..\\" + outside, root.string() + "/../" + outside,
        "C:\\boot.ini",  std::string("Data\\b.TXT\0.png", 15),
    };
    for (const std::string& name : refused)
        EXPECT_EQ(plat::ResolvePath(name), "") << name;
    plat::SetRefusedNameReport(std::move(engineReport));
    EXPECT_EQ(reported, std::vector<std::string>(std::begin(refused), std::end(refused)));

    // The user's own paths may lie anywhere.
    EXPECT_EQ(plat::ResolveGivenPath("../" + outside), "../" + outside);
    EXPECT_TRUE(plat::IsRegularFile(plat::ResolveGivenPath(root.string() + "/../" + outside)));
    fs::remove(root.parent_path() / outside);
}

TEST_F(PathTest, EachSpellingOfAFolderIsSearchedUntilTheFileIsFound)
{
    fs::create_directories(root / "DATA" / "Sounds");
    std::ofstream(root / "DATA" / "Sounds" / "Horn.wav") << "x";
    const Case cases[] = {
        {"Data\\Sounds\\horn.WAV", "DATA/Sounds/Horn.wav"},
        {"DATA\\Meshes\\car.rdf", "Data/Meshes/Car.rdf"},
        {"data\\meshes\\car.rdf", "Data/Meshes/Car.rdf"},
        {"data\\SOUNDS\\horn.wav", "DATA/Sounds/Horn.wav"},
        // Missing: the first spelling that got deepest, so a new file goes where its folder is.
        {"data\\meshes\\New.rdf", "Data/Meshes/New.rdf"},
        {"data\\sounds\\New.wav", "DATA/Sounds/New.wav"},
        {"data\\Levels\\New.lvl", "DATA/Levels/New.lvl"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::ResolvePath(c.gameName), c.real) << c.gameName;
}

TEST_F(PathTest, ASearchOverManySpellingsIsBounded)
{
    // Every spelling of "ab" inside every other, four deep: 340 folders.
    const char* spellings[] = {"AB", "Ab", "aB", "ab"};
    std::vector<fs::path> level = {root};
    for (int depth = 0; depth < 4; ++depth)
    {
        std::vector<fs::path> next;
        for (const fs::path& folder : level)
            for (const char* spelling : spellings)
                next.push_back(folder / spelling);
        for (const fs::path& folder : next)
            fs::create_directories(folder);
        level = std::move(next);
    }
    std::ofstream(root / "AB" / "aB" / "near.txt") << "x";
    std::ofstream(root / "ab" / "ab" / "ab" / "ab" / "end.txt") << "x";
    EXPECT_EQ(plat::ResolvePath("ab/ab/near.txt"), "AB/aB/near.txt");
    EXPECT_EQ(plat::ResolvePath("ab/ab/ab/ab/end.txt"), "ab/ab/ab/ab/end.txt");
    // Found only after the other 255 combinations: the search gives up well before.
    EXPECT_FALSE(plat::IsRegularFile(plat::ResolvePath("AB/AB/AB/AB/end.txt")));
}

TEST_F(PathTest, AFolderSearchedInVainIsPassedOverWhicheverSpellingLeadsToIt)
{
    // A deep folder without the file, linked under the other spellings of its name but one,
    // which comes last and holds the file: more links than the search may come back.
    const std::string chain = Repeated("D/", 100);
    fs::create_directories(root / "abcdefg" / chain);
    fs::create_directories(root / "abcdefG" / chain);
    std::ofstream(root / "abcdefG" / chain / "Found.txt") << "x";
    for (const std::string& spelling : AllSpellings("abcdefg"))
        if (spelling != "abcdefg" && spelling != "abcdefG")
            fs::create_directory_symlink("abcdefg", root / spelling);
    const std::string name = "abcdefg/" + Repeated("d/", 100);
    EXPECT_EQ(plat::ResolvePath(name + "found.txt"), "abcdefG/" + chain + "Found.txt");
    EXPECT_EQ(plat::ResolvePath(name + "missing"), "abcdefg/" + chain + "missing");
}

// Copies of a folder under other spellings, a level or more of them, each with a chain of
// "D" folders below; only the copy searched last holds the file.
struct CopiesTree
{
    const char* label;
    std::vector<std::string> spelledNames;
    int copiesPerLevel;
    int depth;
};

// The spellings of `name` made as copies, the given one first: the first `copies` of them.
std::vector<std::string> CopySpellings(const std::string& name, int copies)
{
    std::vector<std::string> spellings = AllSpellings(name);
    spellings.resize(copies);
    return spellings;
}

// The spelling searched last: the given one comes first, the others in byte order.
std::string SearchedLast(const std::vector<std::string>& spellings)
{
    return spellings.size() == 1 ? spellings.front()
                                 : *std::max_element(spellings.begin() + 1, spellings.end());
}

// Makes the tree under `root`; answers the file's real path, relative to `root`.
std::string MakeCopiesTree(const fs::path& root, const CopiesTree& tree)
{
    std::vector<fs::path> level = {""};
    std::string last;
    for (const std::string& name : tree.spelledNames)
    {
        const std::vector<std::string> spellings = CopySpellings(name, tree.copiesPerLevel);
        std::vector<fs::path> next;
        for (const fs::path& folder : level)
            for (const std::string& spelling : spellings)
                next.push_back(folder / spelling);
        level = std::move(next);
        last += SearchedLast(spellings) + "/";
    }
    const std::string chain =
        Repeated("D/", tree.depth - static_cast<int>(tree.spelledNames.size()));
    for (const fs::path& folder : level)
        fs::create_directories(root / folder / chain);
    std::ofstream(root / (last + chain + "File.txt")) << "x";
    return last + chain + "File.txt";
}

// A link is known by its text and the folder holding it: the same text in another folder
// names another place.
TEST_F(PathTest, LinksOfOneTextInTwoFoldersLeadWhereEachSays)
{
    for (const char* top : {"ab", "AB"})
    {
        fs::create_directories(root / top / "real");
        fs::create_directory_symlink("real", root / top / "Cd");
    }
    std::ofstream(root / "AB" / "real" / "File.txt") << "x";
    EXPECT_EQ(plat::ResolvePath("ab/cd/file.txt"), "AB/Cd/File.txt");
}

// Trees where a spelling tried after backing up is a link of the same text as one met deeper
// in the failed descent, or in the folder it backed out of. Each maker takes the text of the
// link that leads nowhere: the shared one, or another (the control).
struct BackingUpTree
{
    const char* label;
    void (*make)(const fs::path& top, const std::string& danglingText);
    std::string sharedText;
    std::string otherText;
    std::string name;
    std::string real;
};

// a/b without c.txt, a/B a link to nothing, A a link to x, which holds b/c.txt.
void MakeLinkAboveTheFailedDescent(const fs::path& top, const std::string& danglingText)
{
    fs::create_directories(top / "a" / "b");
    fs::create_directory_symlink(danglingText, top / "a" / "B");
    fs::create_directories(top / "x" / "b");
    std::ofstream(top / "x" / "b" / "c.txt") << "x";
    fs::create_directory_symlink("x", top / "A");
}

// p/ab/r a link to nothing, p/AB a link to p/t, which holds r.
void MakeLinkBesideTheFailedFolder(const fs::path& top, const std::string& danglingText)
{
    fs::create_directories(top / "p" / "ab");
    fs::create_symlink(danglingText, top / "p" / "ab" / "r");
    fs::create_directories(top / "p" / "t");
    std::ofstream(top / "p" / "t" / "r") << "x";
    fs::create_directory_symlink("t", top / "p" / "AB");
}

// The same, with p/Ab a folder holding another r, sorted after p/AB.
void MakeLinkBesideTheFailedFolderAndACopy(const fs::path& top, const std::string& danglingText)
{
    MakeLinkBesideTheFailedFolder(top, danglingText);
    fs::create_directory(top / "p" / "Ab");
    std::ofstream(top / "p" / "Ab" / "r") << "other";
}

// A link is followed from the folder it is in, however the search came back to it.
TEST_F(PathTest, ALinkMetAfterBackingUpLeadsWhereItsOwnFolderSays)
{
    const BackingUpTree trees[] = {
        {"link above", MakeLinkAboveTheFailedDescent, "x", "y", "a/b/c.txt", "A/b/c.txt"},
        {"link beside", MakeLinkBesideTheFailedFolder, "t", "u", "p/ab/r", "p/AB/r"},
        {"link beside, copy after it", MakeLinkBesideTheFailedFolderAndACopy, "t", "u", "p/ab/r",
         "p/AB/r"},
    };
    int games = 0;
    for (const BackingUpTree& tree : trees)
        for (const std::string down : {"", "g/", "g/h/i/"})
            for (const bool control : {false, true})
            {
                // Each in a game folder of its own, so the tree can sit at its top.
                const fs::path game = root / ("game" + std::to_string(games++));
                fs::create_directories(game / down);
                tree.make(game / down, control ? tree.otherText : tree.sharedText);
                fs::current_path(game);
                EXPECT_EQ(plat::ResolvePath(down + tree.name), down + tree.real)
                    << tree.label << (control ? ", control" : "") << ", at \"" << down << "\"";
                fs::current_path(root);
            }
}

// The kernel follows at most 40 links in one walk, so a folder reached through many links can
// fail where the same folder reached directly does not.
TEST_F(PathTest, AFolderReachedThroughManyLinksIsStillSearchedWhenReachedDirectly)
{
    constexpr int kLinksOneWalkFollows = 40;
    // "a" reaches "A" through 38 links; "A/x" reaches "A/g" through 3 more.
    fs::create_directories(root / "A" / "g");
    std::ofstream(root / "A" / "g" / "f") << "x";
    fs::create_symlink("y1", root / "A" / "x");
    fs::create_symlink("y2", root / "A" / "y1");
    fs::create_symlink("g", root / "A" / "y2");
    const int hops = kLinksOneWalkFollows - 2;
    fs::create_symlink("l1", root / "a");
    for (int i = 1; i < hops - 1; ++i)
        fs::create_symlink("l" + std::to_string(i + 1), root / ("l" + std::to_string(i)));
    fs::create_symlink("A", root / ("l" + std::to_string(hops - 1)));
    struct stat info;
    ASSERT_EQ(::stat("a", &info), 0) << "38 links are within one walk's";
    ASSERT_NE(::stat("a/x/f", &info), 0) << "41 links are not";
    EXPECT_EQ(plat::ResolvePath("a/x/f"), "A/x/f");
}

// A bind mount made in a child process's own mount namespace, seen by nothing else.
struct BindMount
{
    std::string source;
    std::string target;
    bool withMountsBelow;
};

// What the child process reports: why it could not make the mounts, or the answer for the name
// and whether the real path the test expects is a file there. `finished` is false when it died
// before reporting.
struct MountedLookup
{
    std::string refused;
    bool finished = false;
    std::string answer;
    bool realIsFile = false;
};

std::string LookUpInOwnMountNamespace(const std::vector<BindMount>& mounts, const std::string& name,
                                      const std::string& real)
{
    if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return std::string("-no mount namespace: ") + std::strerror(errno);
    if (::mount("", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("-mounts not made private: ") + std::strerror(errno);
    for (const BindMount& bind : mounts)
        if (::mount(bind.source.c_str(), bind.target.c_str(), nullptr,
                    MS_BIND | (bind.withMountsBelow ? MS_REC : 0), nullptr) != 0)
            return std::string("-no bind mount: ") + std::strerror(errno);
    struct stat info;
    const bool realIsFile = ::stat(real.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    return (realIsFile ? "1" : "0") + plat::ResolvePath(name);
}

// Looks `name` up in a child process with `mounts` made, in the current folder.
MountedLookup LookUpWithMounts(const std::vector<BindMount>& mounts, const std::string& name,
                               const std::string& real)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {std::string("no pipe: ") + std::strerror(errno), false, "", false};
    const pid_t child = ::fork();
    if (child < 0)
    {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return {std::string("no child process: ") + std::strerror(errno), false, "", false};
    }
    if (child == 0)
    {
        ::close(pipeEnds[0]);
        const std::string report = LookUpInOwnMountNamespace(mounts, name, real);
        size_t written = 0;
        while (written < report.size())
        {
            const ssize_t n =
                ::write(pipeEnds[1], report.data() + written, report.size() - written);
            if (n <= 0)
                break;
            written += static_cast<size_t>(n);
        }
        // Not exit: the child must not run the parent's exit handlers.
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string report;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        report.append(buffer, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || report.empty())
        return {};
    if (report.front() == '-')
        return {report.substr(1), false, "", false};
    return {"", true, report.substr(1), report.front() == '1'};
}

// One folder bind-mounted at two places: a relative link in it leads from where it is mounted,
// and what was not found below one mount may be found below the other.
struct BindMountTree
{
    const char* label;
    void (*make)(const fs::path& top);
    std::vector<BindMount> mounts;
    std::string name;
    std::string real;
};

// S holds X/s, X/t/f and x, a link to ../t; s is empty. S is mounted at S/X/s and then, with
// that mount, at s: x leads nowhere from s but to s/X/t from s/X/s.
void MakeFolderMountedInsideItself(const fs::path& top)
{
    fs::create_directories(top / "S" / "X" / "s");
    fs::create_directories(top / "S" / "X" / "t");
    std::ofstream(top / "S" / "X" / "t" / "f") << "x";
    fs::create_directory_symlink("../t", top / "S" / "x");
    fs::create_directory(top / "s");
}

// S holds x, a link to ../t, and is mounted at a/s and at A/s; only A/t holds f.
void MakeFolderMountedAtTwoSpellings(const fs::path& top)
{
    fs::create_directory(top / "S");
    fs::create_directory_symlink("../t", top / "S" / "x");
    fs::create_directories(top / "a" / "s");
    fs::create_directories(top / "A" / "s");
    fs::create_directories(top / "A" / "t");
    std::ofstream(top / "A" / "t" / "f") << "x";
}

TEST_F(PathTest, AFolderBindMountedTwiceIsSearchedAsTwoPlaces)
{
    const BindMountTree trees[] = {
        {"mounted inside itself",
         MakeFolderMountedInsideItself,
         {{"S", "S/X/s", false}, {"S", "s", true}},
         "s/x/s/x/f",
         "s/X/s/x/f"},
        {"mounted at two spellings",
         MakeFolderMountedAtTwoSpellings,
         {{"S", "a/s", false}, {"S", "A/s", false}},
         "a/s/x/f",
         "A/s/x/f"},
    };
    for (const BindMountTree& tree : trees)
    {
        fs::current_path(root);
        const fs::path game = root / tree.label;
        fs::create_directory(game);
        tree.make(game);
        fs::current_path(game);
        const MountedLookup lookup = LookUpWithMounts(tree.mounts, tree.name, tree.real);
        fs::current_path(root);
        if (!lookup.refused.empty())
            GTEST_SKIP() << "bind mounts cannot be made here: " << lookup.refused;
        ASSERT_TRUE(lookup.finished) << tree.label << ": the lookup did not finish";
        EXPECT_TRUE(lookup.realIsFile) << tree.label << ": the tree is not as meant";
        EXPECT_EQ(lookup.answer, tree.real) << tree.label;
    }
}

TEST_F(PathTest, AFileInTheLastOfSeveralCopiesUnderOtherSpellingsIsFound)
{
    const CopiesTree trees[] = {
        {"16 copies, 6 deep", {"abcd"}, 16, 6},
        {"4 spellings at each of 2 levels, 6 deep", {"ab", "cd"}, 4, 6},
        {"36 copies, 3 deep", {"abcdef"}, 36, 3},
        {"8 copies, 12 deep", {"abc"}, 8, 12},
        {"16 copies, 16 deep", {"abcd"}, 16, 16},
        {"2 spellings at each of 3 levels, 16 deep", {"a", "b", "c"}, 2, 16},
    };
    for (const CopiesTree& tree : trees)
    {
        const fs::path top = root / "copies";
        fs::remove_all(top);
        const std::string real = MakeCopiesTree(top, tree);
        std::string name = "copies/";
        for (const std::string& spelled : tree.spelledNames)
            name += spelled + "/";
        name += Repeated("d/", tree.depth - static_cast<int>(tree.spelledNames.size()));
        EXPECT_EQ(plat::ResolvePath(name + "file.txt"), "copies/" + real) << tree.label;
    }
}

// Other spellings of the folder sorted in byte order, as the search takes them.
std::vector<std::string> SortedOtherSpellings(const std::string& name, unsigned count)
{
    std::vector<std::string> spellings = AllSpellings(name);
    spellings.erase(spellings.begin());
    spellings.resize(count);
    std::sort(spellings.begin(), spellings.end());
    return spellings;
}

TEST_F(PathTest, EachSpellingLookedAtCountsAgainstTheBoundFoundOrNot)
{
    // 16,383 spellings of a folder lead nowhere but two real ones: one the bound reaches, the
    // other sorted last.
    const std::vector<std::string> spellings = SortedOtherSpellings("abcdefghijklmnop", 16383);
    const std::string near = spellings[100];
    const std::string far = spellings.back();
    fs::create_directory(root / "v");
    for (const std::string& spelling : spellings)
        if (spelling != near && spelling != far)
            fs::create_symlink("nowhere", root / "v" / spelling);
    fs::create_directory(root / "v" / near);
    fs::create_directory(root / "v" / far);
    std::ofstream(root / "v" / near / "Near.txt") << "x";
    std::ofstream(root / "v" / far / "Far.txt") << "x";
    EXPECT_EQ(plat::ResolvePath("v/abcdefghijklmnop/near.txt"), "v/" + near + "/Near.txt");
    EXPECT_FALSE(plat::IsRegularFile(plat::ResolvePath("v/abcdefghijklmnop/far.txt")));
}

TEST_F(PathTest, RealCopiesUnderMoreSpellingsThanTheBoundAllowsEndTheSearch)
{
    // Every spelling of "abcdefgh" is a real folder with a chain below; only two hold a file.
    const std::string chain = Repeated("D/", 4);
    for (const std::string& spelling : AllSpellings("abcdefgh"))
        fs::create_directories(root / spelling / chain);
    const std::vector<std::string> others = SortedOtherSpellings("abcdefgh", 255);
    std::ofstream(root / others[50] / chain / "Near.txt") << "x";
    std::ofstream(root / others.back() / chain / "Far.txt") << "x";
    const std::string name = "abcdefgh/" + Repeated("d/", 4);
    EXPECT_EQ(plat::ResolvePath(name + "near.txt"), others[50] + "/" + chain + "Near.txt");
    // Reached only by the 256th descent.
    EXPECT_FALSE(plat::IsRegularFile(plat::ResolvePath(name + "far.txt")));
}
} // namespace
