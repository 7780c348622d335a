// One frame of the car gameplay: 8 armed cars stepping their race logic (pickup tests against
// 20 bonuses and triggers) and firing continuously (tracers, shell casings, rockets, plasma and
// shotgun pellets through the object pool and the particle manager), and 20 enemies taking a
// shot and hits every frame. 600 frames a run. Against the baseline of the same scene's
// transform update alone (what every frame pays for these objects anyway), in the same run.
// Target: at most 300 us a frame.
#include "Render/PEmitterDesc.h"
#include "Render/PParticleManager.h"
#include "core/PCommandDispatcher.h"
#include "core/PCommandReceiver.h"
#include "core/PFrame.h"
#include "core/PObjectPool.h"
#include "core/PPoolObject.h"
#include "core/PSettings.h"
#include "core/PTime.h"
#include "game/PEnemyAction.h"
#include "game/PGameData.h"
#include "game/PLevel.h"
#include "game/PPlayer.h"
#include "platform/random/Random.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kCars = 8;
constexpr int kEnemies = 20;
constexpr int kBonuses = 20;
constexpr int kFrames = 600;
// Indexed by car number. Raising kCars without adding names would leave null entries, from which
// AddCar builds a std::string.
const char* const kWeapons[kCars] = {"mgun",    "hmgun", "rlauncher", "plasma",
                                     "shotgun", "gauss", "lgun2x",    "ssrlauncher"};

// A pooled shot that goes back to its pool when the frame ends.
struct Shot : IPObject, IPPoolObject
{
    explicit Shot(std::string poolName) : name(std::move(poolName)) {}
    int32_t GetByteSize() const override { return 8; }
    std::string GetTypeName() const override { return "Shot"; }
    // A clone carries its prototype's name, which is how EndFrame knows the pool to return it to.
    CPRef ClonePooled() const override { return CPRef(new Shot(name)); }
    void SetRay(const plat::Vector3& from, const plat::Vector3& along, float, CPRef, float) override
    {
        start = from;
        direction = along;
    }
    std::string name;
    plat::Vector3 start;
    plat::Vector3 direction;
};

// An emitter type that keeps the particles it is given until the frame ends.
struct Emitter : IPObject, IPParticleEmitter
{
    int32_t GetByteSize() const override { return 8; }
    std::string GetTypeName() const override { return "Emitter"; }
    void AddParticle(const CPParticleRecord& record) override
    {
        positions.push_back(record.position);
    }
    // Clearing a vector keeps its capacity, so once the first frames have grown it, adding
    // particles seldom allocates.
    void Reset() override { positions.clear(); }
    std::vector<plat::Vector3> positions;
};

struct Scene
{
    Scene()
    {
        cfg::ResetToDefaults();
        // A fixed seed starts both benchmarks from the same random sequence.
        plat::SeedRandom(9);
        SetCommandDispatcher(&dispatcher);
        SetObjectPool(&pool);
        SetParticleManager(&particles);
        SetGameData(&data);
        for (const char* name : {"gamemenu", "game_interface", "main"})
        {
            receivers.push_back(std::make_unique<CPCommandReceiver>());
            receivers.back()->Start();
            dispatcher.RegisterName(name, receivers.back().get());
        }
        receivers.push_back(std::make_unique<CPCommandReceiver>());
        receivers.back()->Start();
        dispatcher.AddToCategory("level", receivers.back().get());
        // The key and the Shot's own name must be the same string, since EndFrame returns each
        // shot under the name it carries.
        for (const char* name :
             {"trasser11", "trasser12", "trasser13", "srocket1", "rocket1", "gauss1", "plazma",
              "trasser21", "trasser22", "blood1", "gib1", "gib2"})
            pool.SetPrototype(name, CPRef(new Shot(name)));
        // The particle manager gets the counted reference; the raw pointer kept here is only for
        // counting and clearing.
        for (const char* type : {"gilze", "firethrower"})
        {
            auto* emitter = new Emitter;
            emitters.push_back(emitter);
            particles.AddEmitterType(type, CPRef(emitter));
        }
        level.updateTime = true;
        data.abilityLimit = 3;

        for (int i = 0; i < kCars; ++i)
            AddCar(i);
        level.playerCar = CPRef(cars[0].get());
        for (int i = 0; i < kBonuses; ++i)
            AddBonus(i);
        for (int i = 0; i < kEnemies; ++i)
            AddEnemy(i);
        FrameStep = 1.0f / 60.0f;
    }

