/*
 * Checks the simulator as a whole: the limits of its pools, how it integrates motion, which bodies
 * a step moves, and the taking of starting ground. Tests place boxes, step with Run or Advance,
 * and compare positions with sums done by hand or with a second run. Where ground is needed, a
 * FlatGround answers the simulator's collision queries and counts them.
 */
#include "platform/physics/BulletWorld.h"
#include "tests/platform/physics/KitFixture.h"

#include <cstring>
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
        // Points at the one pool size that the case shrinks; the other sizes keep their defaults,
        // so that the refusal comes from the pool under test even where add also creates a body.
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
        // Two adds fit and the third must answer null with exactly one message. The messages have
        // to be empty again for each new simulator, or the next case fails before its pool is
        // full.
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
    // Sixty steps reach 9.8, so a step is 1/60 of a second. The drop is 9.8 / 3600 * (60 * 61 /
    // 2), about 4.98, a little more than the 4.9 of continuous motion, because the velocity is
    // updated before the position.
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
    // Gravity is on here, so a step wrongly taken would show in the position as well as in the
    // call count.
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
    // Taking the ground away is the real check: a parked body would hang at 0.5, while one still
    // simulated drops about 1.27 in 30 steps and ends near -0.77.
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
    // Thirty steps of free fall drop it about 1.27, to roughly 8.73.
    EXPECT_LT(body->GetPos().z, 9.0f);
}

// A level takes its bodies' starting ground once it is loaded. That leaves the Bullet world
// as it was, and the steps after it are the same, bit for bit, as without it: whether the body
// rests or falls where it took the ground or is moved before the first step.
TEST_F(KitSimulatorTest, StartingGroundChangesNoStep)
{
    struct Case
    {
        const char* name;
        Vector3 start;
        bool movedBeforeTheFirstStep;
    };
    const Case cases[] = {
        {"resting", {1, 2, 0.49f}, false},
        {"falling", {1, 2, 3}, false},
        {"moved", {1, 2, 0.49f}, true},
    };
    // Tilted about two axes, the box meets the ground with a corner first, so its path depends on
    // the contacts and a small difference in them can show in the result.
    const Quaternion tilt{0.1f, 0.05f, 0.0f, 0.9937f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vector3 positions[2];
        Quaternion rotations[2];
        for (const bool taken : {false, true})
        {
            MakeSimulator();
            FlatGround ground;
            sim->SetCustomCollisionCallback(ground.Query());
            RigidBody* body = Box(c.start, {1, 2, 1});
            body->SetRotation(tilt);
            // Counted before the ground is taken, to show that taking it leaves no extra object in
            // the Bullet world.
            const int objects = sim->World().Dynamics().getNumCollisionObjects();
            if (taken)
            {
                sim->TakeStartingGround();
                EXPECT_EQ(ground.queries, 1);
                EXPECT_EQ(sim->World().Dynamics().getNumCollisionObjects(), objects);
            }
            // The ground was taken around the old place, so the step has to notice the move and
            // not use it here.
            if (c.movedBeforeTheFirstStep)
                body->SetPos({-3, 4, 0.52f});
            Run(90);
            // The flag serves as the index: 0 holds the run without starting ground, 1 the run
            // with it.
            positions[taken] = body->GetPos();
            rotations[taken] = body->GetRotation();
        }
        // Compares bytes, since a tolerance would hide a small drift and == takes 0 and -0 as
        // equal.
        EXPECT_EQ(std::memcmp(&positions[0], &positions[1], sizeof(Vector3)), 0);
        EXPECT_EQ(std::memcmp(&rotations[0], &rotations[1], sizeof(Quaternion)), 0);
    }
}

TEST_F(KitSimulatorTest, StartingGroundSkipsWhatTheStepDoesNotQuery)
{
    FlatGround ground;
    sim->SetCustomCollisionCallback(ground.Query());
    Box({0, 0, 1})->Active(false);
    // An animated body is passed over although it has geometry.
    sim->CreateAnimatedBody()->AddGeometry()->SetBoxSize(1, 1, 1);
    sim->CreateRigidBody(); // neither geometry nor sensors
    sim->TakeStartingGround();
    EXPECT_EQ(ground.queries, 0);
}

} // namespace
} // namespace kittest
