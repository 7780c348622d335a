/*
 * Checks how the shell layer starts programs and hands documents and web addresses to the desktop,
 * and what it reports when it refuses or fails. Most tests swap in a program starter that records
 * the argument list and returns a chosen result, so nothing is really run and the exact arguments
 * can be compared. The last two tests set no starter and launch small shell scripts, then poll for
 * the files these write. The fixture makes its own temporary folder the current directory, because
 * targets are looked up by relative name. Error text is read by capturing standard error around
 * the calls.
 */
#include "platform/shell/Shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using Argv = std::vector<std::string>;

// Gives each test a fresh folder with two programs at the top, one in a subfolder, and two files
// without execute permission. The current directory and the program starter belong to the whole
// process, so both are put back afterwards.
class ShellTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The process id keeps test runs going on at the same time out of each other's folder;
        // whatever an earlier process with the same id left behind is removed first.
        root = fs::temp_directory_path() / ("shell-test-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Tools");
        previous = fs::current_path();
        // This must come before the files are made, since their names are relative and would
        // otherwise land in the directory the test was started from.
        fs::current_path(root);
        Executable("_Brelock.exe");
        Executable("settings");
        Executable("Tools/helper");
        // A stream creates the file without execute permission, so this one has a program's name
        // but cannot be started.
        std::ofstream("plain.exe") << "not a program";
        std::ofstream("README - THIS ONE IS ACTUALLY IMPORTANT.txt") << "read me";
    }
    void TearDown() override
    {
        // The starters set by the tests capture local variables by reference, so they must not
        // outlive the test. Tests that set none depend on real starting being back.
        plat::SetProgramStarter(nullptr);
        // Leave the folder before it is deleted, or the process would be left in a directory that
        // no longer exists.
        fs::current_path(previous);
        fs::remove_all(root);
    }

    static void Executable(const std::string& name)
    {
        std::ofstream(name) << "#!/bin/sh\nexit 0\n";
        // Replaces the whole mode, which adds the execute bit the stream did not set; without it
        // the file would count as no program.
        fs::permissions(name, fs::perms::owner_all);
    }

    fs::path root;
    fs::path previous;
};

TEST(WebAddressTest, OnlyHttpAndHttpsWithoutControlCharactersPass)
{
    struct Case
    {
        std::string text;
        bool passes;
    };
    // The scheme counts only at the very start and in any letter case, and needs both slashes.
    // Several refused rows end in a path that an accepted row also has, so a familiar ending does
    // not help. The row with a NUL passes its length, 18 + 1 + 4 = 23, because a plain literal
    // would stop at the NUL and turn into a valid address.
    const Case cases[] = {
        {"http://127.0.0.1:8765/stats/brelock.html", true},
        {"HTTPS://Example.org/a b;ls", true},
        {"hTtP://x", true},
        {"file:///etc/passwd#/stats/brelock.html", false},
        {"ssh://host/stats/brelock.html", false},
        {"javascript://alert(1)", false},
        {"-x://y/stats/brelock.html", false},
        {" http://example.org", false},
        {"xhttp://example.org", false},
        {"http:/example.org", false},
        {"example.org", false},
        {"", false},
        {std::string("http://example.org\0.txt", 23), false},
        {"http://example.org/\n--help", false},
        {"http://example.org/\x1b]0;x\x07", false},
        {"http://example.org/\x7f", false},
    };
    // PrintToString escapes control characters, so a failing row does not send them raw to the
    // terminal.
    for (const Case& c : cases)
        EXPECT_EQ(plat::IsWebAddress(c.text), c.passes) << testing::PrintToString(c.text);
}

