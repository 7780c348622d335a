#include "platform/shell/Shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using Argv = std::vector<std::string>;

class ShellTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("shell-test-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Tools");
        previous = fs::current_path();
        fs::current_path(root);
        Executable("_Brelock.exe");
        Executable("settings");
        Executable("Tools/helper");
        std::ofstream("plain.exe") << "not a program";
        std::ofstream("README - THIS ONE IS ACTUALLY IMPORTANT.txt") << "read me";
    }
    void TearDown() override
    {
        plat::SetProgramStarter(nullptr);
        fs::current_path(previous);
        fs::remove_all(root);
    }

    static void Executable(const std::string& name)
    {
        std::ofstream(name) << "#!/bin/sh\nexit 0\n";
        fs::permissions(name, fs::perms::owner_all);
    }

    fs::path root;
    fs::path previous;
};

TEST_F(ShellTest, ProgramsStartDirectlyAndDocumentsGoToTheDesktopOpener)
{
    struct Case
    {
        std::string target;
        Argv argv;
    };
    const Case cases[] = {
        {"_Brelock.exe", {"./_Brelock.exe"}},
        {"settings.exe", {"./settings"}},
        {"SETTINGS.EXE", {"./settings"}},
        {"settings", {"./settings"}},
        {"tools\\HELPER.exe", {"Tools/helper"}},
        {"README - THIS ONE IS ACTUALLY IMPORTANT.txt",
         {"xdg-open", "README - THIS ONE IS ACTUALLY IMPORTANT.txt"}},
        {"readme - this one is actually important.TXT",
         {"xdg-open", "README - THIS ONE IS ACTUALLY IMPORTANT.txt"}},
        {"tools", {"xdg-open", "Tools"}},
        {"http://127.0.0.1:8765/stats/brelock.html",
         {"xdg-open", "http://127.0.0.1:8765/stats/brelock.html"}},
        // Nothing to start: a missing program or document, or a program that cannot run.
        {"game.exe", {}},
        {"plain.exe", {}},
        {"missing.txt", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::ShellCommandFor(c.target), c.argv) << c.target;
}

TEST_F(ShellTest, OpenHandsTheCommandToTheStarterAndReportsItsAnswer)
{
    std::vector<Argv> started;
    bool answer = true;
    plat::SetProgramStarter(
        [&](const Argv& argv)
        {
            started.push_back(argv);
            return answer;
        });
    EXPECT_TRUE(plat::ShellOpen("settings.exe"));
    answer = false;
    EXPECT_FALSE(plat::ShellOpen("README - THIS ONE IS ACTUALLY IMPORTANT.txt"));
    EXPECT_FALSE(plat::ShellOpen("missing.exe"));
    EXPECT_EQ(started,
              (std::vector<Argv>{{"./settings"},
                                 {"xdg-open", "README - THIS ONE IS ACTUALLY IMPORTANT.txt"}}));
}

TEST_F(ShellTest, StartsARealProgramWithoutWaitingAndReportsOneThatCannotStart)
{
    const fs::path marker = root / "marker";
    ASSERT_TRUE(plat::StartProgram(
        {"/bin/sh", "-c", "sleep 0.2; echo started > '" + marker.string() + "'"}));
    EXPECT_FALSE(fs::exists(marker)) << "the caller must not wait for the program";
    for (int i = 0; i < 100 && !fs::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fs::exists(marker));

    EXPECT_FALSE(plat::StartProgram({"/no/such/program"}));
    EXPECT_FALSE(plat::StartProgram({"no-such-program-anywhere-on-path"}));
    EXPECT_FALSE(plat::StartProgram({root.string() + "/plain.exe"}));
    EXPECT_FALSE(plat::StartProgram({}));
}
} // namespace
