/*
 * Runs the real settings program on a private X display and judges it from outside, by its
 * windows, exit status and files. A test usually writes setup.ini into a fresh folder, starts the
 * program, reads the control positions from the dump the program writes, and then clicks or types
 * through xdotool. The dump has to be read before any click, because the coordinates come from it.
 * The fixture's process id ties the steps together: it goes back to -1 once the program has been
 * reaped, so that TearDown does not wait for it again.
 */
#include "tests/platform/ui/TestFontSets.h"
#include "tests/settings/TestProcess.h"
#include "tests/settings/WindowClose.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace
{
namespace fs = std::filesystem;

// The path contains a slash, so execvp does not search PATH for it. The test that replaces PATH in
// the child relies on this to get the program started at all.
const std::string kProgram = std::string(BRELOCK_BINARY_DIR) + "/settings";

// One control as the program reported it, in pixels from the window's top left corner. Controls
// without a state, such as labels and buttons, carry "-" as their value.
struct DumpedControl
{
    std::string kind;
    int x = 0, y = 0, width = 0, height = 0;
    std::string value, caption, tooltip;
};

// Reads in binary mode so that CRLF and LF stay distinct in comparisons. A file that cannot be
// opened gives an empty string, so tests that care about absence ask fs::exists instead.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    // getline yields no field after a final tab: "a\t" would give one field, not two. A control
    // with an empty tooltip ends that way, and without this step it would have eight fields and be
    // dropped by WaitForDump.
    if (!line.empty() && line.back() == '\t')
        fields.emplace_back();
    return fields;
}

// Runs the settings program in its own folder on a private display, under one font set.
class SettingsWindowTest : public ::testing::TestWithParam<testfonts::FontSet>
{
  protected:
    void SetUp() override
    {
        // Without these tools nothing can be shown or clicked, so the test is skipped rather than
        // failed.
        if (!testproc::OnPath("Xvfb") || !testproc::OnPath("xdotool"))
            GTEST_SKIP() << "Xvfb and xdotool are needed for the real window";
        const std::string missing = testfonts::Missing(GetParam());
        if (!missing.empty())
            GTEST_SKIP() << missing;
        display = std::make_unique<testproc::XvfbDisplay>();
        ASSERT_FALSE(display->Name().empty()) << "Xvfb did not start";
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The name of a parameterised test holds a slash before the parameter's name, which would
        // otherwise split the folder name into two levels.
        std::replace(test.begin(), test.end(), '/', '-');
        folder = fs::temp_directory_path() /
                 ("settings-window-" + std::to_string(::getpid()) + "-" + test);
        // A leftover form.dump from an earlier run under the same process id would satisfy
        // WaitForDump before the new window is drawn.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Shared by the program and each xdotool call, so that both reach the same display. The
        // fixed theme keeps the control sizes from following the desktop's own theme.
        env = {"DISPLAY=" + display->Name(), "NO_AT_BRIDGE=1", "GTK_THEME=Adwaita",
               "BRELOCK_FORM_DUMP=" + (folder / "form.dump").string(),
               testfonts::ConfigVariable(GetParam())};
    }
    void TearDown() override
    {
        // Still positive when a test stopped early. A limit of 0 ms skips the polling in WaitExit,
        // which then kills and reaps the program at once; this comes before its working folder is
        // removed.
        if (program > 0)
            testproc::WaitExit(program, 0);
        fs::remove_all(folder);
        fs::remove(ErrorsPath());
    }

