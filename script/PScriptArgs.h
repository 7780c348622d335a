#pragma once

#include "core/PObject.h"
#include "core/PObjectList.h"

#include <lua.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

// How every script function reads its arguments and hands back its results.
// Helpers that can raise a Lua error do so before the caller builds anything that
// needs destroying: the error unwinds by longjmp and skips C++ destructors, so a
// function reads all its raising arguments first and keeps views, not copies.
namespace script
{
// A string, or a number converted to its text in place; anything else raises the
// standard argument error. Plain string arguments are read the same way: a function
// that uses such a string has nothing to work with otherwise. The view lives as long
// as the argument stays on the stack.
inline std::string_view StringArg(lua_State* L, int index)
{
    // Read straight off the stack; the checking call runs only to raise the error.
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    if (!text)
        text = luaL_checklstring(L, index, &length);
    return std::string_view(text, length);
}

// A file name, read as StringArg. Every function that takes a file name reads it here, so
// that names from scripts stay inside the game folder: a name that could leave it (rooted, a
// drive or scheme, a ".." step) or that holds a NUL byte is reported to the error log and
// answers an empty view, which the caller takes as "no such file".
std::string_view GameFileNameArg(lua_State* L, int index);

// A number, or a string that reads as one; anything else raises the argument error.
double CheckNumberArg(lua_State* L, int index);
// A number, or a string that reads as one; anything else (a missing argument too) is 0.
double NumberArg(lua_State* L, int index);
// Truncated toward zero; NaN gives 0 and values beyond 32 bits saturate.
int32_t ToInt32(double value);
int32_t IntArg(lua_State* L, int index);
float FloatArg(lua_State* L, int index);
// False only for nil (a missing argument too) and false; the number 0 is true.
bool BoolArg(lua_State* L, int index);

// The live engine object whose handle a light userdata holds, or null for anything else: a
// full userdata, a freed object's handle or a forged one, any other value.
inline IPObject* ObjectArg(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TLIGHTUSERDATA)
        return nullptr;
    const auto handle = reinterpret_cast<uintptr_t>(lua_touserdata(L, index));
    return CPObjectList::Global().FindByHandle(handle);
}

// The live object when it is of the kind the function works on, else null. Nearly every
// call names an object of exactly that kind: one type comparison spares it the walk of
// a dynamic_cast, which still settles derived kinds and the wrong ones.
template <class T> T* ObjectArgAs(lua_State* L, int index)
{
    IPObject* object = ObjectArg(L, index);
    if (object && typeid(*object) == typeid(T))
        return static_cast<T*>(object);
    return dynamic_cast<T*>(object);
}

inline void PushNumber(lua_State* L, double value)
{
    lua_pushnumber(L, value);
}
inline void PushBool(lua_State* L, bool value)
{
    lua_pushboolean(L, value ? 1 : 0);
}
// A null text is pushed as nil.
void PushString(lua_State* L, const char* text);
void PushString(lua_State* L, std::string_view text);
// An object reaches scripts as a light userdata holding its handle (CPObjectList), never
// reused in the run; null, or an object no longer alive, is a light userdata holding 0.
void PushObject(lua_State* L, const IPObject* object);

// Pushes one string per item and answers their count. When the stack cannot hold
// them it pushes an error message instead and answers -1, so that the caller can
// raise it with FinishResults once its own locals are gone.
int PushStrings(lua_State* L, const std::vector<std::string>& items);
// The result count of a function that ended with PushStrings; raises on -1.
int FinishResults(lua_State* L, int count);

// A new table keyed 1, 2, 3...: items are added relative to the top, so arguments
// beyond those a function names do no harm.
void NewList(lua_State* L);
void SetListItem(lua_State* L, int key, double value);
void SetListItem(lua_State* L, int key, std::string_view value);
void SetListFlag(lua_State* L, int key, bool value);

// The result of a function that answers its topmost value without pushing: its last
// argument, or the function itself when it was called without arguments.
int ReturnLastArgument(lua_State* L);
} // namespace script
