/*
 * Pushes rigid bodies about and compares the motion that results with values worked out by hand.
 * SetUp turns gravity off, so that speeds come from what a test applies; the mass test makes its
 * own simulators with gravity. Forces, torques and controllers act while Run steps the simulator,
 * whereas impulses and momenta show in the velocities without a step.
 */
#include "tests/platform/physics/KitFixture.h"

#include <cmath>

namespace kittest
{
namespace
{

class KitRigidBodyTest : public KitTest
{
  protected:
    void SetUp() override { MakeSimulator({0, 0, 0}); }
};

// Sets a force on the first call only.
struct OneShot : ControllerCallback
{
    Vector3 force;
    int calls = 0;
    void OnControllerStep(Controller* controller, float) override
    {
        if (calls++ == 0)
            controller->SetControllerForce(force);
    }
};

TEST_F(KitRigidBodyTest, HeldForceLastsWhileControllerForceActsOneStep)
{
    RigidBody* body = Box({0, 0, 0}, {1, 1, 1}, 0, 2.0f);
    body->SetInertiaTensor({1, 1, 1});
    // Held: 2 along x at the centre, plus 1 along z at a lever of 1 along x (torque -1 about y).
    body->SetForce({2, 0, 0});
    OneShot shot;
    shot.force = {0, 4, 0};
    body->AddController(&shot, 1);
    Run(3);
    // A new held force replaces the old one.
    body->SetForce({0, 0, 1}, body->GetPos() + Vector3{1, 0, 0});
    Run(3);
    EXPECT_EQ(shot.calls, 6);
    // Mass is 2, so a step adds half the force times kStep: x gains 2 / 2 for three steps, y 4 / 2
    // for the controller's single step, z 1 / 2 for three. Were the first force still held, x
    // would reach 6 * kStep.
    ExpectNear(body->GetVelocity(), {3 * kStep, 2 * kStep, 1.5f * kStep}, 1e-4f);
    ExpectNear(body->GetAngularVelocity(), {0, -3 * kStep, 0}, 1e-4f);
}

TEST_F(KitRigidBodyTest, HeldTorqueKeepsTurning)
{
    RigidBody* body = Box({0, 0, 0});
    body->SetInertiaTensor({1, 1, 2});
    body->SetTorque({0, 0, 1});
    Run(4);
    // Torque 1 over a z inertia of 2 gives 4 / 2 * kStep after four steps; clearing the torque
    // ends the gain but keeps the spin.
    ExpectNear(body->GetAngularVelocity(), {0, 0, 2 * kStep}, 1e-4f);
    body->SetTorque({});
    Run(4);
    ExpectNear(body->GetAngularVelocity(), {0, 0, 2 * kStep}, 1e-4f);
}

TEST_F(KitRigidBodyTest, ImpulseAtOffsetPointChangesBothVelocities)
{
    RigidBody* body = Box({3, 0, 0}, {1, 1, 1}, 0, 2.0f);
    body->SetInertiaTensor({1, 2, 4});
    body->ApplyImpulse({0, 0, 2}, {4, 0, 0});
    ExpectNear(body->GetVelocity(), {0, 0, 1}, 1e-5f);
    // r x J = (1, 0, 0) x (0, 0, 2) = (0, -2, 0); I^-1 of it = (0, -1, 0).
    ExpectNear(body->GetAngularVelocity(), {0, -1, 0}, 1e-5f);
    // Unlike the impulse's point, this one is an offset from the centre: (0, -1, 0) x (1, 0, 0) =
    // (0, 0, 1), plus the velocity of 1, gives 2. Read as a world point it would give -1.
    ExpectNear(body->GetVelocityAtPoint({1, 0, 0}), {0, 0, 2}, 1e-5f);
}

TEST_F(KitRigidBodyTest, AngularMomentumGivesWorldInverseInertiaTimesMomentum)
{
    RigidBody* body = Box({0, 0, 0});
    body->SetInertiaTensor({1, 2, 4});
    // A quarter turn about z: world x is the body's -y axis, world y its x axis.
    const float h = std::sqrt(0.5f);
    body->SetRotation({0, 0, h, h});
    body->SetAngularMomentum({2, 2, 4});
    // The inertia is 2 about world x and 1 about world y, hence (2 / 2, 2 / 1, 4 / 4).
    ExpectNear(body->GetAngularVelocity(), {1, 2, 1}, 1e-5f);
    ExpectNear(body->GetAngularMomentum(), {2, 2, 4}, 1e-5f);
}

TEST_F(KitRigidBodyTest, MassOfZeroOrLessNeverMovesTheBody)
{
    for (const float mass : {0.0f, -5.0f})
    {
        MakeSimulator({0, 0, -9.8f});
        RigidBody* body = Box({0, 0, 10});
        body->SetMass(mass);
        EXPECT_EQ(body->GetMass(), mass);
        body->SetForce({0, 0, 100});
        body->ApplyImpulse({0, 0, 5});
        Run(30);
        ExpectNear(body->GetPos(), {0, 0, 10}, 0.0f);
        // Gravity alone would now lower the body, so the rise needs an upward push given while the
        // mass held it still; the held 100 outweighs 9.8.
        body->SetMass(1.0f);
        Run(30);
        EXPECT_GT(body->GetPos().z, 10.0f) << "a positive mass moves it again";
    }
}

TEST_F(KitRigidBodyTest, ParticleNeverTurns)
{
    RigidBody* particle = sim->CreateRigidParticle();
    ASSERT_TRUE(particle->IsParticle());
    particle->ApplyImpulse({0, 0, 1}, {1, 0, 0});
    particle->SetAngularMomentum({1, 1, 1});
    particle->SetTorque({1, 2, 3});
    Run(5);
    ExpectNear(particle->GetVelocity(), {0, 0, 1}, 1e-5f);
    ExpectNear(particle->GetAngularVelocity(), {0, 0, 0}, 0.0f);
    EXPECT_EQ(particle->GetRotation(), Quaternion{});
}

TEST_F(KitRigidBodyTest, ControllersRunOncePerDueStepWithTheStepLength)
{
    struct Recorder : ControllerCallback
    {
        std::vector<float> steps;
        Controller* seen = nullptr;
        void OnControllerStep(Controller* controller, float step) override
        {
            seen = controller;
            steps.push_back(step);
        }
    };
    const struct
    {
        int32_t period;
        size_t calls;
    } cases[] = {{0, 6}, {1, 6}, {3, 2}};
    // The cases share one simulator, so a body left active would call a recorder of an iteration
    // already over. A period of 0 acts like 1, and a period of 3 still passes kStep, not three
    // times it.
    for (const auto& c : cases)
    {
        RigidBody* body = Box({0, 0, 0});
        Recorder recorder;
        Controller* controller = body->AddController(&recorder, c.period);
        Run(6);
        EXPECT_EQ(recorder.steps.size(), c.calls) << "period " << c.period;
        EXPECT_EQ(recorder.seen, controller);
        for (const float step : recorder.steps)
            EXPECT_EQ(step, kStep);
        body->Active(false); // leaves the recorder unused before it goes
    }
}

} // namespace
} // namespace kittest
