/*
 * Carries script calls over to the input manager: switching action handling, rebinding, listing,
 * and writing or reading the bindings file. The manager is fetched in each call that needs it, and
 * a missing one is tolerated. Failures of the file calls go to the error log and are not answered
 * to the script. The mouse setting is separate and lives in the configuration.
 */
#include "script/InputFunctions.h"

#include "core/PErrorLog.h"
#include "core/PSettings.h"
#include "core/PTime.h"
#include "interface/PInputManager.h"
#include "platform/Result.h"
#include "script/PScriptArgs.h"

#include <string>

namespace script
{
namespace
{
// The script gets no result from saving, so this entry is what tells of a failure.
void ReportUnwritten(int32_t result)
{
    if (plat::Failed(result))
        GetErrorLog()->Write(0, std::string("The key bindings could not be written to ") +
                                    CPInputManager::kActionsFile);
}
} // namespace

int SetActions(lua_State* L)
{
    const bool enabled = BoolArg(L, 1);
    if (CPInputManager* input = GetInputManager())
        input->actionsEnabled = enabled;
    // Time is set to stand still for this step whichever way the switch goes, and even without an
    // input manager.
    FrameStep = 0.0f;
    return 0;
}

// Only raises the flag; none of these functions lowers it again.
int SetAssignKey(lua_State*)
{
    if (CPInputManager* input = GetInputManager())
        input->assignKey = true;
    return 0;
}

int SetAction(lua_State* L)
{
    const std::string_view action = StringArg(L, 1);
    const std::string_view key = StringArg(L, 2);
    if (CPInputManager* input = GetInputManager())
        input->RebindAction(std::string(action), std::string(key));
    return 0;
}

int GetActionNames(lua_State* L)
{
    // Emptying the stack gives the results fixed places: the count at 1, the key texts at 2 and
    // the labels at 3. The writes by index below rely on that.
    lua_settop(L, 0);
    CPInputManager* input = GetInputManager();
    PushNumber(L, input ? double(input->actions.size()) : 0.0);
    NewList(L);
    NewList(L);
    if (!input)
        return 3;
    // A listed action the map lacks gives empty texts and is not added to the map.
    static const CPActionBinding none;
    // Lua lists start at 1. Both lists use the same slot for an action, so a script can read them
    // side by side.
    int slot = 1;
    for (const std::string& name : input->actionNames)
    {
        const auto found = input->actions.find(name);
        const CPActionBinding& binding = found != input->actions.end() ? found->second : none;
        lua_pushlstring(L, binding.keyText.data(), binding.keyText.size());
        lua_rawseti(L, 2, slot);
        lua_pushlstring(L, binding.label.data(), binding.label.size());
        lua_rawseti(L, 3, slot);
        ++slot;
    }
    return 3;
}

int SaveActions(lua_State*)
{
    if (CPInputManager* input = GetInputManager())
        ReportUnwritten(input->SaveActionsFile());
    return 0;
}

int UpdateActions(lua_State*)
{
    if (CPInputManager* input = GetInputManager())
        ReportUnwritten(input->UpdateActionsFile());
    return 0;
}

// A refused name arrives empty and is passed over without a log entry; only a failed read is
// logged.
int LoadActions(lua_State* L)
{
    const std::string_view fileName = GameFileNameArg(L, 1);
    if (CPInputManager* input = GetInputManager();
        input && !fileName.empty() && plat::Failed(input->ReadActionsFile(std::string(fileName))))
        GetErrorLog()->Write(0, "The key bindings could not be read from " + std::string(fileName));
    return 0;
}

int GetMouse(lua_State* L)
{
    PushNumber(L, cfg::mouse);
    return 1;
}

int SetMouse(lua_State* L)
{
    cfg::mouse = FloatArg(L, 1);
    return 0;
}
} // namespace script
