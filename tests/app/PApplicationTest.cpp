/*
 * Runs WinMain against a headless dialog that plays scripted messages, and judges each run by the
 * lines collected in one shared log. The fixture writes the two host names to config.cfg, a test
 * sets up the dialog's behaviour, and Run plays the script and expects exit code 0. Tests compare
 * the whole log, count single lines, or look at the "start" lines, which show what was launched or
 * opened. The log grows from run to run, so a test that calls Run again clears it first.
 */
#include "app/PApplication.h"
#include "app/PEntryPoint.h"

#include "LauncherFolder.h"

#include <gtest/gtest.h>

namespace
{
using plat::DialogHeadless;

class LauncherRunTest : public LauncherFolder
{
  protected:
    void SetUp() override
    {
        LauncherFolder::SetUp();
        // One host has a port and the other has none, so the addresses expected below cover both
        // forms.
        WriteFile("config.cfg", "publisherHost=pub.example:8080\nstatisticsHost=stats.example\n");
    }

    // Gives the log lines that begin with "start", in logged order, as copies that outlive a later
    // clearing of the log.
    std::vector<std::string> Started() const
    {
        std::vector<std::string> started;
        for (const std::string& line : dialog.log)
        {
            // With position 0, rfind can match only at the very beginning, which makes this a
            // prefix test.
            if (line.rfind("start", 0) == 0)
                started.push_back(line);
        }
        return started;
    }

    // Replaces the previous script but leaves the log and the dialog's failure settings alone;
    // callers that run twice must reset those themselves.
    void Run(std::vector<plat::ScriptedMessage> script)
    {
        dialog.script = std::move(script);
        EXPECT_EQ(WinMain(nullptr, nullptr, "ignored", 1), 0);
    }

