#include "app/PHost.h"

#include "Render/PDeviceObject.h"
#include "Render/PDrawPass.h"
#include "app/PGameFileList.h"
#include "app/PHostEngine.h"
#include "app/PHostInput.h"
#include "core/PErrorLog.h"
#include "core/PObjectList.h"
#include "core/PTaskManager.h"
#include "core/PTime.h"
#include "game/PDoomedObjects.h"
#include "game/PLevel.h"
#include "interface/PInterface.h"
#include "platform/fs/FileIo.h"
#include "platform/fs/Path.h"
#include "script/PScriptArgs.h"
#include "script/PScriptObjects.h"
#include "script/PScriptProcess.h"
#include "script/PScriptState.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <ostream>
#include <utility>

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

constexpr const char* kSettingsFile = "config.cfg";

// --strict: the error log's reports go to the errors stream, and the run ends after the first.
struct FaultWatch
{
    bool seen = false;
};

// The game folder's settings are read before anything else; without them a strict run stops,
// also when the file is there but cannot be read.
void CheckSettingsFile(std::ostream& errors, FaultWatch& faults)
{
    if (plat::ReadRegularFile(plat::ResolvePath(kSettingsFile)))
        return;
    errors << "Could not read the settings " << kSettingsFile << '\n';
    faults.seen = true;
}

// Totals over the frames driven, for --stats.
struct FrameTotals
{
    CPDrawStats drawn;
    double engineSeconds = 0.0;
    double worstFrameSeconds = 0.0;
    double levelLoadSeconds = 0.0;      // the last level the script loaded
    double firstLevelLoadSeconds = 0.0; // the first one
    // The first frame after the first level load: drawing a fresh level's first frame may cost
    // what a steady frame does not.
    double firstFrameSeconds = 0.0;
    const CPLevel* loadedLevel = nullptr;
    double loadedLevelSeconds = 0.0;
    int32_t levelLoads = 0;
    bool awaitingFirstFrame = false;
    double physicsSeconds = 0.0;
    double raceSeconds = 0.0;
    int32_t frames = 0;
};

// Adds the physics world's and the current level's race updates to the totals.
void WatchUpdates(CPHostEngine& engine, FrameTotals& totals)
{
    engine.tasks.SetUpdateWatch(
        [&engine, &totals](const IPProcess* process, double seconds)
        {
            const CPLevel* level = GetCurrentLevel();
            if (process == &engine.physics)
                totals.physicsSeconds += seconds;
            else if (level && process == level->raceUpdater.get())
                totals.raceSeconds += seconds;
        });
}

// A lost device is reset between frames: every device object lets go of what the reset
// cannot keep, and makes it again once the device is back.
void RestoreLostDevice(plat::Device& device)
{
    if (device.TestCooperativeLevel() != plat::kGfxDeviceNotReset)
        return;
    LoseDeviceObjects();
    if (device.Reset() >= 0)
        ResetDeviceObjects();
}

void NoteLevelLoad(FrameTotals& totals)
{
    const CPLevel* level = GetCurrentLevel();
    if (!level)
        return;
    totals.levelLoadSeconds = level->loadSeconds;
    if (level == totals.loadedLevel && level->loadSeconds == totals.loadedLevelSeconds)
        return;
    totals.loadedLevel = level;
    totals.loadedLevelSeconds = level->loadSeconds;
    if (++totals.levelLoads == 1)
    {
        totals.firstLevelLoadSeconds = level->loadSeconds;
        totals.awaitingFirstFrame = true;
    }
}

void Add(FrameTotals& totals, const CPDrawStats& frame)
{
    totals.drawn.batches += frame.batches;
    totals.drawn.draws += frame.draws;
    totals.drawn.triangles += frame.triangles;
    totals.drawn.vertices += frame.vertices;
    totals.drawn.skyDraws += frame.skyDraws;
}

// Drives the frames until their number is reached or the script stops its own process.
bool RunFrames(CPScriptState& lua, CPHostEngine& engine, const CPScriptProcess& process,
               const CPHostOptions& options, CPHostInput& input, FrameTotals& totals,
               const FaultWatch& faults, std::ostream& errors)
{
    using Clock = std::chrono::steady_clock;
    CPDrawPass drawing(engine.render);
    std::string error;
    for (int32_t frame = 0; frame < options.frames && process.IsRunning() &&
                            !process.IsStopRequested() && !faults.seen;
         ++frame)
    {
        const Clock::time_point start = Clock::now();
        const bool firstAfterLoad = std::exchange(totals.awaitingFirstFrame, false);
        engine.timer.Advance(options.step);
        ++FrameSerial;
        // The stand-in device logs every call; the host keeps the last frame's.
        engine.device.ClearLog();
        engine.render.submittedObjects = 0;
        input.Apply(frame, engine.input);
        RestoreLostDevice(engine.device);
        engine.tasks.RunFrame();
        NoteLevelLoad(totals);
        // The script sees the same step that GetDeltaTime answers.
        if (lua.HasGlobalFunction("OnFrame") && !lua.CallGlobal("OnFrame", FrameStep, error))
        {
            // The frame is not drawn, but its batches still hold what the processes submitted:
            // they let go of it now, before the run's end deletes the level that owns it.
            engine.renderList.ClearFrame();
            DeletePendingObjects();
            return Report(errors, error);
        }
        // Drawn before pending objects go: the batches still point at what was submitted.
        Add(totals, drawing.DrawFrame());
        DeletePendingObjects();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        totals.engineSeconds += seconds;
        totals.worstFrameSeconds = std::max(totals.worstFrameSeconds, seconds);
        if (firstAfterLoad)
            totals.firstFrameSeconds = seconds;
        ++totals.frames;
    }
    return true;
}

