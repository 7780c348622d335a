/*
 * Owns one Lua state and runs chunks and global functions in it. Loading leaves either a function
 * or a message on the stack; ProtectedCall runs the function under a traceback handler, and
 * TakeError turns a message into the caller's string. Each public call leaves the stack as high as
 * it found it.
 */
#include "script/PScriptState.h"

#include "script/PScriptLoaders.h"
#include "script/PScriptTables.h"

namespace
{
// Raw, so that a script's metatable on the globals cannot raise outside a protected call.
void PushRawGlobal(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// Message handler: the error text with the traceback of the failing call.
int AddTraceback(lua_State* L)
{
    // Numbers pass this test too, since Lua converts them to strings; a table, nil or boolean is
    // replaced by a text naming its type.
    if (!lua_isstring(L, 1))
    {
        lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
        lua_replace(L, 1);
    }
    // Scripts can overwrite or clear the debug global, so both it and its traceback field are
    // checked before use; without them the plain message is returned.
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1))
    {
        lua_getfield(L, -1, "traceback");
        if (lua_isfunction(L, -1))
        {
            lua_pushvalue(L, 1);
            // Level 1 would be this handler itself, so the traceback starts at level 2, the
            // function that was running when the error was raised.
            lua_pushinteger(L, 2);
            lua_call(L, 2, 1);
            return 1;
        }
    }
    lua_settop(L, 1);
    return 1;
}
} // namespace

CPScriptState::CPScriptState() : state(luaL_newstate())
{
    // The state stays null when Lua cannot allocate it; the run, call and lookup methods test for
    // that before touching it.
    if (!state)
        return;
    luaL_openlibs(state);
    InstallTextOnlyLoaders(state);
    RegisterScriptFunctions(state);
}

CPScriptState::~CPScriptState()
{
    if (state)
        lua_close(state);
}

bool CPScriptState::TakeError(std::string& error)
{
    size_t length = 0;
    const char* text = lua_tolstring(state, -1, &length);
    // Copied before the pop, after which Lua may collect the string; the explicit length keeps
    // embedded zero bytes.
    error = text ? std::string(text, length) : std::string("unknown error");
    lua_pop(state, 1);
    // The constant false lets callers return the result of this call directly as their own
    // failure.
    return false;
}

bool CPScriptState::ProtectedCall(int arguments, std::string& error)
{
    // With one argument on an otherwise empty stack the top is 2 and the function sits at 1. The
    // handler is inserted at 1, moving the function to 2 and the argument to 3. lua_pcall consumes
    // those two and, on failure, leaves the message at 2; removing index 1 then puts the message
    // on top for TakeError.
    const int function = lua_gettop(state) - arguments;
    lua_pushcfunction(state, AddTraceback);
    lua_insert(state, function);
    const int status = lua_pcall(state, arguments, 0, function);
    lua_remove(state, function);
    return status == 0 || TakeError(error);
}

bool CPScriptState::RunString(const std::string& chunk, const std::string& chunkName,
                              std::string& error)
{
    if (!state)
    {
        error = "no Lua state";
        return false;
    }
    if (LoadTextChunk(state, chunk.data(), chunk.size(), chunkName.c_str()) != 0)
        return TakeError(error);
    return ProtectedCall(0, error);
}

bool CPScriptState::RunFile(const std::string& path, std::string& error)
{
    if (!state)
    {
        error = "no Lua state";
        return false;
    }
    if (LoadTextFile(state, path.c_str()) != 0)
        return TakeError(error);
    return ProtectedCall(0, error);
}

bool CPScriptState::HasGlobalFunction(const char* name) const
{
    if (!state)
        return false;
    PushRawGlobal(state, name);
    const bool found = lua_isfunction(state, -1);
    lua_pop(state, 1);
    return found;
}

bool CPScriptState::CallGlobal(const char* name, double argument, std::string& error)
{
    if (!state)
    {
        error = "no Lua state";
        return false;
    }
    // A missing global pushes nil, and calling nil fails inside lua_pcall, so it comes back as an
    // ordinary error message.
    PushRawGlobal(state, name);
    lua_pushnumber(state, argument);
    return ProtectedCall(1, error);
}
