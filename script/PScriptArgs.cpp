/*
 * Moves values between the Lua stack and C++: arguments are read by index, results are pushed on
 * top. Readers that go through luaL_check calls or StringArg can raise an error, while the lenient
 * ones fall back to 0 or false. The list helpers expect their table on top of the stack and leave
 * it there, so calls can follow one another.
 */
#include "script/PScriptArgs.h"

#include "core/PErrorLog.h"
#include "core/PObjectList.h"
#include "core/PStringUtil.h"

#include <cmath>
#include <limits>

namespace script
{
std::string_view GameFileNameArg(lua_State* L, int index)
{
    const std::string_view name = StringArg(L, index);
    if (IsGameFileName(name))
        return name;
    GetErrorLog()->Write(0, "Refused the file name \"" + std::string(name) +
                                "\": it does not stay inside the game folder");
    return {};
}

double CheckNumberArg(lua_State* L, int index)
{
    return luaL_checknumber(L, index);
}

double NumberArg(lua_State* L, int index)
{
    return lua_tonumber(L, index);
}

int32_t ToInt32(double value)
{
    constexpr double low = std::numeric_limits<int32_t>::min();
    constexpr double high = std::numeric_limits<int32_t>::max();
    // Tested first because NaN fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(value))
        return 0;
    if (value <= low)
        return std::numeric_limits<int32_t>::min();
    if (value >= high)
        return std::numeric_limits<int32_t>::max();
    // Strictly inside the range by now, so the cast is defined: -2.7 gives -2, while 3e9 was
    // already answered as 2147483647.
    return static_cast<int32_t>(value);
}

int32_t IntArg(lua_State* L, int index)
{
    return ToInt32(lua_tonumber(L, index));
}

float FloatArg(lua_State* L, int index)
{
    return static_cast<float>(lua_tonumber(L, index));
}

bool BoolArg(lua_State* L, int index)
{
    return lua_toboolean(L, index) != 0;
}

void PushString(lua_State* L, const char* text)
{
    if (text)
        lua_pushstring(L, text);
    else
        lua_pushnil(L);
}

void PushString(lua_State* L, std::string_view text)
{
    // The length is passed on, so NUL bytes inside the text survive; the overload for const char*
    // stops at the first one.
    lua_pushlstring(L, text.data(), text.size());
}

void PushObject(lua_State* L, const IPObject* object)
{
    const uint64_t handle = CPObjectList::Global().HandleOf(object);
    // A handle in the form of a pointer, not an address: it must never be dereferenced, and
    // ObjectArg turns it back into an object.
    lua_pushlightuserdata(L, reinterpret_cast<void*>(uintptr_t(handle)));
}

int PushStrings(lua_State* L, const std::vector<std::string>& items)
{
    // One slot more than the items for the error message, should it come to that.
    if (items.size() >= static_cast<size_t>(std::numeric_limits<int>::max()) ||
        !lua_checkstack(L, static_cast<int>(items.size()) + 1))
    {
        lua_pushfstring(L, "too many results (%d)", static_cast<int>(items.size()));
        // The message has to stay on top of the stack, since FinishResults raises whatever is
        // there.
        return -1;
    }
    for (const std::string& item : items)
        lua_pushlstring(L, item.data(), item.size());
    return static_cast<int>(items.size());
}

int FinishResults(lua_State* L, int count)
{
    // lua_error does not return, so the caller's strings and vectors must be destroyed before this
    // call, as a helper function's locals are.
    return count < 0 ? lua_error(L) : count;
}

void NewList(lua_State* L)
{
    lua_newtable(L);
}

void SetListItem(lua_State* L, int key, double value)
{
    lua_pushnumber(L, value);
    // Stores the value in the table just below it and pops it, without calling metamethods.
    lua_rawseti(L, -2, key);
}

void SetListItem(lua_State* L, int key, std::string_view value)
{
    lua_pushlstring(L, value.data(), value.size());
    lua_rawseti(L, -2, key);
}

void SetListFlag(lua_State* L, int key, bool value)
{
    lua_pushboolean(L, value ? 1 : 0);
    lua_rawseti(L, -2, key);
}

int ReturnLastArgument(lua_State* L)
{
    if (lua_gettop(L) > 0)
        return 1;
    // Without arguments the topmost value is the running function itself.
    lua_Debug frame;
    // The "f" option pushes the running function, which becomes the single result.
    if (lua_getstack(L, 0, &frame) && lua_getinfo(L, "f", &frame))
        return 1;
    lua_pushnil(L);
    return 1;
}
} // namespace script