bool RunScript(const CPHostOptions& options, CPHostEngine& engine, CPScriptProcess& process,
               CPHostInput& input, FrameTotals& totals, const FaultWatch& faults,
               std::ostream& errors)
{
    CPScriptState lua;
    if (!lua.Get())
        return Report(errors, "cannot create the Lua state");
    script::PushObject(lua.Get(), &process);
    lua_setglobal(lua.Get(), "ScriptProcess");

    std::string error;
    if (!lua.RunFile(options.script, error))
        return Report(errors, error);
    NoteLevelLoad(totals);
    return RunFrames(lua, engine, process, options, input, totals, faults, errors);
}

void PrintStats(const FrameTotals& totals, std::ostream& report)
{
    const double frames = totals.frames > 0 ? double(totals.frames) : 1.0;
    char text[1024];
    std::snprintf(text, sizeof(text),
                  "frames: %d\nbatches per frame: %.2f\ndraws per frame: %.2f\n"
                  "triangles per frame: %.2f\nvertices per frame: %.2f\n"
                  "sky draws per frame: %.2f\nengine ms per frame: %.3f\n"
                  "worst engine ms in a frame: %.3f\n"
                  "physics ms per frame: %.3f\nrace update ms per frame: %.3f\n"
                  "level load ms: %.1f\nfirst level load ms: %.1f\n"
                  "first frame ms after the first level load: %.3f\n",
                  totals.frames, double(totals.drawn.batches) / frames,
                  double(totals.drawn.draws) / frames, double(totals.drawn.triangles) / frames,
                  double(totals.drawn.vertices) / frames, double(totals.drawn.skyDraws) / frames,
                  totals.engineSeconds * 1000.0 / frames, totals.worstFrameSeconds * 1000.0,
                  totals.physicsSeconds * 1000.0 / frames, totals.raceSeconds * 1000.0 / frames,
                  totals.levelLoadSeconds * 1000.0, totals.firstLevelLoadSeconds * 1000.0,
                  totals.firstFrameSeconds * 1000.0);
    report << text;
}
} // namespace

const char* HostUsage()
{
    return "usage: brelock-host [--frames N] [--step SECONDS] [--stats] [--strict] "
           "[--files LIST] [--skyscape N] [--input FILE] SCRIPT.lua\n";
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
        else if (argument == "--skyscape" && hasValue)
        {
            if (!ParseWhole(arguments[++i], options.skyscape) || options.skyscape < 0)
                return false;
        }
        else if (argument == "--step" && hasValue)
        {
            if (!ParseStep(arguments[++i], options.step))
                return false;
        }
        else if (argument == "--input" && hasValue)
            options.input = arguments[++i];
        else if (argument == "--files" && hasValue)
            options.files = arguments[++i];
        else if (argument == "--stats")
            options.stats = true;
        else if (argument == "--strict")
            options.strict = true;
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
    return RunHost(options, *engine, errors, std::cout);
}

int RunHost(const CPHostOptions& options, CPHostEngine& engine, std::ostream& errors,
            std::ostream& report)
{
    if (!options.files.empty())
        if (const std::string fault = CPGameFileList::Check(options.files); !fault.empty())
        {
            Report(errors, fault);
            return 3;
        }
    CPHostInput input;
    std::string error;
    if (!options.input.empty() && !input.Load(options.input, error))
    {
        Report(errors, error);
        return 2;
    }
    // The script hears the interfaces' hover and mouse reports too.
    CPScriptProcess process("main", {"main", "interface"});
    process.Register(engine.dispatcher);
    // The one script stands for every script of the game: it also hears what the race sends
    // to the race interface, the menu and the player's side.
    for (const char* name : {"game_interface", "gamemenu", "jeep"})
        engine.dispatcher.RegisterName(name, &process);
    engine.tasks.AddTask(&process);
    FrameTotals totals;
    if (options.stats)
        WatchUpdates(engine, totals);
    FaultWatch faults;
    if (options.strict)
    {
        CheckSettingsFile(errors, faults);
        GetErrorLog()->SetSink(
            [&errors, &faults](int32_t, const std::string& text)
            {
                errors << text << '\n';
                faults.seen = true;
            });
    }
    // As a level loads its sky: from "Data\Clouds\skyscape<N>.txt"; a strict run hears what
    // it cannot read.
    if (options.skyscape >= 0)
        engine.render.LoadSkyscape(options.skyscape);
    const bool ran =
        !faults.seen && RunScript(options, engine, process, input, totals, faults, errors);
    engine.tasks.SetUpdateWatch(nullptr);
    // The script's interfaces name its process as their owner: they go with the run.
    DeleteAllInterfaces();
    // A level the script loaded (InitLevel) and did not delete goes with the run too, and so
    // do the objects made for the script and those it released after the last frame's end.
    DeleteCurrentLevel();
    script::DeleteMadeObjects();
    DeletePendingObjects();
    if (options.strict)
        GetErrorLog()->SetSink({});
    if (options.stats)
        PrintStats(totals, report);
    if (faults.seen)
        return 3;
    return ran ? 0 : 1;
}
