#include "script/ObjectFunctions.h"

#include "core/PObject.h"
#include "core/PObjectList.h"
#include "core/PTaskManager.h"
#include "core/PTime.h"
#include "core/PTokenizer.h"
#include "script/PScriptArgs.h"
#include "script/PScriptObjects.h"

#include <charconv>
#include <cstdint>

namespace
{
// Leading blanks, an optional sign, then the leading digits; no digits, a value below 1 or
// one beyond 64 bits names no object.
uint64_t ReadHandle(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    if (at < text.size() && text[at] == '+')
        ++at;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    return error == std::errc() && value > 0 ? static_cast<uint64_t>(value) : 0;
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
    {
        object->Release();
        // A tree made for the scripts is theirs alone: released, it is freed. Kept instead, a
        // script that makes and releases objects in a loop grew without bound.
        ReleaseMadeObject(object);
    }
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
    const uint64_t handle = ReadHandle(StringArg(L, 1));
    PushObject(L, CPObjectList::Global().FindByHandle(handle));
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
