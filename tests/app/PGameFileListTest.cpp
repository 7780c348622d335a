/*
 * Composes a list of the files in a temporary game folder, then checks the folder against it and
 * pins the messages for each kind of damage. SetUp enters the folder, fills it with a demo level,
 * a script and a sound, and writes the list last so that it covers them all. The tests then spoil
 * either a game file or the list itself and call Check, which answers an empty string when nothing
 * is wrong.
 */
#include "app/PGameFileList.h"

#include "tests/core/TempFolder.h"
#include "writers/PDemoLevelWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// A relative name, so it is found only while the temporary folder is the current directory.
constexpr const char* kList = "files.txt";

class GameFileListTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Kept so that TearDown can leave the temporary folder before the fixture's members are
        // destroyed.
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path(""));
        demolevel::Write(folder.Path(""), CPDemoLevel{});
        folder.Write("race.lua", "print('race')\n");
        folder.Write("Data/Sounds/main.wav", std::string(64, 'w'));
        WriteList();
    }
    void TearDown() override { std::filesystem::current_path(previous); }

    void WriteList() const
    {
        // Binary mode keeps the line ends as composed. The temporary stream closes at the end of
        // the statement, so the list is fully on disk before a test reads it.
        std::ofstream(kList, std::ios::binary) << CPGameFileList::Compose(folder.Path(""), kList);
    }

    // Every file but the list, with the name the messages give it.
    std::vector<std::pair<std::filesystem::path, std::string>> Files() const
    {
        std::vector<std::pair<std::filesystem::path, std::string>> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator("."))
        {
            // Turns "./files.txt" into "files.txt", which lets the comparison with kList work.
            const std::filesystem::path relative = entry.path().lexically_relative(".");
            if (!entry.is_regular_file() || relative == kList)
                continue;
            std::string name = relative.generic_string();
            // Messages use backslashes, so Data/Sounds/main.wav is named Data\Sounds\main.wav; the
            // path beside it keeps the form the disk needs.
            std::replace(name.begin(), name.end(), '/', '\\');
            files.emplace_back(relative, name);
        }
        return files;
    }

    TempFolder folder;
    std::filesystem::path previous;
};
} // namespace

TEST_F(GameFileListTest, AWholeFolderPassesAndTheListNamesEveryFileInOrder)
{
    EXPECT_EQ(CPGameFileList::Check(kList), "");
    const std::string list = folder.Read(kList);
    const size_t files = Files().size();
    // Guards against a nearly empty folder, with which the other checks would prove little.
    EXPECT_GT(files, 10u);
    // One line for each file plus the closing "end;" line.
    EXPECT_EQ(size_t(std::count(list.begin(), list.end(), '\n')), files + 1);
    EXPECT_NE(list.find("Data\\Levels\\level1.lvl;"), std::string::npos) << list;
    EXPECT_LT(list.find("Data\\Levels\\"), list.find("Data\\Meshes\\")) << "in name order";
    // The text from the last "end;" onward must be exactly the count and a newline; with 12 files
    // that is "end;12".
    EXPECT_EQ(list.substr(list.rfind("end;")), "end;" + std::to_string(files) + "\n");
}

// Every file of a written level folder, missing, cut to half its size or grown.
TEST_F(GameFileListTest, EachFileMissingCutShortOrChangedIsNamed)
{
    // Files() has gathered its whole vector before the loop begins, so removing and rewriting
    // files cannot disturb the iteration.
    for (const auto& [path, name] : Files())
    {
        SCOPED_TRACE(name);
        const std::string bytes = folder.Read(path.string());
        std::filesystem::remove(path);
        EXPECT_EQ(CPGameFileList::Check(kList), "The game file " + name + " is missing");
        // Half of the 64-byte main.wav is 32, reported as "(32 of 64 bytes)".
        folder.Write(path.string(), bytes.substr(0, bytes.size() / 2));
        EXPECT_EQ(CPGameFileList::Check(kList),
                  "The game file " + name + " is cut short (" + std::to_string(bytes.size() / 2) +
                      " of " + std::to_string(bytes.size()) + " bytes)");
        folder.Write(path.string(), bytes + "x");
        // Only the beginning of this message is compared; what follows it is left open.
        EXPECT_EQ(CPGameFileList::Check(kList).rfind("The game file " + name + " is not the one", 0),
                  0u);
        // Puts the original bytes back, so that the next round finds just its own file at fault.
        folder.Write(path.string(), bytes);
    }
    EXPECT_EQ(CPGameFileList::Check(kList), "");
}

TEST_F(GameFileListTest, AListMissingCutShortOrDamagedIsRefused)
{
    const std::string list = folder.Read(kList);
    const std::string kCut = "The file list files.txt is cut short";
    const struct
    {
        const char* what;
        std::string text;
        std::string fault;
    } cases[] = {
        {"cut after a line", list.substr(0, list.find('\n') + 1), kCut},
        {"cut in a size", list.substr(0, list.find(';') + 1), kCut},
        {"cut in a name", list.substr(0, 6), kCut},
        {"a count that is not the lines'", list.substr(0, list.rfind(';') + 1) + "3\n", kCut},
        {"a line without a size", "race.lua\nend;1\n",
         "The file list files.txt holds a line that is not \"NAME;SIZE\": race.lua"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        folder.Write(kList, c.text);
        EXPECT_EQ(CPGameFileList::Check(kList), c.fault);
    }
    // Done last, because the cases above each write a whole new list and this one leaves none.
    std::filesystem::remove(kList);
    EXPECT_EQ(CPGameFileList::Check(kList), "Could not read the file list files.txt");
}
