#pragma once

// Child processes and a private X display for the tests that run the settings program.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace testproc
{
inline bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    for (;;)
    {
        size_t end = folders.find(':', start);
        std::string folder = folders.substr(start, end == std::string::npos ? end : end - start);
        if (::access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

// Starts argv (looked up on PATH) in the folder with extra "NAME=value" variables; stdout and
// stderr go to outFd and errFd when given, else to /dev/null. Answers the child's id, or -1.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& folder = "", int outFd = -1, int errFd = -1)
{
    pid_t child = ::fork();
    if (child != 0)
        return child;
    if (!folder.empty() && ::chdir(folder.c_str()) != 0)
        ::_exit(126);
    int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(outFd >= 0 ? outFd : quiet, 1);
    ::dup2(errFd >= 0 ? errFd : quiet, 2);
    for (const std::string& entry : env)
        ::putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

// The child's exit status when it has ended (it is then reaped), else nothing.
inline std::optional<int> Ended(pid_t child)
{
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) != child)
        return std::nullopt;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The child's exit status, or nothing when it has not ended in time (it is then killed).
inline std::optional<int> WaitExit(pid_t child, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (std::optional<int> status = Ended(child))
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return std::nullopt;
}

// Runs a short tool to its end and answers what it printed.
inline std::string Capture(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env)
{
    int out[2];
    if (::pipe(out) != 0)
        return {};
    pid_t child = Spawn(argv, env, "", out[1]);
    ::close(out[1]);
    std::string text;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    ::close(out[0]);
    if (child > 0)
        WaitExit(child, 10000);
    return text;
}

// An X server of our own on a display number the server picks itself, so tests running at
// the same time never collide. It does not reset when its last client leaves: a reset cuts
// off every client that connected meanwhile, and a program starts while short-lived xdotool
// clients come and go.
class XvfbDisplay
{
  public:
    XvfbDisplay()
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        std::string fd = std::to_string(ready[1]);
        server = Spawn({"Xvfb", "-displayfd", fd, "-screen", "0", "800x600x24", "-nolisten", "tcp",
                        "-noreset"},
                       {});
        ::close(ready[1]);
        pollfd wait = {ready[0], POLLIN, 0};
        std::string number;
        char c;
        while (::poll(&wait, 1, 15000) > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(ready[0]);
        if (!number.empty())
            name = ":" + number;
    }
    ~XvfbDisplay()
    {
        if (server > 0)
        {
            ::kill(server, SIGTERM);
            WaitExit(server, 5000);
        }
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    const std::string& Name() const { return name; } // empty when the server did not start

  private:
    pid_t server = -1;
    std::string name;
};
} // namespace testproc
