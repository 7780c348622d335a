#include "script/HostFunctions.h"

#include "core/PSettings.h"
#include "platform/fs/Path.h"
#include "platform/shell/Shell.h"
#include "script/PScriptArgs.h"
#include "script/PScriptProcess.h"

#include <cstdio>
#include <string>

namespace script
{
namespace
{
// A game file a script names: a path below the game folder, never a rooted one or one that
// climbs out with "..".
bool IsInsideGameFolder(std::string_view name)
{
    if (name.empty() || name.front() == '/' || name.front() == '\\' ||
        name.find(':') != std::string_view::npos)
        return false;
    size_t start = 0;
    while (start <= name.size())
    {
        const size_t end = std::min(name.find_first_of("/\\", start), name.size());
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool CanOpenForReading(std::string_view name)
{
    if (!IsInsideGameFolder(name))
        return false;
    const std::string path = plat::ResolvePath(std::string(name));
    if (!plat::IsRegularFile(path))
        return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}
} // namespace

// A web address or a document, handed to the desktop's opener as one argument.
int GoURLlink(lua_State* L)
{
    const std::string_view target = StringArg(L, 1);
    plat::ShellOpen(std::string(target));
    return 0;
}

int GoURL(lua_State* L)
{
    const std::string_view target = StringArg(L, 1);
    if (CanOpenForReading(target))
        plat::ShellOpen(std::string(target));
    return 0;
}

int IsFileExists(lua_State* L)
{
    const std::string_view name = StringArg(L, 1);
    PushBool(L, CanOpenForReading(name));
    return 1;
}

int SaveLog(lua_State* L)
{
    return 0;
}

int StopScript(lua_State* L)
{
    if (CPScriptProcess* process = ObjectArgAs<CPScriptProcess>(L, 1))
        process->Stop();
    return 0;
}

int GetCurrentResolution(lua_State* L)
{
    PushNumber(L, cfg::screenWidth);
    return 1;
}
} // namespace script