    ~Scene()
    {
        // The actions are destroyed before the bodies, being declared later, so the bodies must
        // drop their pointers to them first.
        for (auto& enemy : enemyBodies)
            enemy->SetEnemyAction(nullptr);
        // Counted holders let go before the objects they point at are deleted.
        data.bonusList.clear();
        level.playerCar = nullptr;
        // Destroys the cars while the managers are still installed and before `parts`, which owns
        // the objects hung beneath them.
        cars.clear();
        SetGameData(nullptr);
        SetParticleManager(nullptr);
        SetObjectPool(nullptr);
        SetCommandDispatcher(nullptr);
        cfg::ResetToDefaults();
    }

    // Makes a named child of the parent. `parts` owns it and the parent holds a counted reference,
    // so the returned pointer is good for the life of the scene.
    CPGameObject* Part(CPGameObject& parent, const std::string& name, const plat::Vector3& at)
    {
        parts.push_back(std::make_unique<CPGameObject>(name));
        parts.back()->SetPosition(at);
        parent.AddChild(CPRef(parts.back().get()));
        return parts.back().get();
    }

    void AddCar(int i)
    {
        const std::string weapon = kWeapons[i];
        data.weaponCatalogue.Add({weapon, 100, {6, 0, 0, 5, 0, 1e9f, 1000, 0}, "key", 0});
        cars.push_back(std::make_unique<CPPlayer>());
        CPPlayer* car = cars.back().get();
        car->participantFlags = i == 0 ? CPPlayer::kHumanPlayer : CPPlayer::kMoonguard;
        car->CopyNodeTransform(CPBoundingBox({}, {1, 2, 0.5f}));
        CPGameObject* gun = Part(*car, weapon, {0, -1, 0.5f});
        Part(*gun, "stvol", {});
        // For "mgun" this makes flare_mgun, flare_mgun_01, flare_mgun_02 and flare_mgun_03, all
        // under the gun.
        for (const char* suffix : {"", "_01", "_02", "_03"})
            Part(*gun, "flare_" + weapon + suffix, {0, -0.5f, 0});
        // The cars stand along y = 0 at x = 0 to 84, facing a row of enemies at y = 30 (x = 0 to
        // 95) and one of bonuses at y = 40 (x = 0 to 114).
        car->SetPosition({float(i) * 12.0f, 0, 1});
        car->UpdateTransforms();
        // The setup is one record shared by all cars, so it is written just before SelectWeapon;
        // the next car overwrites it.
        data.currentSetup.weapon1 = weapon;
        car->SelectWeapon();
        // Nothing in the scene clears this again, so the trigger stays held from frame to frame.
        car->trigger = 1;
        car->engine.values = {0, 0, 0, 0.1f, 0.1f};
    }

    void AddBonus(int i)
    {
        parts.push_back(std::make_unique<CPGameObject>(i % 2 ? "light" : "bonus"));
        CPGameObject* bonus = parts.back().get();
        bonus->CopyNodeTransform(CPBoundingBox({}, {1, 1, 1}));
        if (i % 2 == 0)
            Part(*bonus, "sphera", {});
        bonus->SetPosition({float(i) * 6.0f, 40, 1});
        bonus->UpdateTransforms();
        data.bonusList.push_back({CPRef(bonus), 0});
    }

    void AddEnemy(int i)
    {
        enemyBodies.push_back(std::make_unique<CPGameObject>("enemy"));
        CPGameObject* body = enemyBodies.back().get();
        body->SetPosition({float(i) * 5.0f, 30, 0.5f});
        frames.push_back(std::make_unique<CPFrame>());
        frames.back()->SetOrigin(float(i) * 5.0f, 30, 0.5f);
        // Points along -y, from the enemies' row towards the cars.
        frames.back()->SetAxisZ(0, -1, 0);
        enemies.push_back(std::make_unique<CPEnemyAction>());
        CPEnemyAction& enemy = *enemies.back();
        enemy.owner = body;
        enemy.frame = frames.back().get();
        enemy.attackType = i % 2 ? "hmgun" : "mgun";
        enemy.hitEffect = "blood1";
        // Frame deals 1 damage per enemy, 600 in an iteration, which is tiny beside this; an enemy
        // that died would lighten the later frames.
        enemy.health = 1e9f;
        enemy.muzzle = {0, 1, 1};
        enemy.currentAction.name = "fire";
        body->SetEnemyAction(&enemy);
    }

