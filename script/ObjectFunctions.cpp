#include "script/ObjectFunctions.h"

#include "core/PObject.h"
#include "core/PObjectList.h"
#include "core/PTaskManager.h"
#include "core/PTime.h"
#include "core/PTokenizer.h"
#include "script/PScriptArgs.h"

#include <charconv>
#include <cstdint>

namespace
{
// Leading blanks, an optional sign, then the leading digits; no digits give 0 and a
// value beyond 64 bits names no object either.
intptr_t ReadAddress(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    if (at < text.size() && text[at] == '+')
        ++at;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    return error == std::errc() ? static_cast<intptr_t>(value) : 0;
}

int PushTokens(lua_State* L, std::string_view text, std::string_view delimiter)
{
    std::vector<std::string> tokens;
    CPTokenizer tokenizer{std::string(text), std::string(delimiter), true};
    std::string token;
    while (tokenizer.NextToken(token))
        tokens.push_back(token);
    return script::PushStrings(L, tokens);
}
} // namespace

namespace script
{
int GetDeltaTime(lua_State* L)
{
    PushNumber(L, FrameStep);
    return 1;
}

int AddRef(lua_State* L)
{
    if (IPObject* object = ObjectArg(L, 1))
        object->AddRef();
    return 0;
}

int DumpObjects(lua_State* L)
{
    return 0;
}

int Release(lua_State* L)
{
    if (IPObject* object = ObjectArg(L, 1))
        object->Release();
    return 0;
}

int PointerToString(lua_State* L)
{
    const std::string text = ObjectToText(ObjectArg(L, 1));
    PushString(L, text);
    return 1;
}

int StringToPointer(lua_State* L)
{
    const intptr_t address = ReadAddress(StringArg(L, 1));
    PushObject(L, FindLiveObject(reinterpret_cast<const void*>(address)));
    return 1;
}

int CheckString(lua_State* L)
{
    StringArg(L, 1);
    return ReturnLastArgument(L);
}

int SplitString(lua_State* L)
{
    const std::string_view text = StringArg(L, 1);
    const std::string_view delimiter = StringArg(L, 2);
    return FinishResults(L, PushTokens(L, text, delimiter));
}

int KillAllTasks(lua_State* L)
{
    if (CPTaskManager* tasks = GetTaskManager())
        tasks->KillAll();
    return 0;
}

int ToInt(lua_State* L)
{
    PushNumber(L, IntArg(L, 1));
    return 1;
}
} // namespace script
