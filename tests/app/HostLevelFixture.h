#pragma once

#include "app/PHost.h"
#include "app/PHostEngine.h"
#include "core/PObjectList.h"
#include "core/PSettings.h"
#include "game/PDoomedObjects.h"
#include "script/PScriptObjects.h"
#include "tests/core/TempFolder.h"
#include "writers/PDemoLevelWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

// brelock-host in a game folder holding the written demo level, for a script to load.
class HostLevelFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        cfg::ResetToDefaults();
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path(""));
        demolevel::Write(folder.Path(""), CPDemoLevel{});
        engine = std::make_unique<CPHostEngine>();
        engine->gameData.currentCarModel = "jeep";
    }

    void TearDown() override
    {
        engine.reset();
        std::filesystem::current_path(previous);
        cfg::ResetToDefaults();
    }

    // Runs the script for the given frames; errors holds this run's messages only.
    int Run(const std::string& script, int32_t frames = 0)
    {
        folder.Write("race.lua", script);
        CPHostOptions options;
        options.script = "race.lua";
        options.frames = frames;
        errors.str("");
        return RunHost(options, *engine, errors, report);
    }

    static size_t LiveObjects() { return CPObjectList::Global().Objects().size(); }
    // The live objects once nothing waits to be freed by a frame's end or a run's end, so a
    // count taken before a run sees only what the run itself may not leave behind.
    static size_t SettledObjects()
    {
        DeletePendingObjects();
        script::DeleteMadeObjects();
        return LiveObjects();
    }

    TempFolder folder;
    std::filesystem::path previous;
    std::unique_ptr<CPHostEngine> engine;
    std::ostringstream errors;
    std::ostringstream report;
};
