/*
 * Checks when particle systems emit, what their records contain and what an emission does to the
 * object tree. The fixture installs a particle manager and a command dispatcher as globals and
 * registers two recording emitters with a template for each. A system copies the templates it is
 * named for from the manager; its updates advance a clock by the global frame step, and an
 * emission goes to the emitter type of the first template, with further templates chained behind
 * it. Tests then read the recorded particles, the damage commands that reached the root and the
 * manager's list of active emitters.
 */
#include "Render/PParticleManager.h"
#include "Render/PParticleSystem.h"
#include "core/PCommandDispatcher.h"
#include "core/PCommandReceiver.h"
#include "core/PGameObject.h"
#include "core/PTime.h"
#include "platform/random/Random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Received
{
    plat::Vector3 position;
    plat::Vector3 velocity;
    std::vector<std::string> chain; // type names of the chained records
    plat::Vector3 chainPosition;
};

// Stands in for a real emitter and stores what it is handed. The fields are copied out during the
// call, so the tests do not depend on how long the record and its chain live.
struct RecordingEmitter : IPObject, IPParticleEmitter
{
    int32_t GetByteSize() const override { return 4; }
    std::string GetTypeName() const override { return "RecordingEmitter"; }
    void AddParticle(const CPParticleRecord& record) override
    {
        Received got{record.position, record.velocity, {}, {}};
        for (const CPEmitterDesc* d = record.next.get(); d; d = d->next.get())
        {
            got.chain.push_back(d->name);
            // Overwritten for each link, so the position kept is that of the last record in the
            // chain.
            got.chainPosition = d->position;
        }
        particles.push_back(got);
    }
    void Reset() override { ++resets; }

    std::vector<Received> particles;
    int resets = 0;
};

struct ParticleTest : testing::Test
{
    ParticleTest()
    {
        SetParticleManager(&manager);
        SetCommandDispatcher(&dispatcher);
        receiver->Start();
        // A fixed seed gives the random cone and box offsets the same values on every run.
        plat::SeedRandom(7);
        manager.AddEmitterType("smoke", smoke);
        manager.AddEmitterType("spark", spark);
        CPEmitterTemplate puff;
        puff.typeName = "smoke";
        // Deliberately not of unit length, so that the tests can see where the direction gets
        // normalised.
        puff.direction = {0, 0, 5};
        puff.speed = 2.0f;
        manager.AddTemplate("puff", puff);
        CPEmitterTemplate glint = puff;
        glint.typeName = "spark";
        glint.box = {1, 1, 1};
        manager.AddTemplate("glint", glint);
    }
    // The tree goes first, while the manager and the dispatcher are still installed, because its
    // objects own the particle systems. The global pointers are cleared last, before the members
    // they point to are destroyed.
    ~ParticleTest() override
    {
        FrameStep = 0.0f;
        DeleteObjectTree(root);
        delete receiver;
        SetCommandDispatcher(nullptr);
        SetParticleManager(nullptr);
    }

    // A system on `holder`, owned by it.
    CPParticleSystem* System(const std::vector<std::string>& names, CPGameObject* holder = nullptr)
    {
        holder = holder ? holder : emitterObject;
        auto* system = new CPParticleSystem(holder, names);
        holder->SetDrawable(system, CPGameObject::kParticleSystem);
        return system;
    }

    void Step(CPParticleSystem* system, float dt, int steps = 1)
    {
        FrameStep = dt;
        for (int i = 0; i < steps; ++i)
            system->Update();
    }

    int Damages()
    {
        // Reading the commands also removes them, so a second call counts only the damage sent
        // since the first.
        int count = 0;
        while (receiver->SetNextCommand())
            count += receiver->GetCurrentCommand()->command == "damage";
        return count;
    }

    CPParticleManager manager;
    CPCommandDispatcher dispatcher;
    RecordingEmitter* smoke = new RecordingEmitter; // owned by the manager
    RecordingEmitter* spark = new RecordingEmitter;
    CPCommandReceiver* receiver = new CPCommandReceiver;
    CPGameObject* root = new CPGameObject("barrel");
    // The initialiser uses root and receiver, so this member has to stay declared after both of
    // them; members are initialised in order of declaration.
    CPGameObject* emitterObject = [this]
    {
        auto* object = new CPGameObject("smoke");
        root->AddChild(object);
        root->SetCommandReceiver(receiver);
        return object;
    }();
};

void ExpectNear(const plat::Vector3& a, const plat::Vector3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}
} // namespace

