#include "tests/platform/physics/KitFixture.h"

#include <functional>

namespace kittest
{
namespace
{

using KitSimulatorTest = KitTest;

TEST_F(KitSimulatorTest, EmptyPoolRefusesWithItsMessage)
{
    struct Case
    {
        int32_t SimulatorSizeInfo::*count;
        std::function<bool(Simulator&)> add;
        const char* message;
    };
    const Case cases[] = {
        {&SimulatorSizeInfo::rigidBodiesCount, [](Simulator& s) { return s.CreateRigidBody(); },
         "Run out of Rigid Bodies. Increase 'rigidBodiesCount'."},
        {&SimulatorSizeInfo::rigidParticleCount,
         [](Simulator& s) { return s.CreateRigidParticle(); },
         "Run out of Rigid Particles. Increase 'rigidParticleCount'."},
        {&SimulatorSizeInfo::animatedBodiesCount,
         [](Simulator& s) { return s.CreateAnimatedBody(); },
         "Run out of Animated Bodies. Increase 'animatedBodiesCount'."},
        {&SimulatorSizeInfo::geometriesCount,
         [](Simulator& s) { return s.CreateAnimatedBody()->AddGeometry(); },
         "Run out of Geometries. Increase 'geometriesCount'."},
        {&SimulatorSizeInfo::sensorsCount,
         [](Simulator& s) { return s.CreateRigidBody()->AddSensor(); },
         "Run out of Sensors. Increase 'sensorsCount'."},
    };
    for (const Case& c : cases)
    {
        SimulatorSizeInfo sizes;
        sizes.*c.count = 2;
        MakeSimulator({}, sizes);
        EXPECT_TRUE(c.add(*sim)) << c.message;
        EXPECT_TRUE(c.add(*sim)) << c.message;
        EXPECT_TRUE(messages.empty()) << c.message;
        EXPECT_FALSE(c.add(*sim)) << c.message;
        ASSERT_EQ(messages.size(), 1u) << c.message;
        EXPECT_EQ(messages[0], c.message);
    }
}

TEST_F(KitSimulatorTest, FreeBodyFallsUnderGravity)
{
    RigidBody* body = Box({0, 0, 100});
    const int steps = 60;
    Run(steps);
    // Each step adds g dt to the velocity and then moves by the new velocity.
    const float dropped = 9.8f * kStep * kStep * steps * (steps + 1) / 2.0f;
    ExpectNear(body->GetVelocity(), {0, 0, -9.8f}, 1e-3f);
    ExpectNear(body->GetPos(), {0, 0, 100.0f - dropped}, 1e-3f);
}

TEST_F(KitSimulatorTest, NonPositiveStepDoesNothing)
{
    RigidBody* body = Box({0, 0, 10});
    int calls = 0;
    struct Counter : ControllerCallback
    {
        int* calls;
        void OnControllerStep(Controller*, float) override { ++*calls; }
    } counter;
    counter.calls = &calls;
    body->AddController(&counter, 0);
    sim->Advance(0.0f);
    sim->Advance(-kStep);
    EXPECT_EQ(calls, 0);
    ExpectNear(body->GetPos(), {0, 0, 10}, 0.0f);
}

TEST_F(KitSimulatorTest, RestingBodyNeverSleeps)
{
    FlatGround ground;
    sim->SetCustomCollisionCallback(ground.Query());
    RigidBody* body = Box({0, 0, 0.6f});
    Run(600); // long past the time a sleeping engine would park it
    EXPECT_NEAR(body->GetPos().z, 0.5f, 0.05f);
    ground.candidates.clear();
    Run(30);
    EXPECT_LT(body->GetPos().z, 0.0f);
}

TEST_F(KitSimulatorTest, SwitchedOffBodyStaysUntilSwitchedOn)
{
    RigidBody* body = Box({0, 0, 10});
    body->Active(false);
    Run(30);
    EXPECT_FALSE(body->Active());
    ExpectNear(body->GetPos(), {0, 0, 10}, 0.0f);
    body->Active(true);
    Run(30);
    EXPECT_LT(body->GetPos().z, 9.0f);
}

} // namespace
} // namespace kittest