    // Whether the program could be started.
    [[nodiscard]] bool Start(const std::vector<std::string>& extraEnv = {})
    {
        // Extra entries go last because Spawn applies them in order with putenv, where a later
        // value for the same name replaces the earlier one.
        std::vector<std::string> all = env;
        all.insert(all.end(), extraEnv.begin(), extraEnv.end());
        int errors = ::open(ErrorsPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The child gets its own copy of the descriptor at the fork, so the parent can close its
        // copy straight away.
        program = testproc::Spawn({kProgram}, all, folder.string(), -1, errors);
        ::close(errors);
        // Only a failed fork is seen here. If the program cannot be executed, the child ends with
        // status 127, and the next WaitFor reports that.
        return program > 0;
    }

    // What the program printed on stderr, kept beside its folder.
    std::string ErrorsPath() const { return folder.string() + ".stderr"; }

    // Waits for the tool to finish, so successive calls act in order. Its stderr is discarded, and
    // an empty answer can mean either no match or a failure.
    std::string Xdotool(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        return testproc::Capture(argv, env);
    }

    // Polls until found() holds, the program ends or a minute has passed (a loaded two-core
    // machine can take many seconds to start a GTK program); a failure says why.
    template <typename Found> bool WaitFor(const std::string& what, Found found)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!found())
        {
            // found() is tried before this check, so a result already present counts even if the
            // program has just ended.
            std::optional<int> status = testproc::Ended(program);
            if (status || std::chrono::steady_clock::now() > deadline)
            {
                // Ended has already reaped the child. Keeping the id would let TearDown signal a
                // process that has since been given the same number.
                if (status)
                    program = -1;
                ADD_FAILURE() << "no " << what << "; the program "
                              << (status ? "ended with status " + std::to_string(*status)
                                         : std::string("still runs"))
                              << " and printed: " << ReadFile(ErrorsPath());
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    // The id of the window whose whole title matches, waiting for it to appear.
    std::string WaitForWindow(const std::string& title)
    {
        std::string found;
        WaitFor("window \"" + title + "\"", [&] {
            // xdotool treats the name as a pattern, so the anchors are needed: "Game Settings",
            // the title of a message box, is also the tail of the main window's "  Game Settings".
            found = Xdotool({"search", "--name", "^" + title + "$"});
            return !found.empty();
        });
        // xdotool prints one id per line and the first is taken. After a timeout the string is
        // empty and stays so, which callers test for.
        return found.substr(0, found.find('\n'));
    }

    // The controls the window wrote once drawn; none when it wrote nothing in time.
    std::map<std::string, DumpedControl> WaitForDump()
    {
        fs::path path = folder / "form.dump";
        if (!WaitFor("form dump", [&] { return fs::exists(path); }))
            return {};
        std::map<std::string, DumpedControl> controls;
        std::stringstream lines(ReadFile(path));
        std::string line;
        while (std::getline(lines, line))
        {
            std::vector<std::string> f = SplitTabs(line);
            // Two line shapes are understood: two fields starting with "window" give the caption,
            // and nine fields describe a control, its name first. Lines of any other length are
            // ignored.
            if (f.size() == 2 && f[0] == "window")
                windowCaption = f[1];
            if (f.size() == 9)
                controls[f[0]] = {f[1],
                                  std::stoi(f[2]),
                                  std::stoi(f[3]),
                                  std::stoi(f[4]),
                                  std::stoi(f[5]),
                                  f[6],
                                  f[7],
                                  f[8]};
        }
        return controls;
    }

    // Aims 8 pixels in from the left edge at half height, which stays inside the control however
    // far its caption has stretched it. For a control at (248, 112) that is 17 high, the point is
    // (256, 120), relative to the window. Move and click go in one xdotool run, so they happen in
    // that order.
    void Click(const std::string& window, const DumpedControl& control)
    {
        Xdotool({"mousemove", "--window", window, std::to_string(control.x + 8),
                 std::to_string(control.y + control.height / 2), "click", "1"});
    }

    struct WindowBox
    {
        int x = 0, y = 0, width = 0, height = 0;
    };

    // Where the window is on the screen, once it has been placed there.
    std::optional<WindowBox> Geometry(const std::string& window)
    {
        WindowBox box;
        // Asks again until the reported width exceeds 1. The box starts at width 0, so an empty
        // answer from xdotool also counts as not placed yet.
        const bool placed = WaitFor("placed window", [&] {
            std::stringstream shell(Xdotool({"getwindowgeometry", "--shell", window}));
            std::string line;
            while (std::getline(shell, line))
            {
                // Lines look like "WIDTH=377", which gives the key WIDTH and the value 377. Lines
                // without an equals sign are skipped, and keys not named below are read but not
                // kept.
                size_t equals = line.find('=');
                if (equals == std::string::npos)
                    continue;
                std::string key = line.substr(0, equals);
                int value = std::stoi(line.substr(equals + 1));
                if (key == "X")
                    box.x = value;
                else if (key == "Y")
                    box.y = value;
                else if (key == "WIDTH")
                    box.width = value;
                else if (key == "HEIGHT")
                    box.height = value;
            }
            return box.width > 1;
        });
        // WaitFor has already recorded the failure, so callers only need to stop.
        if (!placed)
            return std::nullopt;
        return box;
    }

    // No window manager is started on this display to hand out the focus, so it is set here. With
    // --sync the key is sent only after the window has the focus.
    void PressReturn(const std::string& window)
    {
        Xdotool({"windowfocus", "--sync", window, "key", "Return"});
    }

    // Its destructor stops the X server. That happens after TearDown has ended the program, so the
    // program does not lose its display first.
    std::unique_ptr<testproc::XvfbDisplay> display;
    fs::path folder;
    std::vector<std::string> env;
    // Positive only while a started program has not been reaped. Each test that sees the exit
    // through WaitExit must set it back to -1.
    pid_t program = -1;
    // Filled by WaitForDump, so it is empty before that call.
    std::string windowCaption;
};

// The starting values are chosen so that each click shows in the file: lighting goes from grey (2)
// to 1, post processing from 0 to 1, and texture from 16, which selects no option, to 0 for High.
// The log switch is left alone and must keep its 1.
TEST_P(SettingsWindowTest, ShowsTheFileAndAcceptWritesTheChangedSwitches)
{
    std::ofstream(folder / "setup.ini", std::ios::binary)
        << "dynamiclighting=2\r\ndividetexturesize=16\r\nproducelogfiles=1\r\npostprocessing=0\r\n";
    ASSERT_TRUE(Start());
    std::map<std::string, DumpedControl> controls = WaitForDump();
    ASSERT_FALSE(controls.empty());
    EXPECT_EQ(windowCaption, "  Game Settings");

    // Positions are the layout's twips at 15 a pixel; the frame's controls sit inside the frame
    // at (16, 56). A control may grow to fit its caption in the desktop's font.
    const struct
    {
        const char* name;
        const char* kind;
        int x, y, width, height;
        const char* value;
        const char* caption;
        const char* tooltip;
    } expected[] = {
        {"fraSettings", "frame", 16, 56, 345, 121, "-", "Settings", ""},
        {"chkLighting", "check", 32, 80, 105, 17, "2", "Dynamic Lighting",
         "Display or ignore dynamic lights"},
        {"chkBloom", "check", 152, 80, 97, 17, "0", "Post Processing",
         "Enable or disable bloom and DOF"},
        {"lblQuality", "label", 32, 112, 71, 13, "-", "Texture Quality", ""},
        {"chkLog", "check", 32, 144, 313, 17, "1",
         "Enable log file in game folder to help identify problems.", "Enable or disable logging"},
        {"optLow", "option", 120, 112, 49, 17, "0", "Low", "25% texture value"},
        {"optMedium", "option", 176, 112, 65, 17, "0", "Medium", "50% texture value"},
        {"optHigh", "option", 248, 112, 49, 17, "0", "High", "100% texture value"},
        {"cmdAccept", "button", 296, 184, 65, 25, "-", "Accept", "Accept changes and close"},
        {"cmdCancel", "button", 216, 184, 73, 25, "-", "Cancel", "Cancel changes and close"},
        {"cmdView", "button", 16, 184, 73, 25, "-", "View Log", "View available log file"},
        {"lblDescription", "label", 16, 8, 345, 41, "-",
         "If the game plays slow or choppy, turning off or tuning down some of the graphic "
         "features may improve performance. Unselect features or lower the values to gain "
         "performance.",
         ""},
    };
    // Catches controls that the window has but the table does not; the loop below only catches
    // missing or differing ones.
    ASSERT_EQ(controls.size(), std::size(expected));
    for (const auto& want : expected)
    {
        SCOPED_TRACE(want.name);
        // operator[] below would insert an empty entry for a missing name, so presence is checked
        // first.
        ASSERT_TRUE(controls.count(want.name));
        const DumpedControl& got = controls[want.name];
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        // The table gives minimum sizes here, while positions must match exactly.
        EXPECT_GE(got.width, want.width);
        EXPECT_GE(got.height, want.height);
        EXPECT_EQ(got.value, want.value);
        EXPECT_EQ(got.caption, want.caption);
        EXPECT_EQ(got.tooltip, want.tooltip);
    }

    std::string window = WaitForWindow("  Game Settings");
    ASSERT_FALSE(window.empty());
    // The window is the layout's 377x225 pixels whatever the fonts, and holds every control;
    // the long description wraps within its own width.
    const std::optional<WindowBox> box = Geometry(window);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->width, 377);
    EXPECT_EQ(box->height, 225);
    for (const auto& [name, control] : controls)
    {
        SCOPED_TRACE(name);
        // Limits the growth allowed above. The Accept button starts at 296, so it may be at most
        // 81 pixels wide before it passes the window's edge at 377.
        EXPECT_LE(control.x + control.width, box->width);
        EXPECT_LE(control.y + control.height, box->height);
    }

    Click(window, controls["optHigh"]);
    Click(window, controls["chkLighting"]); // grey becomes ticked
    Click(window, controls["chkBloom"]);
    Click(window, controls["cmdAccept"]);
    // The form has not finished until this message is dismissed, so Return must be sent before
    // waiting for the exit.
    std::string saved = WaitForWindow("Settings Saved");
    ASSERT_FALSE(saved.empty());
    PressReturn(saved);

    // WaitExit answers nothing when it had to kill a hanging program, and that does not equal 0,
    // so a hang fails here too.
    EXPECT_EQ(testproc::WaitExit(program, 20000), 0);
    program = -1;
    const std::string written =
        "dynamiclighting=1\r\ndividetexturesize=0\r\nproducelogfiles=1\r\npostprocessing=1\r\n";
    EXPECT_EQ(ReadFile(folder / "setup.ini"), written);
    // Accept leaves its temporary copy behind with the same bytes as setup.ini.
    EXPECT_EQ(ReadFile(folder / "setup.tmp"), written);
}

// Tab walks Dynamic Lighting, Post Processing, the option buttons (each while none is
// selected, then only the selected one), the log switch and Accept.
TEST_P(SettingsWindowTest, KeyboardFollowsTheTabOrder)
{
    std::ofstream(folder / "setup.ini", std::ios::binary)
        << "dynamiclighting=0\r\ndividetexturesize=16\r\nproducelogfiles=0\r\npostprocessing=0\r\n";
    ASSERT_TRUE(Start());
    ASSERT_FALSE(WaitForDump().empty());
    std::string window = WaitForWindow("  Game Settings");
    ASSERT_FALSE(window.empty());

    // The first space ticks Dynamic Lighting, which has the focus at the start. As 16 selects no
    // option, each option button is a stop: the first Tab reaches Post Processing, the third the
    // second option, Medium, which space selects. The next Tab therefore leaves the options for
    // the log switch, and the last one reaches Accept.
    Xdotool({"windowfocus", "--sync", window, "key", "space", "Tab", "Tab", "Tab", "space", "Tab",
             "space", "Tab", "space"});
    std::string saved = WaitForWindow("Settings Saved");
    ASSERT_FALSE(saved.empty());
    PressReturn(saved);

    EXPECT_EQ(testproc::WaitExit(program, 20000), 0);
    program = -1;
    EXPECT_EQ(
        ReadFile(folder / "setup.ini"),
        "dynamiclighting=1\r\ndividetexturesize=2\r\nproducelogfiles=1\r\npostprocessing=0\r\n");
}

// The file uses LF line ends and lacks two keys. A rewrite would turn the LF into CRLF, so
// comparing the bytes also reveals a save that changed no setting.
TEST_P(SettingsWindowTest, CancelEndsAndWritesNothing)
{
    const std::string original = "dividetexturesize=4\npostprocessing=1\n";
    std::ofstream(folder / "setup.ini", std::ios::binary) << original;
    ASSERT_TRUE(Start());
    std::map<std::string, DumpedControl> controls = WaitForDump();
    ASSERT_FALSE(controls.empty());
    EXPECT_EQ(controls["optLow"].value, "1");
    EXPECT_EQ(controls["chkBloom"].value, "1");
    std::string window = WaitForWindow("  Game Settings");
    ASSERT_FALSE(window.empty());

    // Leaves an unsaved change behind, so that Cancel has something to discard.
    Click(window, controls["optMedium"]);
    Click(window, controls["cmdCancel"]);
    EXPECT_EQ(testproc::WaitExit(program, 20000), 0);
    program = -1;
    EXPECT_EQ(ReadFile(folder / "setup.ini"), original);
    EXPECT_FALSE(fs::exists(folder / "setup.tmp"));
}

// Same outcome as the Cancel button: exit status 0, setup.ini untouched and no setup.tmp, although
// two controls were changed first.
TEST_P(SettingsWindowTest, ClosingTheWindowIsCancel)
{
    const std::string original = "dynamiclighting=1\r\ndividetexturesize=16\r\n";
    std::ofstream(folder / "setup.ini", std::ios::binary) << original;
    ASSERT_TRUE(Start());
    std::map<std::string, DumpedControl> controls = WaitForDump();
    ASSERT_FALSE(controls.empty());
    std::string window = WaitForWindow("  Game Settings");
    ASSERT_FALSE(window.empty());

    Click(window, controls["chkLighting"]);
    Click(window, controls["optLow"]);
    // When this skips, the program is still running and its id is still set, so TearDown ends it.
    if (!testproc::RequestClose(display->Name(), window))
        GTEST_SKIP() << "the X library is needed to close the window";
    EXPECT_EQ(testproc::WaitExit(program, 20000), 0);
    program = -1;
    EXPECT_EQ(ReadFile(folder / "setup.ini"), original);
    EXPECT_FALSE(fs::exists(folder / "setup.tmp"));
}

// Writes no setup.ini into the fresh folder, so loading must fail before any form is drawn. The
// absent main window and the absent dump both confirm that.
TEST_P(SettingsWindowTest, MissingSetupIniShowsTheMessageAndNoWindow)
{
    ASSERT_TRUE(Start());
    std::string message = WaitForWindow("Missing file!");
    ASSERT_FALSE(message.empty());
    EXPECT_TRUE(Xdotool({"search", "--name", "^  Game Settings$"}).empty());
    // With no window to belong to, the box sits in the middle of the 800x600 screen.
    const std::optional<WindowBox> box = Geometry(message);
    ASSERT_TRUE(box);
    // Halving the sizes drops fractions, so the centre may be off by a pixel or two.
    EXPECT_NEAR(box->x + box->width / 2, 400, 2);
    EXPECT_NEAR(box->y + box->height / 2, 300, 2);
    PressReturn(message);
    EXPECT_EQ(testproc::WaitExit(program, 20000), 1);
    program = -1;
    EXPECT_FALSE(fs::exists(folder / "form.dump"));
}

// The PATH given to the program names only its own folder, which holds no viewer, so starting one
// has to fail. The form then shows a message and ends with status 1, leaving setup.ini as it was.
TEST_P(SettingsWindowTest, ViewLogThatCannotStartReportsAndEnds)
{
    std::ofstream(folder / "setup.ini", std::ios::binary) << "producelogfiles=1\r\n";
    // No viewer can be found on this path.
    ASSERT_TRUE(Start({"PATH=" + folder.string()}));
    std::map<std::string, DumpedControl> controls = WaitForDump();
    ASSERT_FALSE(controls.empty());
    std::string window = WaitForWindow("  Game Settings");
    ASSERT_FALSE(window.empty());

    Click(window, controls["cmdView"]);
    // Without the two leading blanks this title belongs to the message box, not to the form that
    // was found above.
    std::string message = WaitForWindow("Game Settings");
    ASSERT_FALSE(message.empty());
    PressReturn(message);
    EXPECT_EQ(testproc::WaitExit(program, 20000), 1);
    program = -1;
    EXPECT_EQ(ReadFile(folder / "setup.ini"), "producelogfiles=1\r\n");
}
// Runs each test once per font set. The set's name ends up in the test name, and so in the folder
// name, and googletest accepts only letters, digits and underscores in it.
INSTANTIATE_TEST_SUITE_P(FontSets, SettingsWindowTest, ::testing::ValuesIn(testfonts::kFontSets),
                         [](const ::testing::TestParamInfo<testfonts::FontSet>& info)
                         { return std::string(info.param.name); });
} // namespace
