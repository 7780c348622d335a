#include "app/PHost.h"

#include "app/PHostEngine.h"
#include "core/PObjectList.h"
#include "core/PTaskManager.h"
#include "core/PTime.h"
#include "script/PScriptProcess.h"
#include "script/PScriptState.h"

#include <charconv>
#include <limits>
#include <memory>
#include <ostream>

namespace
{
template <class T> bool ParseWhole(const std::string& text, T& value)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

bool ParseFrames(const std::string& text, int32_t& frames)
{
    return ParseWhole(text, frames) && frames >= 0;
}

bool ParseStep(const std::string& text, double& step)
{
    // The engine keeps the step as a float.
    return ParseWhole(text, step) && step >= 0.0 && step <= std::numeric_limits<float>::max();
}

bool Report(std::ostream& errors, const std::string& error)
{
    errors << error << '\n';
    return false;
}

bool RunFrames(CPScriptState& lua, CPTaskManager& tasks, const CPHostOptions& options,
               std::ostream& errors)
{
    std::string error;
    for (int32_t frame = 0; frame < options.frames; ++frame)
    {
        FrameStep = static_cast<float>(options.step);
        TotalTime += options.step;
        ++FrameSerial;
        tasks.RunFrame();
        // The script sees the same step that GetDeltaTime answers.
        if (lua.HasGlobalFunction("OnFrame") && !lua.CallGlobal("OnFrame", FrameStep, error))
            return Report(errors, error);
        DeleteAllPending();
    }
    return true;
}

bool RunScript(const CPHostOptions& options, CPTaskManager& tasks, CPScriptProcess& process,
               std::ostream& errors)
{
    CPScriptState lua;
    if (!lua.Get())
        return Report(errors, "cannot create the Lua state");
    lua_pushlightuserdata(lua.Get(), &process);
    lua_setglobal(lua.Get(), "ScriptProcess");

    std::string error;
    if (!lua.RunFile(options.script, error))
        return Report(errors, error);
    return RunFrames(lua, tasks, options, errors);
}
} // namespace

const char* HostUsage()
{
    return "usage: brelock-host [--frames N] [--step SECONDS] SCRIPT.lua\n";
}

bool ParseHostOptions(const std::vector<std::string>& arguments, CPHostOptions& options)
{
    options = CPHostOptions();
    bool haveScript = false;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--frames" && hasValue)
        {
            if (!ParseFrames(arguments[++i], options.frames))
                return false;
        }
        else if (argument == "--step" && hasValue)
        {
            if (!ParseStep(arguments[++i], options.step))
                return false;
        }
        else if (argument.empty() || argument[0] == '-' || haveScript)
            return false;
        else
        {
            options.script = argument;
            haveScript = true;
        }
    }
    return haveScript;
}

int RunHost(const CPHostOptions& options, std::ostream& errors)
{
    // On the heap: the stand-in device and managers are large.
    auto engine = std::make_unique<CPHostEngine>();
    CPScriptProcess process("main", {"main"});
    process.Register(engine->dispatcher);
    engine->tasks.AddTask(&process);
    return RunScript(options, engine->tasks, process, errors) ? 0 : 1;
}
