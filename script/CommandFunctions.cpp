/*
 * Lua entry points through which scripts send commands and read those addressed to a receiver.
 * Sending goes through the global dispatcher, which is given the target by name, by category or as
 * an object, together with a command and one parameter string. On the receiving side,
 * SetNextCommand asks the receiver to move on, and the two getters then read whichever entry is
 * current.
 */
#include "script/CommandFunctions.h"

#include "core/PCommandDispatcher.h"
#include "core/PCommandReceiver.h"
#include "core/PGameObject.h"
#include "script/PScriptArgs.h"

#include <string>

namespace
{
// Null stands both for an argument that is no receiver and for a receiver without a current
// command, so callers need one check.
const CPCommandEntry* CurrentCommandOf(lua_State* L, int index)
{
    auto* process = script::ObjectArgAs<CPCommandReceiver>(L, index);
    return process ? process->GetCurrentCommand() : nullptr;
}
} // namespace

namespace script
{
int SendCommandByName(lua_State* L)
{
    const std::string_view name = StringArg(L, 1);
    const std::string_view command = StringArg(L, 2);
    const std::string_view params = StringArg(L, 3);
    if (CPCommandDispatcher* dispatcher = GetCommandDispatcher())
        dispatcher->SendByName(std::string(name), std::string(command), std::string(params));
    return 0;
}

int SendCommandByCategory(lua_State* L)
{
    const std::string_view category = StringArg(L, 1);
    const std::string_view command = StringArg(L, 2);
    const std::string_view params = StringArg(L, 3);
    if (CPCommandDispatcher* dispatcher = GetCommandDispatcher())
        dispatcher->SendByCategory(std::string(category), std::string(command),
                                   std::string(params));
    return 0;
}

int SendCommandByObject(lua_State* L)
{
    auto* object = ObjectArgAs<CPGameObject>(L, 1);
    // Without a target the call ends before the other arguments are read.
    if (!object)
        return 0;
    const std::string_view command = StringArg(L, 2);
    const std::string_view params = StringArg(L, 3);
    if (CPCommandDispatcher* dispatcher = GetCommandDispatcher())
        dispatcher->SendToObject(object->GetCommandReceiver(), std::string(command),
                                 std::string(params));
    return 0;
}

int SetNextCommand(lua_State* L)
{
    auto* process = ObjectArgAs<CPCommandReceiver>(L, 1);
    // Pushes false for a missing receiver, so a script's loop on this result ends.
    PushBool(L, process && process->SetNextCommand());
    return 1;
}

int GetCurrentCommand(lua_State* L)
{
    const CPCommandEntry* entry = CurrentCommandOf(L, 1);
    if (!entry)
        return 0;
    PushString(L, std::string_view(entry->command));
    return 1;
}

int GetCurrentParams(lua_State* L)
{
    const CPCommandEntry* entry = CurrentCommandOf(L, 1);
    if (!entry)
        return 0;
    // The number of results varies with the entry, one for each parameter.
    return FinishResults(L, PushStrings(L, entry->parameters));
}
} // namespace script
