#include "script/PScriptLoaders.h"

#include "platform/fs/FileIo.h"

#include <cstdio>
#include <cstring>

// No C++ object with a destructor may be live here when Lua raises an error: its longjmp
// would skip the destructor.
namespace
{
const char* ShownName(const char* name)
{
    return name[0] == '@' || name[0] == '=' ? name + 1 : "string";
}

int RefusePrecompiled(lua_State* L, const char* name)
{
    lua_pushfstring(L, "%s: precompiled Lua chunk refused: only Lua source is loaded",
                    ShownName(name));
    return LUA_ERRSYNTAX;
}

// The standard loaders' "cannot open" for a missing file, and the reason for any other.
int RefuseFile(lua_State* L, const char* shown, plat::OpenRefusal refusal)
{
    switch (refusal)
    {
    case plat::OpenRefusal::kNotRegular:
        lua_pushfstring(L, "cannot read %s: not a regular file", shown);
        break;
    case plat::OpenRefusal::kTooLarge:
        lua_pushfstring(L, "cannot read %s: larger than %d bytes", shown,
                        static_cast<int>(kScriptSizeLimit));
        break;
    default:
        lua_pushfstring(L, "cannot open %s", shown);
        break;
    }
    return LUA_ERRFILE;
}

// nil and the message on failure, as the standard loaders answer.
int LoadResult(lua_State* L, int status)
{
    if (status == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int TextLoadString(lua_State* L)
{
    size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    const char* name = luaL_optstring(L, 2, text);
    return LoadResult(L, LoadTextChunk(L, text, size, name));
}

// The reader function's pieces are joined first, so the whole chunk is checked at once. They
// gather in one buffer: joining each piece onto the text so far would copy the text again for
// every piece.
int TextLoad(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* name = luaL_optstring(L, 2, "=(load)");
    lua_settop(L, 2);
    luaL_Buffer chunk;
    luaL_buffinit(L, &chunk);
    for (;;)
    {
        lua_pushvalue(L, 1);
        if (lua_pcall(L, 0, 1, 0) != 0)
            return LoadResult(L, LUA_ERRRUN);
        if (lua_isnil(L, -1))
        {
            lua_pop(L, 1);
            break;
        }
        if (!lua_isstring(L, -1))
        {
            lua_pushliteral(L, "reader function must return a string");
            return LoadResult(L, LUA_ERRRUN);
        }
        if (lua_objlen(L, -1) == 0)
        {
            lua_pop(L, 1);
            break;
        }
        luaL_addvalue(&chunk);
    }
    luaL_pushresult(&chunk);
    size_t size = 0;
    const char* text = lua_tolstring(L, -1, &size);
    return LoadResult(L, LoadTextChunk(L, text, size, name));
}

int TextLoadFile(lua_State* L)
{
    return LoadResult(L, LoadTextFile(L, luaL_optstring(L, 1, nullptr)));
}

int TextDoFile(lua_State* L)
{
    const char* path = luaL_optstring(L, 1, nullptr);
    const int base = lua_gettop(L);
    if (LoadTextFile(L, path) != 0)
        lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - base;
}

// Whether something stands at the path that can be opened; LoadTextFile then says why it is
// refused, if it is. Opening does not block on a pipe.
bool Readable(const char* path)
{
    plat::OpenRefusal refusal = plat::OpenRefusal::kNone;
    if (std::FILE* file = plat::OpenRegularFile(path, kScriptSizeLimit, refusal))
        std::fclose(file);
    return refusal != plat::OpenRefusal::kCannotOpen;
}

// The Lua file searcher of require: each template of package.path with '?' standing for the
// module name, dots turned into directory separators. The package table is upvalue 1.
int TextLuaSearcher(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    lua_getfield(L, lua_upvalueindex(1), "path");
    const char* templates = lua_tostring(L, -1);
    if (!templates)
        luaL_error(L, LUA_QL("package.path") " must be a string");
    name = luaL_gsub(L, name, ".", LUA_DIRSEP);
    lua_pushliteral(L, ""); // the files tried, for the message when none is found
    const int tried = lua_gettop(L);
    while (*templates)
    {
        const char* end = std::strchr(templates, *LUA_PATHSEP);
        const size_t length = end ? static_cast<size_t>(end - templates) : std::strlen(templates);
        lua_pushlstring(L, templates, length);
        templates += end ? length + 1 : length;
        const char* path = luaL_gsub(L, lua_tostring(L, -1), LUA_PATH_MARK, name);
        lua_remove(L, -2);
        if (Readable(path))
        {
            if (LoadTextFile(L, path) != 0)
                luaL_error(L, "error loading module " LUA_QS " from file " LUA_QS ":\n\t%s",
                           lua_tostring(L, 1), path, lua_tostring(L, -1));
            return 1;
        }
        lua_pushfstring(L, "\n\tno file " LUA_QS, path);
        lua_remove(L, -2);
        lua_concat(L, 2);
        lua_settop(L, tried);
    }
    return 1;
}
} // namespace

int LoadTextChunk(lua_State* L, const char* text, size_t size, const char* name)
{
    if (size > 0 && text[0] == LUA_SIGNATURE[0])
        return RefusePrecompiled(L, name);
    return luaL_loadbuffer(L, text, size, name);
}

int LoadTextFile(lua_State* L, const char* path)
{
    // Standard input is read as the file it stands for, under the same rules: a terminal or a
    // pipe could hold the load for ever.
    const char* shown = path ? path : "stdin";
    plat::OpenRefusal refusal = plat::OpenRefusal::kNone;
    std::FILE* file = plat::OpenRegularFile(path ? path : "/dev/stdin", kScriptSizeLimit, refusal);
    if (!file)
        return RefuseFile(L, shown, refusal);
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    char piece[LUAL_BUFFERSIZE];
    size_t total = 0;
    size_t read = 0;
    // The file may have grown since it was measured: the read stops past the limit.
    while (total <= kScriptSizeLimit && (read = std::fread(piece, 1, sizeof piece, file)) > 0)
    {
        luaL_addlstring(&buffer, piece, read);
        total += read;
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    luaL_pushresult(&buffer);
    if (failed || total > kScriptSizeLimit)
    {
        lua_pop(L, 1);
        if (failed)
        {
            lua_pushfstring(L, "cannot read %s", shown);
            return LUA_ERRFILE;
        }
        return RefuseFile(L, shown, plat::OpenRefusal::kTooLarge);
    }
    size_t size = 0;
    const char* text = lua_tolstring(L, -1, &size);
    // A first line starting with '#' is skipped; its line break stays, so that line numbers
    // are unchanged. The chunk's code begins after it.
    size_t start = 0;
    size_t code = 0;
    if (size > 0 && text[0] == '#')
    {
        const void* lineEnd = std::memchr(text, '\n', size);
        start = lineEnd ? static_cast<size_t>(static_cast<const char*>(lineEnd) - text) : size;
        code = start + 1;
    }
    if (path)
        lua_pushfstring(L, "@%s", path);
    else
        lua_pushliteral(L, "=stdin");
    const bool precompiled = code < size && text[code] == LUA_SIGNATURE[0];
    const char* name = lua_tostring(L, -1);
    const int status = precompiled ? RefusePrecompiled(L, name)
                                   : LoadTextChunk(L, text + start, size - start, name);
    lua_replace(L, -3); // the function or the message takes the text's place
    lua_pop(L, 1);
    return status;
}

void InstallTextOnlyLoaders(lua_State* L)
{
    lua_register(L, "dofile", TextDoFile);
    lua_register(L, "loadfile", TextLoadFile);
    lua_register(L, "loadstring", TextLoadString);
    lua_register(L, "load", TextLoad);

    lua_getglobal(L, "package");
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        return;
    }
    lua_getfield(L, -1, "loaders");
    if (lua_istable(L, -1))
    {
        lua_pushvalue(L, -2);
        lua_pushcclosure(L, TextLuaSearcher, 1);
        lua_rawseti(L, -2, 2);
    }
    lua_pop(L, 2);
}