    // Whole log lines, compared exactly. The statistics line is built from the statisticsHost that
    // SetUp writes, so the two must change together.
    const std::string game = "start ./_Brelock.exe";
    const std::string statistics = "start xdg-open http://stats.example/stats/brelock.html";
};

// One scripted run and the single "start" line it must leave in the log.
struct ResultCase
{
    const char* name;
    std::vector<plat::ScriptedMessage> script;
    bool cannotShow;
    std::string opened;
};

TEST_F(LauncherRunTest, DialogResultChoosesTheGameOrTheStatisticsPage)
{
    // Commands 1000, 1003 and 1004 must lead to the game, 1002 and closing to the statistics page.
    // In the last row 1000 is scripted but the dialog never shows, so the statistics page is still
    // expected.
    const ResultCase cases[] = {
        {"start game", {DialogHeadless::Command(1000)}, false, game},
        {"windowed", {DialogHeadless::Command(1003)}, false, game},
        {"full screen", {DialogHeadless::Command(1004)}, false, game},
        {"exit", {DialogHeadless::Command(1002)}, false, statistics},
        {"close", {DialogHeadless::Close()}, false, statistics},
        {"enter, escape, then close",
         {DialogHeadless::Command(1), DialogHeadless::Command(2), DialogHeadless::Close()},
         false,
         statistics},
        {"dialog cannot be shown", {DialogHeadless::Command(1000)}, true, statistics},
    };
    for (const ResultCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        dialog.log.clear();
        // Assigned for every row, so one row's setting cannot carry over into the next.
        dialog.cannotShow = c.cannotShow;
        Run(c.script);
        // Comparing the whole vector also rules out a second start, such as the game followed by
        // the page.
        EXPECT_EQ(Started(), std::vector<std::string>{c.opened});
        // The rows share one process, so each run must leave the globals null and both
        // initialisation counts at zero for the next.
        EXPECT_EQ(WebHost, nullptr);
        EXPECT_EQ(Application, nullptr);
        EXPECT_EQ(plat::OleInitCount(), 0);
        EXPECT_EQ(plat::ComInitCount(), 0);
    }
}

TEST_F(LauncherRunTest, SetUpAndTearDownHappenInOrder)
{
    bool exitFlagAtEnd = false;
    bool applicationGoneAtEnd = false;
    // COM lines go into the dialog's own log so that their order relative to the dialog and
    // browser lines can be checked. The two flags are sampled at "com uninit" because values read
    // after WinMain returns would not show whether they were set by then.
    plat::SetComTracer(
        [&](const std::string& line)
        {
            dialog.log.push_back(line);
            if (line == "com uninit")
            {
                exitFlagAtEnd = ExitFlag == 1;
                applicationGoneAtEnd = Application == nullptr;
            }
        });
    Run({DialogHeadless::Command(1000)});

    // The frame control 1026 is 644 x 484 pixels; the host's address comes from config.cfg.
    const std::vector<std::string> expected = {
        "com init",
        "dialog show",
        "text dialog Brelock",
        "move dialog 178 114 667 540 repaint",
        "ole init",
        "browser create",
        "browser names Web Host|Web View",
        "ole contained 1",
        "browser verb -1 #1026 0 0 644 484",
        "browser site #1026 0 0 644 484",
        "browser query ok",
        "browser left 0",
        "browser top 0",
        "browser width 644",
        "browser height 484",
        "browser navigate http://pub.example:8080/splash/brelock/pads.php",
        "browser release 1",
        "end 1000",
        "browser close nosave",
        "browser release 0",
        "ole uninit",
        game,
        "com uninit",
    };
    // Order matters as much as content: the browser is closed and released before OLE is undone,
    // and the game starts after that but before COM is undone.
    EXPECT_EQ(dialog.log, expected);
    EXPECT_EQ(PageAddress, "http://pub.example:8080/splash/brelock/pads.php");
    EXPECT_TRUE(exitFlagAtEnd);
    EXPECT_TRUE(applicationGoneAtEnd);
    EXPECT_EQ(ExitFlag, 1);
}

TEST_F(LauncherRunTest, DialogStaysUsableWithoutABrowser)
{
    struct Case
    {
        DialogHeadless::BrowserKind kind;
        // How often the browser must be closed and released. With CannotCreate there is no object,
        // hence 0; with NoBrowserFace one was created but cannot be used, and it must still be let
        // go once.
        size_t closes;
    };
    for (const Case& c : {Case{DialogHeadless::BrowserKind::CannotCreate, 0},
                          Case{DialogHeadless::BrowserKind::NoBrowserFace, 1}})
    {
        SCOPED_TRACE(static_cast<int>(c.kind));
        dialog.log.clear();
        dialog.browser = c.kind;
        // Command 1001 starts the settings and keeps the dialog open; 1000 then ends it, so both
        // still work after the browser failed.
        Run({DialogHeadless::Command(1001), DialogHeadless::Command(1000)});
        // The extra parentheses keep the preprocessor from splitting the braced list at its comma.
        EXPECT_EQ(Started(), (std::vector<std::string>{"start ./settings", game}));
        EXPECT_EQ(Count("browser close nosave"), c.closes);
        EXPECT_EQ(Count("browser release 0"), c.closes);
        for (const std::string& line : dialog.log)
            EXPECT_EQ(line.rfind("browser navigate", 0), std::string::npos) << line;
        // OLE was set up before the browser failed, so it still has to be undone exactly once.
        EXPECT_EQ(Count("ole uninit"), 1u);
        EXPECT_EQ(WebHost, nullptr);
    }
}

TEST_F(LauncherRunTest, OleIsUndoneOnlyWhenTheDialogSetItUp)
{
    dialog.cannotShow = true;
    Run({});
    // With no dialog shown, neither call may appear; an uninit alone would undo a set-up that
    // never happened.
    EXPECT_EQ(Count("ole init"), 0u);
    EXPECT_EQ(Count("ole uninit"), 0u);
    EXPECT_EQ(Started(), std::vector<std::string>{statistics});
}

TEST_F(LauncherRunTest, SettingsAndReadmeStartEachTimeAndLeaveTheDialogOpen)
{
    // Each command comes twice to show that it can be repeated and does not end the dialog; 1002
    // ends it, which adds the statistics page as the fifth start.
    Run({DialogHeadless::Command(1001), DialogHeadless::Command(1005),
         DialogHeadless::Command(1001), DialogHeadless::Command(1005),
         DialogHeadless::Command(1002)});
    const std::string readme = "start xdg-open ./README - THIS ONE IS ACTUALLY IMPORTANT.txt";
    EXPECT_EQ(Started(), (std::vector<std::string>{"start ./settings", readme, "start ./settings",
                                                   readme, statistics}));
}

TEST_F(LauncherRunTest, ADialogNobodyEndsCountsAsFailed)
{
    // The script runs out with the dialog still open. That counts as a failed dialog, so the last
    // start is the statistics page, after the settings.
    Run({DialogHeadless::Command(1001)});
    EXPECT_EQ(Count("dialog unended"), 1u);
    EXPECT_EQ(Started().back(), statistics);
}

TEST_F(LauncherRunTest, FailedStartsAreReportedAndTheRunGoesOn)
{
    // All three start targets are removed, so each command in the script fails in turn.
    std::filesystem::remove("_Brelock.exe");
    std::filesystem::remove("settings");
    std::filesystem::remove("README - THIS ONE IS ACTUALLY IMPORTANT.txt");
    ::testing::internal::CaptureStderr();
    Run({DialogHeadless::Command(1001), DialogHeadless::Command(1005),
         DialogHeadless::Command(1000)});
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // The message names settings.exe although the file removed above is called settings.
    EXPECT_NE(errors.find("\"settings.exe\""), std::string::npos) << errors;
    EXPECT_NE(errors.find("\"README - THIS ONE IS ACTUALLY IMPORTANT.txt\""), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("\"_Brelock.exe\""), std::string::npos) << errors;
    EXPECT_TRUE(Started().empty());
    EXPECT_EQ(Count("com uninit"), 1u);
    EXPECT_EQ(ExitFlag, 1);
}

// Hosts that would hand the web view or the desktop a local file, another scheme or an option
// are refused: neither page is shown or opened, and the run goes on to its end.
TEST_F(LauncherRunTest, HostsThatGiveNoWebAddressAreReportedAndSkipped)
{
    // The trailing # would turn the page path appended to the host into a fragment, leaving a
    // plain local file address.
    WriteFile("config.cfg", "publisherHost=javascript://alert(1)\n"
                            "statisticsHost=file:///etc/passwd#\n");
    ::testing::internal::CaptureStderr();
    // Ending with 1002 asks for the statistics page, so a single run uses both hosts.
    Run({DialogHeadless::Command(1002)});
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("publisherHost"), std::string::npos) << errors;
    EXPECT_NE(errors.find("statisticsHost"), std::string::npos) << errors;
    for (const std::string& line : dialog.log)
        EXPECT_EQ(line.rfind("browser navigate", 0), std::string::npos) << line;
    EXPECT_TRUE(Started().empty());
    EXPECT_EQ(Count("com uninit"), 1u);

    dialog.log.clear();
    // A host starting with a hyphen could be read as an option by the command that opens the page.
    WriteFile("config.cfg", "statisticsHost=-x://y\n");
    Run({DialogHeadless::Close()});
    EXPECT_TRUE(Started().empty());
}

TEST_F(LauncherRunTest, DefaultHostsServeBothPagesWithoutAConfigFile)
{
    std::filesystem::remove("config.cfg");
    // Closing leads to the statistics page, so one run shows the default host in both addresses.
    Run({DialogHeadless::Close()});
    EXPECT_EQ(Count("browser navigate http://www.brelock-game.com/splash/brelock/pads.php"), 1u);
    EXPECT_EQ(Started(), std::vector<std::string>{
                             "start xdg-open http://www.brelock-game.com/stats/brelock.html"});
}
} // namespace
