#pragma once

#include "CarFixture.h"

#include "core/PCommandDispatcher.h"
#include "core/PCommandReceiver.h"
#include "core/PObjectPool.h"
#include "core/PPoolObject.h"
#include "game/PGameData.h"
#include "game/PLevel.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gameplaytest
{
using plat::Vector3;

// One object taken from the pool: its name and what it was started with.
struct Spawned
{
    std::string name;
    Vector3 start;
    Vector3 direction;
    float value = 0.0f;
    IPObject* owner = nullptr;
};

// A pooled object that only notes how it was started.
struct SpawnRecorder : IPObject, IPPoolObject
{
    SpawnRecorder(std::string poolName, std::vector<Spawned>& spawnLog)
        : name(std::move(poolName)), log(spawnLog)
    {
    }
    int32_t GetByteSize() const override { return 8; }
    std::string GetTypeName() const override { return "SpawnRecorder"; }
    CPRef ClonePooled() const override { return CPRef(new SpawnRecorder(name, log)); }
    void SetRay(const Vector3& start, const Vector3& direction, float value, CPRef owner,
                float) override
    {
        log.push_back({name, start, direction, value, owner.Get()});
    }
    std::string name;
    std::vector<Spawned>& log;
};

// The car fixture with what the gameplay talks to: a dispatcher whose named receivers and
// "level" category note every event, an object pool whose entries note every spawn, emitter
// types that note every emission, the game data and a current level.
class GameplayTest : public cartest::CarTest
{
  protected:
    static constexpr const char* kReceivers[] = {"game_interface", "main", "gamemenu", "jeep"};

    // A car of the given flags with a 2 x 4 x 1 box, its rear flares and its physical car.
    CPPlayer* Racer(uint32_t flags, const Vector3& at = {0, 0, 1})
    {
        CPPlayer* car = BuildCar(at);
        car->participantFlags = flags;
        car->CopyNodeTransform(CPBoundingBox({}, {1, 2, 0.5f}));
        AddPart(*car, "lflarerear", {});
        AddPart(*car, "rflarerear", {});
        Attach(car);
        car->UpdateTransforms();
        return car;
    }

    void SetUp() override
    {
        CarTest::SetUp();
        SetCommandDispatcher(&dispatcher);
        for (const char* name : kReceivers)
        {
            receivers[name].Start();
            dispatcher.RegisterName(name, &receivers[name]);
        }
        receivers["level"].Start();
        dispatcher.AddToCategory("level", &receivers["level"]);
        SetObjectPool(&pool);
        SetGameData(&data);
        for (const char* type : {"gilze", "firethrower", "smoke3car", "iskra3blue", "wall"})
            particles.AddEmitterType(type, CPRef(new cartest::EmissionRecorder(type, emitted)));
        level = std::make_unique<CPLevel>();
        level->updateTime = true;
        TotalTime = 100.0;
    }

    void TearDown() override
    {
        // Counted holders let go before the fixture deletes the objects they point at.
        data.bonusList.clear();
        level.reset();
        SetGameData(nullptr);
        SetObjectPool(nullptr);
        SetCommandDispatcher(nullptr);
        CarTest::TearDown();
    }

    void Pool(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            pool.SetPrototype(name, CPRef(new SpawnRecorder(name, spawned)));
    }

    // Every event queued so far for the receiver, as "command:parameter text", oldest first.
    std::vector<std::string> Events(const std::string& receiver)
    {
        std::vector<std::string> taken;
        CPCommandReceiver& queue = receivers[receiver];
        while (queue.SetNextCommand())
        {
            const CPCommandEntry* entry = queue.GetCurrentCommand();
            std::string text = entry->command + ":";
            for (size_t i = 0; i < entry->parameters.size(); ++i)
                text += (i ? "," : "") + entry->parameters[i];
            taken.push_back(text);
        }
        return taken;
    }

    size_t CountSpawned(const std::string& name) const
    {
        return size_t(std::count_if(spawned.begin(), spawned.end(),
                                    [&](const Spawned& s) { return s.name == name; }));
    }
    size_t CountEmitted(const std::string& type) const
    {
        return size_t(std::count(emitted.begin(), emitted.end(), type));
    }

    // A plain scene object kept by the fixture, boxed by one collision box of half size `half`.
    CPGameObject* Thing(const std::string& name, const Vector3& at, float half = 0.5f)
    {
        parts.push_back(std::make_unique<CPGameObject>(name));
        CPGameObject* object = parts.back().get();
        const CPBoundingBox box(Vector3{}, Vector3{half, half, half});
        object->CopyNodeTransform(box);
        object->GetCollisionBoxes().push_back(box);
        object->SetPosition(at);
        object->UpdateTransforms();
        return object;
    }

    CPCommandDispatcher dispatcher;
    std::map<std::string, CPCommandReceiver> receivers;
    std::vector<Spawned> spawned;
    CPObjectPool pool;
    CPGameData data;
    std::unique_ptr<CPLevel> level;
};
} // namespace gameplaytest
