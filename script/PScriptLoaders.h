#pragma once

#include <lua.hpp>

#include <cstddef>

// The script host loads Lua source only. Lua 5.1 does not verify precompiled chunks, and a
// damaged one crashes or hangs the interpreter, so every way a chunk is loaded (the main
// script, dofile, loadfile, loadstring, load and require) refuses a binary chunk with an error
// naming it. Each Load* answers 0 with the chunk's function pushed, or a Lua status with the
// message pushed.

// A chunk held in memory; `name` as luaL_loadbuffer takes it ("@file", "=label" or source).
int LoadTextChunk(lua_State* L, const char* text, size_t size, const char* name);

// Scripts are small: a file past this is no script, and reading it whole would only eat memory.
constexpr size_t kScriptSizeLimit = size_t{16} << 20;

// A regular file of at most kScriptSizeLimit bytes (standard input when `path` is null, when it
// stands for such a file); anything else is refused with the reason. A first line starting
// with '#' is skipped, its line still counted.
int LoadTextFile(lua_State* L, const char* path);

// Puts text-only versions of dofile, loadfile, loadstring and load in place of the standard
// ones, and of the Lua file searcher of require.
void InstallTextOnlyLoaders(lua_State* L);
