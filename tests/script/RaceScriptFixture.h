#pragma once

#include "game/PGameData.h"
#include "game/PLevel.h"
#include "script/PScriptProcess.h"
#include "tests/game/CarFixture.h"
#include "tests/script/ScriptFixture.h"

#include <memory>
#include <string>

// Scripts against a hand-built running level: the car test's physics world, sounds and flat
// ground, the game data, and a level whose cars the test places. Cars and objects are named
// to the script as globals.
struct RaceScriptTest : ScriptFixtureOn<cartest::CarTest>
{
    void SetUp() override
    {
        cartest::CarTest::SetUp();
        SetGameData(&data);
        level = std::make_unique<CPLevel>();
    }

    void TearDown() override
    {
        level.reset();
        while (!objects.empty())
            objects.pop_back();
        SetGameData(nullptr);
        cartest::CarTest::TearDown();
    }

    // A car participant on the physics world, known to the script as `global`.
    CPPlayer* Car(const char* global, const plat::Vector3& at, uint32_t flags = 0,
                  const std::string& name = "")
    {
        CPPlayer* car = BuildCar(at);
        Attach(car);
        car->participantFlags = flags;
        car->participantName = name;
        SetGlobal(global, car);
        return car;
    }

    // The level's current car, also its player car.
    CPPlayer* Current(const plat::Vector3& at, uint32_t flags = CPPlayer::kHumanPlayer)
    {
        CPPlayer* car = Car("Current", at, flags);
        level->playerCar = car;
        level->activeCar = car;
        return car;
    }

    // An opponent appended to the level's list.
    CPPlayer* Opponent(const char* global, const plat::Vector3& at, uint32_t flags,
                       const std::string& name = "")
    {
        CPPlayer* car = Car(global, at, flags, name);
        level->cars.emplace_back(car);
        return car;
    }

    // A plain object with a box of the given half size, known to the script as `global`.
    CPGameObject* Object(const char* global, const plat::Vector3& at, float half = 1.0f)
    {
        objects.push_back(std::make_unique<CPGameObject>(global));
        CPGameObject* object = objects.back().get();
        const CPBoundingBox box(plat::Vector3{}, plat::Vector3{half, half, half});
        object->CopyNodeTransform(box);
        object->GetCollisionBoxes().push_back(box);
        object->SetPosition(at);
        object->UpdateTransforms();
        SetGlobal(global, object);
        return object;
    }

    // A running script process filed under the name and categories.
    CPScriptProcess* Listener(const std::string& name, std::vector<std::string> categories = {})
    {
        auto* process = Make<CPScriptProcess>(name, categories);
        process->Register(dispatcher);
        process->Start();
        return process;
    }

    // The commands queued for the process, oldest first, as "command:parameters".
    static std::vector<std::string> Drain(CPScriptProcess* process)
    {
        std::vector<std::string> taken;
        while (process->SetNextCommand())
        {
            const CPCommandEntry* entry = process->GetCurrentCommand();
            std::string text = entry->command + ":";
            for (size_t i = 0; i < entry->parameters.size(); ++i)
                text += (i ? "," : "") + entry->parameters[i];
            taken.push_back(text);
        }
        return taken;
    }

    static plat::Vector3 BodyVelocity(const CPGameObject* object)
    {
        return DataOf(object)->rigidBody->GetVelocity();
    }

    CPGameData data;
    std::unique_ptr<CPLevel> level;
    std::vector<std::unique_ptr<CPGameObject>> objects;
};