    void Frame()
    {
        // The serial and clock advance before anything steps, so all cars and enemies see the same
        // new frame.
        ++FrameSerial;
        TotalTime += FrameStep;
        for (auto& car : cars)
        {
            car->Update(FrameStep);
            car->AimAndFire({car->GetPosition().x, 30, 1}, CPRef());
        }
        for (auto& enemy : enemies)
        {
            enemy->PerformAttack();
            enemy->owner->Damage(enemy->owner->GetPosition(), {0, 1, 0}, 1.0f, false, false);
        }
        // Runs inside the timed loop, so returning shots and emptying queues is part of the
        // measured frame.
        EndFrame();
    }

    // Writes each rotation or position back unchanged, so the scene stays where it is however many
    // frames run. Bonuses are not touched.
    void TransformsOnly()
    {
        for (auto& car : cars)
        {
            car->SetRotation(car->GetRotation());
            car->UpdateTransforms();
        }
        for (auto& body : enemyBodies)
        {
            body->SetPosition(body->GetPosition());
            body->UpdateTransforms();
        }
    }

    // What the host does between frames: finished shots go back, particles and events are taken.
    void EndFrame()
    {
        // Counted before the shots go back and the emitters are emptied, or the totals would miss
        // this frame.
        shots += pool.GetActive().size();
        for (Emitter* emitter : emitters)
            particlesAdded += emitter->positions.size();
        // A copy, because returning shots changes the pool's active list while the loop walks it.
        const std::vector<CPRef> active = pool.GetActive();
        // The cast holds because every prototype set in this pool is a Shot and clones itself as
        // one.
        for (const CPRef& shot : active)
            pool.Return(static_cast<Shot*>(shot.Get())->name, shot.Get());
        for (Emitter* emitter : emitters)
            emitter->positions.clear();
        // Nothing here reads the queued events, so without this the queues would keep growing over
        // the run.
        for (auto& receiver : receivers)
            receiver->ClearQueue();
    }

    CPCommandDispatcher dispatcher;
    std::vector<std::unique_ptr<CPCommandReceiver>> receivers;
    CPObjectPool pool;
    CPParticleManager particles;
    std::vector<Emitter*> emitters;
    CPGameData data;
    CPLevel level;
    // Declared before the cars and enemy bodies so that it is destroyed after them.
    std::vector<std::unique_ptr<CPGameObject>> parts;
    std::vector<std::unique_ptr<CPPlayer>> cars;
    std::vector<std::unique_ptr<CPGameObject>> enemyBodies;
    std::vector<std::unique_ptr<CPFrame>> frames;
    std::vector<std::unique_ptr<CPEnemyAction>> enemies;
    size_t shots = 0;
    size_t particlesAdded = 0;
};

void PerFrame(benchmark::State& state)
{
    // The rate is frames per second over all iterations, and kInvert turns it into seconds per
    // frame. An iteration of 180 ms gives 600 / 0.18 = 3333 frames a second, inverted to 0.0003 s,
    // or 300 us.
    state.counters["per frame"] =
        benchmark::Counter(double(kFrames), benchmark::Counter::kIsIterationInvariantRate |
                                                benchmark::Counter::kInvert);
}

void BM_GameplayFrames(benchmark::State& state)
{
    // Built once outside the timed loop, so set-up is not measured and the state carries over from
    // one iteration to the next.
    Scene scene;
    for (auto _ : state)
        for (int frame = 0; frame < kFrames; ++frame)
            scene.Frame();
    PerFrame(state);
    // What a frame holds, so that the figure is read against real work.
    const double frames = double(state.iterations()) * kFrames;
    // The scene's totals run over all iterations, so they are divided by all frames: 2 iterations
    // make 1200.
    state.counters["shots a frame"] = double(scene.shots) / frames;
    state.counters["particles a frame"] = double(scene.particlesAdded) / frames;
}
BENCHMARK(BM_GameplayFrames)->Unit(benchmark::kMillisecond);

void BM_TransformBaseline(benchmark::State& state)
{
    // The same full scene, guns and flares included, so both benchmarks update the same object
    // trees.
    Scene scene;
    for (auto _ : state)
        for (int frame = 0; frame < kFrames; ++frame)
            scene.TransformsOnly();
    PerFrame(state);
}
BENCHMARK(BM_TransformBaseline)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
