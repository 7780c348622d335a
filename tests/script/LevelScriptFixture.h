#pragma once

#include "app/PHostEngine.h"
#include "core/PSettings.h"
#include "game/PCamera.h"
#include "game/PCar.h"
#include "game/PLevel.h"
#include "game/PPlayer.h"
#include "script/PScriptArgs.h"
#include "script/PScriptState.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The engine brelock-host makes, in a fresh game folder, with a Lua state and a level of
// its own: a chase camera and a player car, and computer cars made with AddCar. What is made
// goes in reverse order: the level first, then the participants and their cars, then the
// engine.
class LevelScriptFixture : public ::testing::Test
{
  protected:
    LevelScriptFixture()
    {
        std::filesystem::current_path(folder.Path(""));
        engine = std::make_unique<CPHostEngine>();
        level = std::make_unique<CPLevel>();
        level->camera = std::make_unique<CPCamera>();
        level->levelWidth = 3000.0f;
        level->levelHeight = 3000.0f;
        player = MakeCar("player", CPPlayer::kSunguard | CPPlayer::kHumanPlayer, {});
        level->playerCar = player;
        level->activeCar = player;
        Global("Player", player);
    }

    ~LevelScriptFixture() override
    {
        level.reset();
        participants.clear();
        cars.clear();
        engine.reset();
        std::filesystem::current_path(previous);
        cfg::ResetToDefaults();
        ScriptTemp = 1.0f;
    }

    // A car participant with its physical car, not yet in the level's lists.
    CPPlayer* MakeCar(const std::string& name, uint32_t flags, const plat::Vector3& position)
    {
        auto participant = std::make_unique<CPPlayer>();
        participant->participantName = name;
        participant->participantFlags = flags;
        participant->SetPosition(position);
        auto car = std::make_unique<CPCar>(participant.get());
        participant->SetCar(car.get());
        cars.push_back(std::move(car));
        participants.push_back(std::move(participant));
        return participants.back().get();
    }

    // A computer car at the end of the level's opponent list.
    CPPlayer* AddCar(const std::string& name, float damage = 0.0f)
    {
        CPPlayer* car = MakeCar(name, 0, {});
        car->damage = damage;
        level->cars.emplace_back(car);
        return car;
    }

    void Global(const char* name, const IPObject* object)
    {
        script::PushObject(lua.Get(), object);
        lua_setglobal(lua.Get(), name);
    }

    void Run(const std::string& chunk)
    {
        std::string error;
        EXPECT_TRUE(lua.RunString(kPrelude + chunk, "=test", error)) << error;
    }

    std::string Fails(const std::string& chunk)
    {
        std::string error;
        EXPECT_FALSE(lua.RunString(chunk, "=test", error)) << chunk;
        return error;
    }

    CPCamera& Camera() const { return *level->camera; }
    CPCar& PlayerCar() const { return *player->GetCarObject(); }

    // expect(actual, wanted, what) and near(actual, wanted, what) fail the chunk with both
    // values named; pack keeps every result, nil ones too.
    static constexpr const char* kPrelude = R"(
        local function fail(actual, wanted, what)
            error(string.format("%s: got %s, wanted %s", tostring(what), tostring(actual),
                                tostring(wanted)), 3)
        end
        function expect(actual, wanted, what) if actual ~= wanted then fail(actual, wanted, what) end end
        function near(actual, wanted, what)
            if type(actual) ~= "number" or math.abs(actual - wanted) > 1e-4 then
                fail(actual, wanted, what)
            end
        end
        function pack(...) return {n = select('#', ...), ...} end
    )";

    std::filesystem::path previous = std::filesystem::current_path();
    TempFolder folder;
    std::unique_ptr<CPHostEngine> engine;
    std::vector<std::unique_ptr<CPCar>> cars;
    std::vector<std::unique_ptr<CPPlayer>> participants;
    std::unique_ptr<CPLevel> level;
    CPPlayer* player = nullptr;
    CPScriptState lua;
};
