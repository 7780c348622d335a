#include "script/HostFunctions.h"

#include "core/PSettings.h"
#include "platform/fs/Path.h"
#include "platform/shell/Shell.h"
#include "script/PScriptArgs.h"
#include "script/PScriptProcess.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

namespace script
{
namespace
{
// "http://" or "https://" in any case, and no NUL byte, which would cut the address short.
bool IsWebAddress(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        return false;
    std::string scheme(text.substr(0, text.find("://") + 1));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "http:" || scheme == "https:";
}

// The name as GameFileNameArg answers it: empty when refused.
bool CanOpenForReading(std::string_view name)
{
    if (name.empty())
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

// A web address or a document, handed to the desktop's opener as one argument. A document is
// a file name like any other and stays inside the game folder.
int GoURLlink(lua_State* L)
{
    const std::string_view target =
        IsWebAddress(StringArg(L, 1)) ? StringArg(L, 1) : GameFileNameArg(L, 1);
    if (!target.empty())
        plat::ShellOpen(std::string(target));
    return 0;
}

int GoURL(lua_State* L)
{
    const std::string_view target = GameFileNameArg(L, 1);
    if (CanOpenForReading(target))
        plat::ShellOpen(std::string(target));
    return 0;
}

int IsFileExists(lua_State* L)
{
    const std::string_view name = GameFileNameArg(L, 1);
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
        process->RequestStop();
    return 0;
}

int GetCurrentResolution(lua_State* L)
{
    PushNumber(L, cfg::screenWidth);
    return 1;
}
} // namespace script