// Beyond ASCII a terminal acts on the C1 controls, and some take a byte that is no valid UTF-8
// for one: such an address is never handed over, and a message shows each as one '?'.
TEST_F(ShellTest, ControlsBeyondAsciiAndInvalidBytesAreRefusedAndMasked)
{
    struct Case
    {
        std::string tail; // after "http://x/"
        // Whether the address passes the check and so reaches the starter.
        bool opened;
        std::string shown;
    };
    const std::string longTail(190, 'a');
    const Case cases[] = {
        {"\xC2\x9B[2J", false, "?[2J"}, // a control sequence introducer
        {"\x9B[2J", false, "?[2J"},     // the same as one byte
        {"\xC2\x85", false, "?"},       // next line
        {"\xC2\x80", false, "?"},
        {"\xC2\x9F", false, "?"},
        {"\x1B[2J\x7F", false, "?[2J?"},
        {"\xC0\x9B", false, "?"},         // an overlong escape
        {"\xE0\x82\x9B", false, "?"},     // an overlong introducer
        {"\xED\xA0\x80", false, "?"},     // a surrogate
        {"\xF4\x90\x80\x80", false, "?"}, // beyond U+10FFFF
        {"\xFF", false, "?"},
        {"\xE2\x82-", false, "?-"}, // cut short by another character
        {"\xE2\x82", false, "?"},   // cut short by the end
        {"caf\xC3\xA9 \xC2\xA0\xE2\x82\xAC\xF0\x9F\x9A\x97\xEF\xBF\xBD", true,
         "caf\xC3\xA9 \xC2\xA0\xE2\x82\xAC\xF0\x9F\x9A\x97\xEF\xBF\xBD"},
        // Cut for the message inside a character: the half left is masked too.
        {longTail + "\xC3\xA9", true, longTail + "?..."},
    };
    std::vector<Argv> started;
    // Failing on purpose makes accepted addresses produce a message too, so the masking can be
    // checked for every row.
    plat::SetProgramStarter(
        [&](const Argv& argv)
        {
            started.push_back(argv);
            return false;
        });
    for (const Case& c : cases)
    {
        const std::string address = "http://x/" + c.tail;
        SCOPED_TRACE(testing::PrintToString(address));
        started.clear();
        EXPECT_EQ(plat::IsWebAddress(address), c.opened);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(plat::OpenWebAddress(address));
        // The same text taken as a document names no existing file. It fails before the starter is
        // reached, but its message must be masked in the same way.
        EXPECT_FALSE(plat::OpenDocument(address));
        const std::string errors = testing::internal::GetCapturedStderr();
        // Only an accepted address gets as far as the starter, and only through OpenWebAddress;
        // the document call adds no start.
        EXPECT_EQ(started.size(), c.opened ? 1u : 0u);
        const std::string quoted = "\"http://x/" + c.shown + "\"";
        // The wording tells the two failures apart: "refused" when the address itself is not
        // acceptable, "could not open" when the start failed.
        EXPECT_NE(errors.find((c.opened ? "could not open " : "refused to open ") + quoted),
                  std::string::npos)
            << errors;
        EXPECT_NE(errors.find("could not open " + quoted), std::string::npos) << errors;
    }
}

// The launcher's programs are started; every document, whatever its mode bits, and every web
// address goes to the desktop's opener, and nothing that fails goes unreported.
TEST_F(ShellTest, ProgramsStartAndDocumentsAndAddressesGoToTheDesktopOpener)
{
    std::ofstream("-help.txt") << "a name like an option";
    std::vector<Argv> started;
    plat::SetProgramStarter(
        [&](const Argv& argv)
        {
            started.push_back(argv);
            return true;
        });
    using Call = bool (*)(const std::string&);
    // The three calls share one signature, so a single table can drive them all.
    const Call program = plat::LaunchProgram;
    const Call document = plat::OpenDocument;
    const Call address = plat::OpenWebAddress;
    struct Case
    {
        Call call;
        std::string target;
        Argv argv; // empty: nothing is started and a line goes to standard error
    };
    // A program name may differ in letter case, use backslashes or carry an ".exe" the file lacks:
    // "tools\HELPER.exe" finds "./Tools/helper". Documents are matched without regard to case as
    // well, but keep their extension. The leading "./" stops "-help.txt" from being read by
    // xdg-open as an option.
    const Case cases[] = {
        {program, "_Brelock.exe", {"./_Brelock.exe"}},
        {program, "settings.exe", {"./settings"}},
        {program, "SETTINGS.EXE", {"./settings"}},
        {program, "settings", {"./settings"}},
        {program, "tools\\HELPER.exe", {"./Tools/helper"}},
        {program, "game.exe", {}},
        {program, "plain.exe", {}},
        {program, "README - THIS ONE IS ACTUALLY IMPORTANT.txt", {}},
        {document,
         "README - THIS ONE IS ACTUALLY IMPORTANT.txt",
         {"xdg-open", "./README - THIS ONE IS ACTUALLY IMPORTANT.txt"}},
        {document,
         "readme - this one is actually important.TXT",
         {"xdg-open", "./README - THIS ONE IS ACTUALLY IMPORTANT.txt"}},
        {document, "settings", {"xdg-open", "./settings"}},
        {document, "-help.txt", {"xdg-open", "./-help.txt"}},
        {document, "tools", {"xdg-open", "./Tools"}},
        {document, "missing.txt", {}},
        {document, "", {}},
        {address,
         "http://127.0.0.1:8765/stats/brelock.html",
         {"xdg-open", "http://127.0.0.1:8765/stats/brelock.html"}},
        {address, "file:///etc/passwd#/stats/brelock.html", {}},
        {address, "-x://y/stats/brelock.html", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        started.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.call(c.target), !c.argv.empty());
        const std::string errors = testing::internal::GetCapturedStderr();
        // Compares the whole list of starts, so a second start or an extra argument fails as well
        // as a missing one.
        EXPECT_EQ(started, c.argv.empty() ? std::vector<Argv>{} : std::vector<Argv>{c.argv});
        EXPECT_EQ(errors.empty(), !c.argv.empty()) << errors;
    }
}