TEST_F(ParticleTest, EmitsOncePerIntervalPassedAndDamagesTheRootEachTime)
{
    CPParticleSystem* system = System({"puff", "unknown"});
    EXPECT_EQ(system->GetTemplates().size(), 1u) << "unknown templates are skipped";
    EXPECT_EQ(system->GetTemplates()[0].direction, (plat::Vector3{0, 0, 1})) << "normalised";

    // With the default interval of 0.5, the clock goes from 1.2 to 0.7 to 0.2, which makes two
    // emissions.
    Step(system, 1.2f);
    EXPECT_EQ(smoke->particles.size(), 2u);
    EXPECT_NEAR(system->GetClock(), 0.2f, 1e-6f);
    EXPECT_NEAR(system->GetAge(), 1.2f, 1e-6f);
    EXPECT_EQ(Damages(), 2) << "the root hears every emission, also with an amount of 0";

    CPParticleSystem* exact = System({"puff"});
    smoke->particles.clear();
    Step(exact, 0.5f);
    EXPECT_TRUE(smoke->particles.empty()) << "the clock must pass the interval";
    // The clock is now 1.0, which is past 0.5. One emission leaves exactly 0.5, which is not past
    // it, so there is no second.
    Step(exact, 0.5f);
    EXPECT_EQ(smoke->particles.size(), 1u);
    EXPECT_EQ(manager.GetActiveEmitters().size(), 1u) << "a type is listed once";
}

TEST_F(ParticleTest, LifeTimeStopsTheSystemAndBurnsTheRootOnceAtHalfLife)
{
    // Records each material it is given, so the length of the list tells how often the root was
    // burnt.
    struct Burnt : IPObject, IPDrawable
    {
        int32_t GetByteSize() const override { return 4; }
        std::string GetTypeName() const override { return "Burnt"; }
        CPRef CloneFor(CPGameObject*) const override { return nullptr; }
        void SetMaterial(const CPRef& value) override { materials.push_back(value.Get()); }
        std::vector<IPObject*> materials;
    };
    auto* look = new Burnt; // the root's mesh content, owned by the root
    root->SetDrawable(look, CPGameObject::kMeshNode);
    CPGameObject material("material stand-in");
    root->SetFlameMaterial(&material);

    CPParticleSystem* system = System({"puff"});
    system->SetLifeTime(2.0f);
    ASSERT_TRUE(system->Start());
    // Half the life is 1.0. Three steps give age 0.9, just short of it, and the fourth step gives
    // 1.2.
    Step(system, 0.3f, 3);
    EXPECT_TRUE(look->materials.empty());
    Step(system, 0.3f); // age 1.2
    EXPECT_EQ(look->materials.size(), 1u);
    Step(system, 0.3f, 2);
    EXPECT_TRUE(system->IsRunning()) << "age 1.8";
    Step(system, 0.3f);
    EXPECT_FALSE(system->IsRunning()) << "stopped by the emission that took the age past 2";
    EXPECT_EQ(look->materials.size(), 1u);

    // The root's first child is emitterObject, so this system takes the place of the finite one on
    // the same holder. It gets no life time, and 12 s of updates must leave the material count at
    // 1.
    CPParticleSystem* endless = System({"puff"}, root->GetChildren()[0].As<CPGameObject>());
    Step(endless, 0.6f, 20);
    EXPECT_EQ(look->materials.size(), 1u) << "an endless system never burns its root";
    // The updates above ran without Start, so this is the first call and it is accepted.
    EXPECT_TRUE(endless->Start());
    EXPECT_FALSE(endless->Start()) << "already running";
    EXPECT_EQ(endless->GetAge(), 0.0f) << "but clock and age start over";
    root->SetFlameMaterial(nullptr); // the stand-in lives on this test's stack
}

TEST_F(ParticleTest, DirectionsFollowTheConeTheTemplateAndTheOwner)
{
    struct Case
    {
        const char* name;
        plat::Vector3 direction;
        int32_t cone;
        plat::Quaternion ownerTurn;
        plat::Vector3 expected; // unit velocity; zero means "only check the cone"
    };
    // Sine and cosine of 45 degrees: the quaternion (0, 0, h, h) is a turn of 90 degrees about z
    // and takes x to y.
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {"straight up", {0, 0, 1}, 0, {0, 0, 0, 1}, {0, 0, 1}},
        {"straight down", {0, 0, -1}, 0, {0, 0, 0, 1}, {0, 0, -1}},
        {"along x", {1, 0, 0}, 0, {0, 0, 0, 1}, {1, 0, 0}},
        {"along x, owner turned a quarter about z", {1, 0, 0}, 0, {0, 0, h, h}, {0, 1, 0}},
        {"cone of one degree emits straight", {0, 1, 0}, 1, {0, 0, 0, 1}, {0, 1, 0}},
        {"cone of minus one degree", {0, 1, 0}, -1, {0, 0, 0, 1}, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        CPEmitterTemplate t;
        t.typeName = "smoke";
        t.direction = c.direction;
        t.speed = 3.0f;
        t.coneAngle = c.cone;
        // Each pass stores its template under the same name. The system has to be created
        // afterwards, since it takes its copy on construction.
        manager.AddTemplate("case", t);
        emitterObject->SetRotation(c.ownerTurn);
        emitterObject->SetPosition({10, 20, 30});
        // Brings the world matrix up to date before Emit, which takes the particle's place and
        // direction from the owner.
        emitterObject->UpdateTransforms();
        CPParticleSystem* system = System({"case"});
        smoke->particles.clear();
        system->Emit();
        ASSERT_EQ(smoke->particles.size(), 1u) << c.name;
        const Received& got = smoke->particles[0];
        // Dividing by the template's speed of 3 leaves the unit direction to compare.
        ExpectNear(got.velocity / 3.0f, c.expected, c.name);
        ExpectNear(got.position, {10, 20, 30}, c.name);
    }

    // A 40 degree cone: directions stay within 20 degrees of the axis.
    CPEmitterTemplate wide;
    wide.typeName = "smoke";
    wide.direction = {0, 1, 0};
    wide.speed = 1.0f;
    wide.coneAngle = 40;
    manager.AddTemplate("wide", wide);
    emitterObject->SetRotation({0, 0, 0, 1});
    emitterObject->UpdateTransforms();
    CPParticleSystem* system = System({"wide"});
    smoke->particles.clear();
    float widest = 0.0f;
    for (int i = 0; i < 200; ++i)
        system->Emit();
    // With the axis along y and a speed of 1, the y component is the cosine of the angle to the
    // axis. Rounding can push it slightly past 1, where acos would give NaN, hence the clamp.
    for (const Received& got : smoke->particles)
        widest = std::max(widest, std::acos(std::clamp(got.velocity.y, -1.0f, 1.0f)));
    EXPECT_LT(widest, 20.0f * 3.14159265f / 180.0f);
    // The lower bound shows that the directions really spread out; emitting straight along the
    // axis would pass the upper bound alone.
    EXPECT_GT(widest, 10.0f * 3.14159265f / 180.0f);
}

