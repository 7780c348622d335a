/*
 * Casts line sensors from bodies onto flat ground at height 0 and onto a plate, and checks what
 * they report after one step. A sensor's line is given as a start and an extent in its body's
 * space; Advance carries it into the world, and the depth is the length of line left beyond the
 * hit. Gravity is off, so bodies stay at the heights the expected numbers assume.
 */
#include "tests/platform/physics/KitFixture.h"

#include <cmath>

namespace kittest
{
namespace
{

class KitSensorTest : public KitTest
{
  protected:
    void SetUp() override
    {
        MakeSimulator({0, 0, 0});
        sim->SetCustomCollisionCallback(ground.Query());
    }
    FlatGround ground;
};

TEST_F(KitSensorTest, DepthIsTheLinePastTheGround)
{
    RigidBody* body = Box({0, 0, 2});
    Sensor* sensor = body->AddSensor();
    sensor->SetLineSensor({0.5f, 0, 0}, {0, 0, -3});
    sim->Advance(kStep);
    // The line runs from z = 2 down to -1 and meets the ground at 0, which leaves 1 of its 3 units
    // past the hit. The ground is no body, so GetDetectBody answers null.
    EXPECT_NEAR(sensor->GetDetectDepth(), 1.0f, 1e-4f);
    ExpectNear(sensor->GetDetectContactPoint(), {0.5f, 0, 0}, 1e-4f);
    ExpectNear(sensor->GetDetectNormal(), {0, 0, 1}, 1e-5f);
    EXPECT_EQ(sensor->GetDetectBody(), nullptr);
    ExpectNear(sensor->GetLineUnitVector(), {0, 0, -1}, 0.0f);
}

TEST_F(KitSensorTest, LineIsInBodySpace)
{
    // Turned half over about x, the body's downward line points up into the sky: a miss.
    RigidBody* body = Box({0, 0, 2});
    body->SetRotation({1, 0, 0, 0});
    Sensor* sensor = body->AddSensor();
    sensor->SetLineSensor({0, 0, 0}, {0, 0, -3});
    sim->Advance(kStep);
    EXPECT_EQ(sensor->GetDetectDepth(), 0.0f);

    // Turned a quarter about y, its line along +x points down; the start (0, 0, 1) sits at
    // world x = 1.
    const float h = std::sqrt(0.5f);
    body->SetRotation({0, h, 0, h});
    sensor->SetLineSensor({0, 0, 1}, {3, 0, 0});
    sim->Advance(kStep);
    // The start turns to (1, 0, 0) and the line to (0, 0, -3), so it runs from z = 2 to -1 at x =
    // 1.
    EXPECT_NEAR(sensor->GetDetectDepth(), 1.0f, 1e-3f);
    ExpectNear(sensor->GetDetectContactPoint(), {1, 0, 0}, 1e-3f);
}

TEST_F(KitSensorTest, NeverHitsItsOwnBodyButHitsOthers)
{
    RigidBody* body = Box({0, 0, 2});
    Sensor* sensor = body->AddSensor();
    // From above the body's top, straight down through it to the ground at 0.
    sensor->SetLineSensor({0, 0, 2}, {0, 0, -5});
    sim->Advance(kStep);
    // The line goes from z = 4 to -1. Stopping at the body's own top, 2.5, would give 3.5.
    EXPECT_NEAR(sensor->GetDetectDepth(), 1.0f, 1e-4f);

    AnimatedBody* plate = sim->CreateAnimatedBody();
    plate->AddGeometry()->SetBoxSize(4, 4, 1);
    plate->UpdateBoundingInfo();
    plate->SetPos({0, 0, 0.5f}); // top at 1
    body->SetPos({0, 0, 2});
    sim->Advance(kStep);
    // The same line now meets the plate's top at 1, so 2 units remain.
    EXPECT_NEAR(sensor->GetDetectDepth(), 2.0f, 1e-3f);
    EXPECT_EQ(sensor->GetDetectBody(), plate);
}

TEST_F(KitSensorTest, BodyWithoutGeometryStillSensesTheGround)
{
    RigidBody* body = sim->CreateRigidBody();
    body->SetPos({5, 5, 1});
    Sensor* sensor = body->AddSensor();
    sensor->SetLineSensor({0, 0, 0}, {0, 0, -2});
    sim->Advance(kStep);
    EXPECT_NEAR(sensor->GetDetectDepth(), 1.0f, 1e-4f);
}

TEST_F(KitSensorTest, MissAndEmptyLineGiveZero)
{
    RigidBody* body = Box({0, 0, 10});
    Sensor* shortLine = body->AddSensor();
    shortLine->SetLineSensor({0, 0, 0}, {0, 0, -3});
    Sensor* noLine = body->AddSensor();
    // An empty line has no direction to normalise and must still read as a plain miss.
    noLine->SetLineSensor({0, 0, 0}, {0, 0, 0});
    sim->Advance(kStep);
    EXPECT_EQ(shortLine->GetDetectDepth(), 0.0f);
    EXPECT_EQ(noLine->GetDetectDepth(), 0.0f);
}

TEST_F(KitSensorTest, SensorsAreReadBeforeControllersRun)
{
    struct Reader : ControllerCallback
    {
        Sensor* sensor = nullptr;
        // Starts at a depth no sensor gives here, so a controller that never ran is told apart
        // from a miss. With a single Advance there is no earlier reading to pick up: 0.5 can only
        // come from this step's cast.
        float depth = -1.0f;
        void OnControllerStep(Controller*, float) override { depth = sensor->GetDetectDepth(); }
    } reader;
    RigidBody* body = Box({0, 0, 2});
    reader.sensor = body->AddSensor();
    reader.sensor->SetLineSensor({0, 0, 0}, {0, 0, -2.5f});
    body->AddController(&reader, 0);
    sim->Advance(kStep);
    EXPECT_NEAR(reader.depth, 0.5f, 1e-4f);
}

} // namespace
} // namespace kittest
