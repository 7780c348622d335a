#include "script/HostFunctions.h"

#include "core/PSettings.h"
#include "platform/fs/Path.h"
#include "platform/shell/Shell.h"
#include "script/PScriptArgs.h"
#include "script/PScriptProcess.h"

#include <cstdio>
#include <string>
#include <strings.h>

namespace script
{
namespace
{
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

// A text starting with "www." that names nothing in the game folder is a web address written
// without its scheme, as menus often give it and the desktop's opener takes it.
bool IsAddressWithoutScheme(std::string_view text)
{
    if (text.size() < 4 || ::strncasecmp(text.data(), "www.", 4) != 0)
        return false;
    if (!plat::IsGameFileName(text))
        return true;
    const std::string path = plat::ResolvePath(std::string(text));
    return !plat::IsRegularFile(path) && !plat::IsDirectory(path);
}
} // namespace

// A web address or a document, handed to the desktop's opener; nothing a script names is ever
// run as a program. A document is a file name like any other and stays inside the game folder.
int GoURLlink(lua_State* L)
{
    const std::string_view text = StringArg(L, 1);
    if (plat::IsWebAddress(text))
    {
        plat::OpenWebAddress(std::string(text));
        return 0;
    }
    if (IsAddressWithoutScheme(text))
    {
        plat::OpenWebAddress("http://" + std::string(text));
        return 0;
    }
    const std::string_view name = GameFileNameArg(L, 1);
    if (!name.empty())
        plat::OpenDocument(std::string(name));
    return 0;
}

int GoURL(lua_State* L)
{
    const std::string_view name = GameFileNameArg(L, 1);
    if (CanOpenForReading(name))
        plat::OpenDocument(std::string(name));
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