TEST_F(ParticleTest, CopyingATemplateNormalisesItsDirectionInTheManagerToo)
{
    CPParticleSystem* system = System({"puff", "missing"});
    ASSERT_EQ(system->GetTemplates().size(), 1u) << "a name the manager lacks gives none";
    ExpectNear(system->GetTemplates()[0].direction, {0, 0, 1}, "the system's copy");
    ExpectNear(manager.FindTemplate("puff")->direction, {0, 0, 1}, "the manager's template");
    // The fixture made this template from "puff" before any system normalised that one, so its
    // direction still has length 5.
    ExpectNear(manager.FindTemplate("glint")->direction, {0, 0, 5}, "a template not copied");
}

TEST_F(ParticleTest, TwoTemplatesMakeOneRecordWithAChainedOffset)
{
    emitterObject->SetPosition({100, 0, 0});
    emitterObject->UpdateTransforms();
    CPParticleSystem* system = System({"puff", "glint"});
    system->Emit();
    ASSERT_EQ(smoke->particles.size(), 1u);
    EXPECT_TRUE(spark->particles.empty()) << "the chain travels with the head";
    EXPECT_EQ(smoke->particles[0].chain, (std::vector<std::string>{"spark"}));
    const plat::Vector3 offset = smoke->particles[0].chainPosition;
    // The owner stands at x = 100, so an offset that included its place would fall far outside the
    // box's limit of 1.
    EXPECT_LE(std::fabs(offset.x), 1.0f) << "only the box offset, not the owner's place";
}

TEST_F(ParticleTest, BadIntervalsEndAndTheActiveListStaysBounded)
{
    // Subtracting such an interval would never bring the clock below it, or would compare with
    // NaN, so an update has to stop after one emission.
    for (float interval : {0.0f, -1.0f, NAN})
    {
        CPParticleSystem* system = System({"puff"});
        system->SetInterval(interval);
        smoke->particles.clear();
        Step(system, 0.1f, 3);
        EXPECT_EQ(smoke->particles.size(), 3u) << "one emission a step for " << interval;
    }
    EXPECT_EQ(manager.GetActiveEmitters().size(), 1u);
    manager.ResetAll();
    EXPECT_TRUE(manager.GetActiveEmitters().empty());
    // Three systems emitted through this type, but it was listed once and so is reset once.
    EXPECT_EQ(smoke->resets, 1);
    System({"puff"})->Emit();
    EXPECT_EQ(manager.GetActiveEmitters().size(), 1u) << "listed again after a reset";
}

TEST_F(ParticleTest, FlamePrototypesAreCopiedByIndexAndUnknownIndicesRefused)
{
    auto* prototype = new CPParticleSystem(nullptr, {"puff"});
    // Differs from the default of 0.5, so the check on the copy proves that the setting was
    // carried over.
    prototype->SetInterval(0.25f);
    manager.AddEmitterPrototype(prototype);
    // Only index 0 exists, so 1 is the first index past the end.
    EXPECT_FALSE(manager.CloneEmitter(1).IsValid());
    EXPECT_FALSE(manager.CloneEmitter(-1).IsValid());
    CPRef copy = manager.CloneEmitter(0);
    auto* flame = copy.As<CPParticleSystem>();
    ASSERT_NE(flame, nullptr);
    EXPECT_NE(flame, prototype);
    EXPECT_EQ(flame->GetInterval(), 0.25f);
    EXPECT_EQ(flame->GetTemplates().size(), 1u);
    // The clone was never given to an object that would own it, so the test deletes it.
    DeleteHeld(copy);
}
