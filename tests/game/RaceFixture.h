#pragma once

#include "core/PCommandDispatcher.h"
#include "core/PCommandReceiver.h"
#include "core/PTaskManager.h"
#include "core/PTime.h"
#include "game/PAIManager.h"
#include "game/PCamera.h"
#include "game/PGameData.h"
#include "game/PLevel.h"
#include "game/PLine.h"
#include "game/PSpline.h"
#include "tests/game/CarFixture.h"
#include "tests/game/PathFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace racetest
{
// A level over the car fixture's world with the game data, the task manager, the computer
// drivers and receivers standing in for the interface and the scripts that hear the race.
class RaceTest : public cartest::CarTest
{
  protected:
    void SetUp() override
    {
        cartest::CarTest::SetUp();
        SetCommandDispatcher(&dispatcher);
        SetTaskManager(&tasks);
        SetGameData(&data);
        SetAIManager(&drivers);
        for (auto* receiver : {&gameInterface, &jeep, &script, &gameMenu})
            receiver->Start();
        dispatcher.RegisterName("game_interface", &gameInterface);
        dispatcher.RegisterName("jeep", &jeep);
        dispatcher.RegisterName("gamemenu", &gameMenu);
        dispatcher.AddToCategory("main", &script);
        level = std::make_unique<CPLevel>();
        level->rollingDemo = false;
        level->levelTimeLeft = 600.0f;
        level->camera = std::make_unique<CPCamera>();
    }

    void TearDown() override
    {
        level.reset();
        drivers.ResetAll();
        tasks.KillAll();
        tasks.RunFrame();
        SetAIManager(nullptr);
        SetGameData(nullptr);
        SetTaskManager(nullptr);
        SetCommandDispatcher(nullptr);
        cartest::CarTest::TearDown();
    }

    // The centre path through the points; the start line crosses its second line's centre
    // along y.
    void SetTrack(const std::vector<plat::Vector3>& points)
    {
        auto reader = files.Open({PathFiles::Polyline(points, true)});
        level->centerPath = std::make_unique<CPSpline>();
        level->centerPath->Load(*reader);
        const auto& lines = level->centerPath->GetLines();
        level->startLineCentre = lines.size() > 1 ? lines[1]->centre : plat::Vector3{};
        level->startLineVector = {0.0f, 10.0f, 3.0f};
    }

    // A car participant without physics, moved by hand.
    CPPlayer* Walker(const plat::Vector3& at, const std::string& name = "walker")
    {
        walkers.push_back(std::make_unique<CPPlayer>());
        walkers.back()->SetName(name);
        walkers.back()->SetPosition(at);
        return walkers.back().get();
    }

    void Frame(float step)
    {
        FrameStep = step;
        level->UpdateRace();
    }

    // Every command the receivers got since the last call, as "receiver command params"
    // (parameters joined by "|"), receiver by receiver.
    std::vector<std::string> Heard()
    {
        std::vector<std::string> events;
        const std::pair<const char*, CPCommandReceiver*> receivers[] = {
            {"game_interface", &gameInterface}, {"jeep", &jeep}, {"main", &script},
            {"gamemenu", &gameMenu}};
        for (const auto& [name, receiver] : receivers)
            while (receiver->SetNextCommand())
            {
                const CPCommandEntry& entry = *receiver->GetCurrentCommand();
                std::string text = std::string(name) + " " + entry.command;
                for (size_t i = 0; i < entry.parameters.size(); ++i)
                    text += (i == 0 ? " " : "|") + entry.parameters[i];
                events.push_back(text);
            }
        return events;
    }

    CPCommandDispatcher dispatcher;
    CPTaskManager tasks;
    CPGameData data;
    CPAIManager drivers;
    CPCommandReceiver gameInterface;
    CPCommandReceiver jeep;
    CPCommandReceiver script;
    CPCommandReceiver gameMenu;
    PathFiles files;
    std::vector<std::unique_ptr<CPPlayer>> walkers;
    std::unique_ptr<CPLevel> level;
};
} // namespace racetest
