#include "platform/shell/Shell.h"

#include "platform/fs/Path.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plat
{
namespace
{
std::function<bool(const std::vector<std::string>&)> programStarter;

bool IsExecutableFile(const std::string& path)
{
    return IsRegularFile(path) && ::access(path.c_str(), X_OK) == 0;
}

bool EndsWithExe(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".exe";
}

// The program's path: as given when it holds a slash, else the first executable of PATH.
std::string FindProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    const char* pathVariable = std::getenv("PATH");
    std::string paths = pathVariable ? pathVariable : "/usr/bin:/bin";
    size_t start = 0;
    for (;;)
    {
        size_t end = paths.find(':', start);
        std::string folder = paths.substr(start, end == std::string::npos ? end : end - start);
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (IsExecutableFile(candidate))
            return candidate;
        if (end == std::string::npos)
            return {};
        start = end + 1;
    }
}

// Starts the program as a grandchild, so that it is never waited for and never left
// as a zombie; a pipe closed on exec tells whether the exec itself succeeded.
bool SpawnDetached(const std::vector<std::string>& argv)
{
    std::string program = FindProgram(argv[0]);
    if (program.empty())
        return false;
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    int status[2];
    if (::pipe2(status, O_CLOEXEC) != 0)
        return false;
    pid_t child = ::fork();
    if (child == 0)
    {
        ::close(status[0]);
        pid_t grandchild = ::fork();
        if (grandchild == 0)
        {
            ::setsid();
            ::execve(program.c_str(), args.data(), environ);
        }
        if (grandchild <= 0)
        {
            int error = errno;
            ssize_t ignored = ::write(status[1], &error, sizeof error);
            (void)ignored;
        }
        ::_exit(0);
    }
    ::close(status[1]);
    if (child < 0)
    {
        ::close(status[0]);
        return false;
    }
    int childStatus = 0;
    while (::waitpid(child, &childStatus, 0) < 0 && errno == EINTR)
    {
    }
    int execError = 0;
    ssize_t got;
    while ((got = ::read(status[0], &execError, sizeof execError)) < 0 && errno == EINTR)
    {
    }
    ::close(status[0]);
    return got == 0;
}
} // namespace

std::vector<std::string> ShellCommandFor(const std::string& target)
{
    if (target.empty())
        return {};
    bool isAddress = target.find("://") != std::string::npos;
    if (!isAddress)
    {
        std::string path = ResolvePath(target);
        if (IsExecutableFile(path))
            return {path.find('/') == std::string::npos ? "./" + path : path};
        if (EndsWithExe(target))
        {
            std::string bare = ResolvePath(target.substr(0, target.size() - 4));
            if (IsExecutableFile(bare))
                return {bare.find('/') == std::string::npos ? "./" + bare : bare};
            return {};
        }
        if (!IsRegularFile(path) && !IsDirectory(path))
            return {};
        return {"xdg-open", path};
    }
    return {"xdg-open", target};
}

bool ShellOpen(const std::string& target)
{
    return StartProgram(ShellCommandFor(target));
}

bool StartProgram(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return false;
    if (programStarter)
        return programStarter(argv);
    return SpawnDetached(argv);
}

void SetProgramStarter(std::function<bool(const std::vector<std::string>&)> starter)
{
    programStarter = std::move(starter);
}
} // namespace plat