TEST_F(ShellTest, AStartThatFailsIsReportedOnOneLineWithoutControlCharacters)
{
    // The first two calls fail in the starter; the third address holds control characters and is
    // refused before it.
    plat::SetProgramStarter([](const Argv&) { return false; });
    testing::internal::CaptureStderr();
    EXPECT_FALSE(plat::LaunchProgram("settings.exe"));
    EXPECT_FALSE(plat::OpenWebAddress("http://example.org/"));
    EXPECT_FALSE(plat::OpenWebAddress("http://example.org/\x1b[2J\n" + std::string(5000, 'a')));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("\"settings.exe\""), std::string::npos) << errors;
    EXPECT_NE(errors.find("\"http://example.org/\""), std::string::npos) << errors;
    // Three failures give three lines. The newline inside the third address would make a fourth if
    // it were printed as it is.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 3) << errors;
    EXPECT_EQ(errors.find('\x1b'), std::string::npos);
    // The third address alone is over 5000 bytes, so this holds only if long targets are shortened
    // in the message.
    EXPECT_LT(errors.size(), 1000u);
}

// With real starting, a read-me that is executable and starts with "#!" is handed to whatever
// xdg-open is on PATH, and never run itself.
TEST_F(ShellTest, AnExecutableReadmeIsOpenedNotRun)
{
    fs::create_directories(root / "opener");
    std::ofstream(root / "opener" / "xdg-open")
        << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (root / "opened").string() << "'\n";
    fs::permissions(root / "opener" / "xdg-open", fs::perms::owner_all);
    // If the read-me were run, it would leave the file "ran" behind.
    std::ofstream("Readme.txt") << "#!/bin/sh\necho ran > '" << (root / "ran").string() << "'\n";
    fs::permissions("Readme.txt", fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    const char* path = std::getenv("PATH");
    const std::string previousPath = path ? path : "/usr/bin:/bin";
    ::setenv("PATH", ((root / "opener").string() + ":" + previousPath).c_str(), 1);
    const bool started = plat::OpenDocument("readme.TXT");
    ::setenv("PATH", previousPath.c_str(), 1);
    ASSERT_TRUE(started);

    std::string opened;
    // The opener runs on its own, so its output is awaited for up to 100 * 50 ms = 5 seconds. The
    // loop waits for text and not just for the file, because the shell creates the file before
    // printf fills it.
    for (int i = 0; i < 100 && opened.empty(); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(root / "opened");
        std::getline(in, opened);
    }
    EXPECT_EQ(opened, "./Readme.txt");
    EXPECT_FALSE(fs::exists(root / "ran"));
}

TEST_F(ShellTest, StartsARealProgramWithoutWaitingAndReportsOneThatCannotStart)
{
    const fs::path marker = root / "marker";
    // The script sleeps 0.2 seconds before it writes the marker, so a marker already there on
    // return would mean the call had waited for it.
    ASSERT_TRUE(plat::StartProgram(
        {"/bin/sh", "-c", "sleep 0.2; echo started > '" + marker.string() + "'"}));
    EXPECT_FALSE(fs::exists(marker)) << "the caller must not wait for the program";
    for (int i = 0; i < 100 && !fs::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fs::exists(marker));

    // A program that cannot be executed must be reported by the call itself: a missing path, a
    // name not on PATH, a file without execute permission and an empty argument list.
    EXPECT_FALSE(plat::StartProgram({"/no/such/program"}));
    EXPECT_FALSE(plat::StartProgram({"no-such-program-anywhere-on-path"}));
    EXPECT_FALSE(plat::StartProgram({root.string() + "/plain.exe"}));
    EXPECT_FALSE(plat::StartProgram({}));
}
} // namespace
