#pragma once

#include <lua.hpp>

#include <string>

// A Lua state with the standard libraries and the engine's script functions, running
// chunks in protected mode. Only Lua source is loaded, never a precompiled chunk. A failure answers false with the error message followed by
// the traceback of where it happened.
class CPScriptState
{
  public:
    CPScriptState();
    ~CPScriptState();
    CPScriptState(const CPScriptState&) = delete;
    CPScriptState& operator=(const CPScriptState&) = delete;

    lua_State* Get() const { return state; }

    bool RunString(const std::string& chunk, const std::string& chunkName, std::string& error);
    bool RunFile(const std::string& path, std::string& error);
    bool HasGlobalFunction(const char* name) const;
    // Calls the global function with one number; a missing function is an error.
    bool CallGlobal(const char* name, double argument, std::string& error);

  private:
    // Calls the function on the top with `arguments` values above it.
    bool ProtectedCall(int arguments, std::string& error);
    bool TakeError(std::string& error);

    lua_State* state = nullptr;
};
