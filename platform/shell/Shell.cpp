#include "platform/shell/Shell.h"

#include "platform/fs/Path.h"
#include "platform/text/Utf8.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plat
{
namespace
{
constexpr const char* kOpener = "xdg-open";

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

// The real path of a program of the game folder, or empty when there is none to run.
std::string FindFolderProgram(const std::string& name)
{
    const std::string path = ResolvePath(name);
    if (IsExecutableFile(path))
        return path;
    if (!EndsWithExe(name))
        return {};
    const std::string bare = ResolvePath(name.substr(0, name.size() - 4));
    return IsExecutableFile(bare) ? bare : std::string();
}

// A relative path is handed over as "./path", so that neither the opener nor a script's
// interpreter can take a name starting with "-" for an option.
std::string AsPathArgument(const std::string& path)
{
    return path.front() == '/' ? path : "./" + path;
}

// Bytes of a text; none when the length is 0.
struct ByteSpan
{
    size_t start = 0;
    size_t length = 0;
};

// The first character of the text that a terminal or the opener could act on: a C0 or C1
// control, DEL, or bytes that are no valid UTF-8 (a terminal may take a lone 0x9B, or an
// overlong form, for a control); none when the text holds no such character.
ByteSpan FirstControl(std::string_view text)
{
    for (size_t at = 0; at < text.size();)
    {
        const Utf8Character character = ReadUtf8Character(text, at);
        const std::optional<char32_t> code = character.code;
        if (!code || *code < 0x20 || (*code >= 0x7F && *code <= 0x9F))
            return {at, character.length};
        at += character.length;
    }
    return {};
}

// A name or address as a message shows it: each control is shown as '?', since it would act
// on the terminal, and a script's text may be any length.
std::string Quoted(std::string_view text)
{
    constexpr size_t kShown = 200;
    std::string quoted = "\"";
    std::string_view rest = text.substr(0, kShown);
    for (ByteSpan control = FirstControl(rest); control.length != 0; control = FirstControl(rest))
    {
        quoted.append(rest.substr(0, control.start)).push_back('?');
        rest.remove_prefix(control.start + control.length);
    }
    quoted.append(rest);
    quoted += text.size() > kShown ? "...\"" : "\"";
    return quoted;
}

void ReportFailure(const std::string& what)
{
    std::cerr << program_invocation_short_name << ": " << what << '\n';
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

bool IsWebAddress(std::string_view text)
{
    if (FirstControl(text).length != 0)
        return false;
    const size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos)
        return false;
    std::string scheme(text.substr(0, schemeEnd));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http" || scheme == "https";
}

bool LaunchProgram(const std::string& name)
{
    const std::string path = FindFolderProgram(name);
    if (!path.empty() && StartProgram({AsPathArgument(path)}))
        return true;
    ReportFailure("could not start " + Quoted(name));
    return false;
}

bool OpenDocument(const std::string& name)
{
    const std::string path = ResolvePath(name);
    if ((IsRegularFile(path) || IsDirectory(path)) && StartProgram({kOpener, AsPathArgument(path)}))
        return true;
    ReportFailure("could not open " + Quoted(name));
    return false;
}

bool OpenWebAddress(const std::string& address)
{
    if (!IsWebAddress(address))
    {
        ReportFailure("refused to open " + Quoted(address) + ": not an http or https address");
        return false;
    }
    if (StartProgram({kOpener, address}))
        return true;
    ReportFailure("could not open " + Quoted(address));
    return false;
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
