// The launcher in a real window under a private Xvfb server, driven with xdotool, once for
// each font set.

#include "tests/platform/ui/TestFontSets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':'))
    {
        fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

// Starts a program with its own environment and folder; keeps `keepOpen` across exec.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const fs::path& folder, int keepOpen = -1, const fs::path& output = {})
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> vars;
    for (const std::string& var : env)
        vars.push_back(const_cast<char*>(var.c_str()));
    vars.push_back(nullptr);
    pid_t child = ::fork();
    if (child == 0)
    {
        if (keepOpen >= 0)
            ::fcntl(keepOpen, F_SETFD, 0);
        if (!output.empty())
        {
            int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0)
            {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
        }
        if (::chdir(folder.c_str()) == 0)
            ::execve(args[0], args.data(), vars.data());
        ::_exit(127);
    }
    return child;
}

// Waits for a child for at most `limit`; answers its exit status once it has ended (it is
// then reaped, so a later wait for it would wait in vain).
std::optional<int> WaitFor(pid_t child, std::chrono::milliseconds limit)
{
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() >= end)
            return std::nullopt;
        std::this_thread::sleep_for(50ms);
    }
}

void Stop(pid_t child)
{
    if (child <= 0)
        return;
    ::kill(child, SIGTERM);
    if (!WaitFor(child, 5s))
    {
        ::kill(child, SIGKILL);
        WaitFor(child, 5s);
    }
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <typename Predicate> bool Eventually(Predicate done, std::chrono::milliseconds limit)
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

class LauncherWindowTest : public ::testing::TestWithParam<testfonts::FontSet>
{
  protected:
    void SetUp() override
    {
        std::string xvfb = FindOnPath("Xvfb");
        if (xvfb.empty())
            GTEST_SKIP() << "Xvfb is not installed";
        const std::string missing = testfonts::Missing(GetParam());
        if (!missing.empty())
            GTEST_SKIP() << missing;
        xdotool = FindOnPath("xdotool");
        ASSERT_FALSE(xdotool.empty()) << "xdotool is needed to drive the window";

        folder = fs::temp_directory_path() / ("launcher-window-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "recorder");
        // Nothing listens on the discard port: the web view shows its error page at once.
        std::ofstream(folder / "config.cfg")
            << "publisherHost=127.0.0.1:9\nstatisticsHost=stats.invalid:8080\n";
        Script("_Brelock.exe", "echo started > '" + (folder / "game-started").string() + "'");
        Script("recorder/xdg-open",
               "printf '%s\\n' \"$@\" >> '" + (folder / "opened.txt").string() + "'");

        // Xvfb picks a free display itself and writes its number to the pipe. It must not
        // reset when its last client leaves: a reset cuts off every client that connected
        // meanwhile, and the launcher starts while short-lived xdotool clients come and go.
        int pipeEnds[2];
        ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
        xvfbPid = Spawn({xvfb, "-displayfd", std::to_string(pipeEnds[1]), "-screen", "0",
                         "1024x768x24", "-nolisten", "tcp", "-noreset"},
                        BaseEnvironment(), folder, pipeEnds[1], folder / "xvfb.log");
        ::close(pipeEnds[1]);
        std::string number;
        pollfd ready{pipeEnds[0], POLLIN, 0};
        char c;
        while (::poll(&ready, 1, 10000) > 0 && ::read(pipeEnds[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
        ::close(pipeEnds[0]);
        ASSERT_FALSE(number.empty()) << ReadFile(folder / "xvfb.log");
        display = ":" + number;
    }

    void TearDown() override
    {
        Stop(launcherPid);
        Stop(xvfbPid);
        if (!folder.empty())
            fs::remove_all(folder);
    }

    void Script(const std::string& name, const std::string& body)
    {
        std::ofstream(folder / name) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(folder / name, fs::perms::owner_all);
    }

    static std::vector<std::string> BaseEnvironment()
    {
        std::vector<std::string> env;
        for (char** var = environ; *var; ++var)
        {
            std::string entry = *var;
            for (const char* dropped :
                 {"DISPLAY=", "WAYLAND_DISPLAY=", "PATH=", "GDK_BACKEND=", "FONTCONFIG_FILE="})
            {
                if (entry.rfind(dropped, 0) == 0)
                    entry.clear();
            }
            if (!entry.empty())
                env.push_back(entry);
        }
        const char* path = std::getenv("PATH");
        env.push_back(std::string("PATH=") + (path ? path : "/usr/bin:/bin"));
        return env;
    }

    std::vector<std::string> DisplayEnvironment() const
    {
        std::vector<std::string> env = BaseEnvironment();
        env.push_back("DISPLAY=" + display);
        env.push_back("GDK_BACKEND=x11");
        return env;
    }

    // What the launcher runs with: the recorder stands in for the desktop's opener, and
    // WebKit runs without its sandbox (impossible as root) and without compositing.
    std::vector<std::string> LauncherEnvironment() const
    {
        std::vector<std::string> env;
        for (const std::string& var : DisplayEnvironment())
        {
            if (var.rfind("PATH=", 0) == 0)
                env.push_back("PATH=" + (folder / "recorder").string() + ":" + var.substr(5));
            else
                env.push_back(var);
        }
        env.push_back("WEBKIT_DISABLE_COMPOSITING_MODE=1");
        env.push_back(testfonts::ConfigVariable(GetParam()));
        if (::geteuid() == 0)
            env.push_back("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1");
        return env;
    }

    // Runs xdotool on the display; answers what it printed, or nothing when it failed (a
    // search that finds nothing fails too) or did not end in time.
    std::optional<std::string> Tool(std::vector<std::string> args)
    {
        args.insert(args.begin(), xdotool);
        const fs::path output = folder / "xdotool.out";
        pid_t tool = Spawn(args, DisplayEnvironment(), folder, -1, output);
        const std::optional<int> status = WaitFor(tool, 10s);
        if (!status)
            Stop(tool);
        if (status != 0)
            return std::nullopt;
        return ReadFile(output);
    }

    // An xdotool command the test cannot go on without.
    void Drive(const std::vector<std::string>& args)
    {
        std::string command = "xdotool";
        for (const std::string& arg : args)
            command += " " + arg;
        ASSERT_TRUE(Tool(args)) << command << " failed: " << ReadFile(folder / "xdotool.out");
    }

    // Starts the launcher and waits until its window is shown, sending the keys given (if
    // any) at every look for it. The launcher that ends first (without a display it opens the
    // statistics page) fails the wait at once.
    void StartLauncher(const std::string& keysWhileWaiting = {})
    {
        const std::string program = std::string(BRELOCK_BINARY_DIR) + "/Brelock";
        ASSERT_TRUE(fs::exists(program)) << program;
        const auto started = std::chrono::steady_clock::now();
        launcherPid = Spawn({program}, LauncherEnvironment(), folder, -1, folder / "launcher.log");
        launcherStatus.reset();
        std::optional<std::string> window;
        Eventually(
            [&]
            {
                if (!keysWhileWaiting.empty())
                    Tool({"key", keysWhileWaiting});
                window = Tool({"search", "--onlyvisible", "--name", "^Brelock$"});
                return window || LauncherEnded(0ms);
            },
            kWindowLimit);
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        ASSERT_FALSE(launcherStatus)
            << "the launcher ended with status " << *launcherStatus << " after " << waited.count()
            << " ms, before its window was found; it printed: " << ReadFile(folder / "launcher.log")
            << "; it opened: " << ReadFile(folder / "opened.txt")
            << (fs::exists(folder / "game-started") ? "; it started the game" : "");
        ASSERT_TRUE(window) << "no launcher window after " << waited.count()
                            << " ms; it printed: " << ReadFile(folder / "launcher.log");
        windowId = window->substr(0, window->find('\n'));
    }

    // Whether the launcher has ended within the limit; once it has, every later question
    // answers at once.
    bool LauncherEnded(std::chrono::milliseconds limit)
    {
        if (!launcherStatus && launcherPid > 0)
            launcherStatus = WaitFor(launcherPid, limit);
        if (launcherStatus)
            launcherPid = -1;
        return launcherStatus.has_value();
    }

    // The window's top-left corner on the screen.
    std::optional<std::pair<int, int>> WindowOrigin()
    {
        const std::optional<std::string> geometry =
            Tool({"getwindowgeometry", "--shell", windowId});
        if (!geometry)
            return std::nullopt;
        std::stringstream shell(*geometry);
        std::string line;
        std::optional<int> x;
        std::optional<int> y;
        while (std::getline(shell, line))
        {
            if (line.rfind("X=", 0) == 0)
                x = std::stoi(line.substr(2));
            if (line.rfind("Y=", 0) == 0)
                y = std::stoi(line.substr(2));
        }
        if (!x || !y)
            return std::nullopt;
        return std::pair{*x, *y};
    }

    // With no window manager the pointer's window has the keyboard. The point is not the
    // screen's centre, where the pointer starts: a move there would never be seen.
    void PointIntoWindow()
    {
        const std::optional<std::pair<int, int>> origin = WindowOrigin();
        ASSERT_TRUE(origin) << "the launcher window " << windowId << " has no place on the screen";
        ASSERT_NO_FATAL_FAILURE(Drive({"mousemove", "--sync", std::to_string(origin->first + 300),
                                       std::to_string(origin->second + 200)}));
    }

    void ExpectLauncherEnds()
    {
        EXPECT_TRUE(LauncherEnded(30s)) << ReadFile(folder / "launcher.log");
    }

    // The window comes within seconds even on a loaded two-core machine; the limit only
    // bounds a failing wait.
    static constexpr std::chrono::milliseconds kWindowLimit = 30s;

    fs::path folder;
    std::string xdotool;
    std::string display;
    std::string windowId;
    pid_t xvfbPid = -1;
    pid_t launcherPid = -1;
    std::optional<int> launcherStatus;
};

TEST_P(LauncherWindowTest, StartGameStartsTheGameAndCloseOpensTheStatisticsPage)
{
    ASSERT_NO_FATAL_FAILURE(StartLauncher());
    const std::optional<std::pair<int, int>> origin = WindowOrigin();
    ASSERT_TRUE(origin);
    // The window is centred on the 1024 x 768 screen.
    EXPECT_EQ(*origin, std::pair(178, 114));
    const auto [left, top] = *origin;
    ASSERT_NO_FATAL_FAILURE(PointIntoWindow());
    ASSERT_NO_FATAL_FAILURE(Drive({"key", "Escape"}));
    EXPECT_FALSE(LauncherEnded(1s)) << "Escape ended the dialog";
    // "Start Game": 7, 310 dialog units, 135 x 23 pixels, inside the one-pixel border.
    ASSERT_NO_FATAL_FAILURE(Drive({"mousemove", "--sync", std::to_string(left + 1 + 11 + 67),
                                   std::to_string(top + 1 + 504 + 11), "click", "1"}));
    ExpectLauncherEnds();
    EXPECT_TRUE(Eventually([&] { return fs::exists(folder / "game-started"); }, 10s));
    EXPECT_FALSE(fs::exists(folder / "opened.txt"));

    fs::remove(folder / "game-started");
    ASSERT_NO_FATAL_FAILURE(StartLauncher());
    ASSERT_NO_FATAL_FAILURE(PointIntoWindow());
    ASSERT_NO_FATAL_FAILURE(Drive({"key", "--clearmodifiers", "alt+F4"}));
    ExpectLauncherEnds();
    EXPECT_TRUE(Eventually([&] { return fs::exists(folder / "opened.txt"); }, 10s));
    EXPECT_EQ(ReadFile(folder / "opened.txt"), "http://stats.invalid:8080/stats/brelock.html\n");
    EXPECT_FALSE(fs::exists(folder / "game-started"));
}

// No control has the focus from the moment the dialog takes keys, so Enter is the OK command,
// which does nothing, also while the window is being shown; a Tab then gives "Start Game" the
// focus, and Enter presses it.
TEST_P(LauncherWindowTest, EnterAtStartUpDoesNothing)
{
    // Into the centred window's place, so that the keys reach it once it is there (not the
    // point PointIntoWindow moves to, which the pointer must then move to).
    ASSERT_NO_FATAL_FAILURE(Drive({"mousemove", "--sync", "378", "264"}));
    ASSERT_NO_FATAL_FAILURE(StartLauncher("Return"));
    ASSERT_NO_FATAL_FAILURE(PointIntoWindow());
    ASSERT_NO_FATAL_FAILURE(Drive({"key", "Return"}));
    EXPECT_FALSE(LauncherEnded(1s)) << "Enter ended the dialog";
    EXPECT_FALSE(fs::exists(folder / "game-started"));
    ASSERT_NO_FATAL_FAILURE(Drive({"key", "Tab", "Return"}));
    ExpectLauncherEnds();
    EXPECT_TRUE(Eventually([&] { return fs::exists(folder / "game-started"); }, 10s));
    EXPECT_FALSE(fs::exists(folder / "opened.txt"));
}
INSTANTIATE_TEST_SUITE_P(FontSets, LauncherWindowTest, ::testing::ValuesIn(testfonts::kFontSets),
                         [](const ::testing::TestParamInfo<testfonts::FontSet>& info)
                         { return std::string(info.param.name); });
} // namespace
