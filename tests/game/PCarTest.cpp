#include "CarFixture.h"

#include "Render/PSprite.h"
#include "Sound/NSound.h"
#include "core/PCommandDispatcher.h"
#include "core/PCommandReceiver.h"
#include "game/PCar.h"
#include "game/PGameData.h"
#include "platform/random/Random.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using cartest::CarTest;
using plat::Vector3;
namespace kit = plat::physics;

class PCarTest : public CarTest
{
  protected:
    kit::Controller* ControllerOf(CPPlayer* car)
    {
        return DataOf(car)->rigidBody->GetController(0);
    }
    // Heading of the car's forward axis (minus body Y) in the ground plane.
    static Vector3 Forward(const CPCar& car) { return -car.bodyTransform.rot[1]; }
};

TEST_F(PCarTest, BuiltFromTheObjectTreeAndItsDescription)
{
    CPPlayer* player = BuildCar({0, 0, 1.2f});
    CPCar* car = Attach(player);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetTypeName(), "CPCar");
    EXPECT_EQ(car->GetByteSize(), 1248);

    // Parameters from the description.
    EXPECT_EQ(car->wheelCount, 4);
    EXPECT_FLOAT_EQ(car->sensorOffset, 0.1f);
    EXPECT_FLOAT_EQ(car->damping, 15.0f);
    EXPECT_FLOAT_EQ(car->maxFrontSpeed, 35.0f);
    EXPECT_FLOAT_EQ(car->frontAcceleration, 20.0f);
    EXPECT_FLOAT_EQ(car->brakeForce, 90.0f);
    EXPECT_FLOAT_EQ(car->yaw, 0.2f);
    EXPECT_EQ(car->shadowName, "jeep_shadow.tga");
    EXPECT_EQ(car->fixedMin + car->fixedMax, 0);

    // The body: mass, placement and one sensor per wheel at the wheel, pushed out by x.
    kit::RigidBody* body = DataOf(player)->rigidBody;
    EXPECT_FLOAT_EQ(body->GetMass(), 10.0f);
    EXPECT_FLOAT_EQ(body->GetPos().z, 1.2f);
    ASSERT_EQ(body->GetSensorCount(), 4);
    const Vector3 starts[4] = {
        {-0.9f, -1.5f, 0}, {0.9f, -1.5f, 0}, {-0.9f, 1.5f, 0}, {0.9f, 1.5f, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(car->sensors[size_t(i)]->GetLinePos().x, starts[i].x) << i;
        EXPECT_FLOAT_EQ(car->sensors[size_t(i)]->GetLine().z, -1.5f);
        EXPECT_FLOAT_EQ(car->suspensionOffset[size_t(i)], -1.0f);
    }
    EXPECT_EQ(body->GetControllerCount(), 1);

    // Lights: stop and back lights on, their second parts off.
    EXPECT_TRUE(car->stopLights->IsVisible());
    EXPECT_FALSE(car->stopLights2->IsVisible());
    EXPECT_TRUE(car->backLights->IsVisible());
    EXPECT_FALSE(car->backLights2->IsVisible());
}

TEST_F(PCarTest, DescriptionEdgeCases)
{
    const struct
    {
        const char* xml;
        int wheelParts;
        int32_t wheelCount;
        int32_t sensors;
        uint8_t fixedMin, fixedMax;
    } cases[] = {
        // Bounded by the eight wheel slots; wheels without a part get no sensor.
        {R"(<physics><geometry><wheels count="12.7" fixed="MAX"/></geometry></physics>)", 6, 8, 6,
         0, 1},
        {R"(<physics><geometry><wheels count="-3" fixed="Min"/></geometry></physics>)", 4, 0, 0, 1,
         0},
        // A missing wheel part in the middle is skipped.
        {R"(<physics><geometry><wheels count="4" fixed="other"/></geometry></physics>)", 2, 4, 2, 0,
         0},
        {"<nothing/>", 4, 4, 4, 0, 0},
        // A count that is not a number counts as missing (it converted to an int before).
        {R"(<physics><geometry><wheels count="nan"/></geometry></physics>)", 4, 4, 4, 0, 0},
        {R"(<physics><geometry><wheels count="inf"/></geometry></physics>)", 4, 8, 4, 0, 0},
    };
    for (const auto& c : cases)
    {
        CPPlayer* player = BuildCar({0, 0, 1.2f}, c.xml, 10.0f, c.wheelParts);
        CPCar* car = Attach(player);
        EXPECT_EQ(car->wheelCount, c.wheelCount) << c.xml;
        EXPECT_EQ(DataOf(player)->rigidBody->GetSensorCount(), c.sensors) << c.xml;
        EXPECT_EQ(car->fixedMin, c.fixedMin) << c.xml;
        EXPECT_EQ(car->fixedMax, c.fixedMax) << c.xml;
        EXPECT_FLOAT_EQ(car->maxFrontSpeed, 30.0f);
        EXPECT_FLOAT_EQ(car->maxRearSpeed, 15.0f);
    }
    // The steps run without touching a missing wheel.
    Step(5);
}

TEST_F(PCarTest, NumbersTheCarCannotHoldAreRefusedAndNamed)
{
    // Each refused number leaves the member as the car starts it.
    const struct
    {
        const char* xml;
        const char* attribute;
        float CPCar::*member;
        float kept;
    } cases[] = {
        {R"(<physics><geometry><wheels length="2147483648"/></geometry></physics>)", "length",
         &CPCar::sensorLength, 1.5f},
        {R"(<physics><geometry><wheels radius="1e39"/></geometry></physics>)", "radius",
         &CPCar::wheelRadius, 0.5f},
        {R"(<physics><params><wheels spring1="nan"/></params></physics>)", "spring1",
         &CPCar::frontSpring, 140.0f},
        {R"(<physics><params><wheels damping="1e20"/></params></physics>)", "damping",
         &CPCar::damping, 150.0f},
        {R"(<physics><params><friction front="inf"/></params></physics>)", "front",
         &CPCar::frontFriction, 100.0f},
        {R"(<physics><params><friction slide="1e20"/></params></physics>)", "slide",
         &CPCar::slide, 0.9f},
        {R"(<physics><params><acceleration back="-1e39"/></params></physics>)", "back",
         &CPCar::backAcceleration, 100.0f},
        {R"(<physics><params><speed max_front_speed="1e20"/></params></physics>)",
         "max_front_speed", &CPCar::maxFrontSpeed, 30.0f},
        {R"(<physics><params><inertion pitch="nan"/></params></physics>)", "pitch",
         &CPCar::pitch, 0.1f},
    };
    for (const auto& c : cases)
    {
        reports.clear();
        CPPlayer* player = BuildCar({0, 0, 1.2f}, c.xml);
        player->GetDescription().SetValue("Data\\Descriptions\\hostile.xml");
        CPCar* car = Attach(player);
        EXPECT_FLOAT_EQ(car->*c.member, c.kept) << c.xml;
        ASSERT_EQ(reports.size(), 1u) << c.xml;
        EXPECT_NE(reports[0].find("\"" + std::string(c.attribute) + "\""), std::string::npos)
            << reports[0];
        EXPECT_NE(reports[0].find("Data\\Descriptions\\hostile.xml"), std::string::npos)
            << reports[0];
    }
}

TEST_F(PCarTest, ParameterEventsGoToTheJeepForThePlayersCarOnly)
{
    CPCommandDispatcher dispatcher;
    SetCommandDispatcher(&dispatcher);
    CPCommandReceiver jeep;
    jeep.Start();
    dispatcher.RegisterName("jeep", &jeep);

    Attach(BuildCar({0, 0, 1.2f}), 0);
    EXPECT_EQ(jeep.GetQueuedCount(), 0u);
    Attach(BuildCar({5, 0, 1.2f}), 1);
    ASSERT_TRUE(jeep.SetNextCommand());
    EXPECT_EQ(jeep.GetCurrentCommand()->command, "set_car_params");
    EXPECT_EQ(jeep.GetCurrentCommand()->parameters,
              (std::vector<std::string>{"45.00", "1.25", "1.50", "2.00"}));
    ASSERT_TRUE(jeep.SetNextCommand());
    EXPECT_EQ(jeep.GetCurrentCommand()->command, "set_car_params2");
    EXPECT_EQ(jeep.GetCurrentCommand()->parameters, (std::vector<std::string>{"3.00", "4.00"}));
    SetCommandDispatcher(nullptr);
}

TEST_F(PCarTest, InputClampsSteeringAndSwitchesTheBackLights)
{
    CPCar* car = Attach(BuildCar({0, 0, 1.2f}));
    const struct
    {
        float throttle, steer;
        float velocityY; // along the body's Y axis: above 0 rolls backwards
        float throttleForce, steering;
        bool reverseLights;
    } cases[] = {
        {1.0f, 1.2f, 0.0f, 20.0f, 0.7f, false},    {0.5f, -0.3f, 0.0f, 10.0f, -0.3f, false},
        {-1.0f, 0.0f, -3.0f, -10.0f, 0.0f, false}, // still rolling forwards
        {-1.0f, -5.0f, 3.0f, -10.0f, -0.7f, true}, // rolling backwards
        {0.0f, 0.0f, 3.0f, 0.0f, 0.0f, false},
    };
    for (const auto& c : cases)
    {
        car->velocity = {0.0f, c.velocityY, 0.0f, 0.0f};
        car->SetInput(c.throttle, c.steer);
        EXPECT_FLOAT_EQ(car->throttleForce, c.throttleForce);
        EXPECT_FLOAT_EQ(car->steering, c.steering);
        EXPECT_EQ(car->backLights2->IsVisible(), c.reverseLights);
        EXPECT_EQ(car->backLights->IsVisible(), !c.reverseLights);
    }

    // The stop lights switch once for the same value twice.
    car->SetStopLights(1);
    EXPECT_FALSE(car->stopLights->IsVisible());
    car->stopLights->SetVisible(true);
    car->SetStopLights(1);
    EXPECT_TRUE(car->stopLights->IsVisible());
    car->SetStopLights(0);
    EXPECT_TRUE(car->stopLights->IsVisible());
    EXPECT_FALSE(car->stopLights2->IsVisible());
    EXPECT_EQ(car->brake, 0);
}

TEST_F(PCarTest, ControllerForcesOfTheFirstStepByHand)
{
    // Centre 1.2 above flat ground: every 1.5 sensor reaches 0.3 past the ground.
    CPPlayer* player = BuildCar({0, 0, 1.2f});
    CPCar* car = Attach(player);
    Step(1);
    kit::Controller* controller = ControllerOf(player);
    // Springs only: 2 x 140 x 0.3 + 2 x 150 x 0.3, pitched by the stronger back springs.
    Vector3 force = controller->GetControllerForce();
    Vector3 torque = controller->GetControllerTorque();
    EXPECT_NEAR(force.x, 0.0f, 1e-4f);
    EXPECT_NEAR(force.y, 0.0f, 1e-4f);
    EXPECT_NEAR(force.z, 174.0f, 0.01f);
    EXPECT_NEAR(torque.x, 1.5f * (2 * 45.0f - 2 * 42.0f), 0.01f);
    EXPECT_NEAR(torque.y, 0.0f, 1e-3f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(car->contact[size_t(i)], 1);

    // Any forward throttle drives each wheel with the full front acceleration, forward
    // (minus Y): 4 x 20, levered about the centre 1.2 above the contacts.
    for (float throttle : {1.0f, 0.3f})
    {
        CPPlayer* fresh = BuildCar({20, 0, 1.2f});
        CPCar* driven = Attach(fresh);
        driven->SetInput(throttle, 0.0f);
        Step(1);
        force = ControllerOf(fresh)->GetControllerForce();
        torque = ControllerOf(fresh)->GetControllerTorque();
        EXPECT_NEAR(force.y, -80.0f, 0.01f) << throttle;
        EXPECT_NEAR(torque.x, 9.0f - 4 * 1.2f * 20.0f, 0.01f) << throttle;
    }
}

TEST_F(PCarTest, SuspensionSettlesAtRest)
{
    CPPlayer* player = BuildCar({0, 0, 1.2f});
    CPCar* car = Attach(player);
    Step(600);
    kit::RigidBody* body = DataOf(player)->rigidBody;
    // Weight 98 over springs of 580 a unit: 0.169 into the ground below 1.5.
    EXPECT_NEAR(body->GetPos().z, 1.5f - 98.0f / 580.0f, 0.02f);
    EXPECT_LT(plat::Vec3Length(body->GetVelocity()), 0.05f);
    EXPECT_NEAR(body->GetPos().x, 0.0f, 0.05f);
    EXPECT_NEAR(body->GetPos().y, 0.0f, 0.05f);
    // The wheel parts are drawn at the suspension offset.
    CPGameObject* wheel = car->wheelParts[0];
    EXPECT_FLOAT_EQ(wheel->GetPosition().z, car->suspensionOffset[0]);
    EXPECT_FLOAT_EQ(wheel->GetPosition().x, -0.8f);
}

TEST_F(PCarTest, ThrottleBrakeAndSteeringOnFlatGround)
{
    // Stiffer springs and milder side friction under a heavier car drive steadily.
    const char* xml = R"(<physics>
      <geometry><wheels count="4" x="0.1" y="0" length="1.5" radius="0.5"/></geometry>
      <params><wheels spring1="300" spring2="300" damping="60"/>
        <friction front="40" back="80" slide="0.9"/><acceleration front="20" back="10"/></params>
    </physics>)";
    CPPlayer* player = BuildCar({0, 40, 1.33f}, xml, 20.0f);
    CPCar* car = Attach(player);
    Step(60);
    player->SetControls(1.0f, 0.0f);
    car->SetInput(player->throttle, player->steering);
    Step(90);
    kit::RigidBody* body = DataOf(player)->rigidBody;
    const float driven = car->speed;
    EXPECT_GT(driven, 3.0f);
    EXPECT_LT(body->GetVelocity().y, -3.0f);
    EXPECT_NEAR(Forward(*car).x, 0.0f, 0.05f);
    // The front wheels spin forward with the road.
    EXPECT_GT(car->spin[0], 1.0f);

    // Steering turns the heading.
    car->SetInput(1.0f, 0.5f);
    Step(60);
    EXPECT_LT(Forward(*car).x, -0.1f);

    // The lock brakes the car.
    car->SetInput(0.0f, 0.0f);
    player->SetLocked(true);
    EXPECT_EQ(car->brakeHold, 1);
    const float before = car->speed;
    Step(120);
    EXPECT_LT(car->speed, before * 0.5f);
}

TEST_F(PCarTest, NitroTankEmptiesOncePerFrame)
{
    CPPlayer* player = BuildCar({0, 0, 1.2f});
    CPCar* car = Attach(player, 1);
    kit::Controller* controller = ControllerOf(player);
    car->nitroTank = 10.0f;
    player->SetNitro(1.0f);
    FrameStep = 0.1f;
    // Before the race starts the tank is not touched.
    CPGameData gameData;
    SetGameData(&gameData);
    ++FrameSerial;
    car->ControlStep(controller, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(car->nitroTank, 10.0f);
    gameData.levelStarted = true;

    for (int frame = 1; frame <= 4; ++frame)
    {
        ++FrameSerial;
        // Two physics steps in one frame use the tank once.
        car->ControlStep(controller, 1.0f / 60.0f);
        car->ControlStep(controller, 1.0f / 60.0f);
        EXPECT_FLOAT_EQ(car->nitroTank, 10.0f - 2.5f * frame);
    }
    EXPECT_EQ(car->nitroRequest, 0.0f);
    // The engine sound runs at the eased pitch and the nitro sound was started.
    auto* engine = dynamic_cast<CNSound*>(car->engineSound.Get());
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(engine->IsPlaying());
    EXPECT_GT(car->enginePitch, 0.0f);
    EXPECT_TRUE(dynamic_cast<CNSound*>(car->nitroSound.Get())->IsPlaying());

    // An empty tank refuses a new request and stops the nitro sound.
    player->SetNitro(5.0f);
    EXPECT_EQ(car->nitroRequest, 0.0f);
    EXPECT_FALSE(dynamic_cast<CNSound*>(car->nitroSound.Get())->IsPlaying());
    SetGameData(nullptr);
}

TEST_F(PCarTest, WheelRotationSpinsThenSteers)
{
    const plat::Quaternion spinOnly = WheelRotation(0.5f, 0.0f);
    const plat::Quaternion expected = plat::QuaternionRotationAxis({1, 0, 0}, 0.5f);
    EXPECT_NEAR(spinOnly.x, expected.x, 1e-6f);
    EXPECT_NEAR(spinOnly.w, expected.w, 1e-6f);
    // Row vectors: about x first, then about z.
    const Vector3 axle = plat::QuaternionRotate(WheelRotation(1.0f, 0.3f), {1, 0, 0});
    EXPECT_NEAR(axle.x, std::cos(0.3f), 1e-5f);
    EXPECT_NEAR(axle.y, std::sin(0.3f), 1e-5f);
}
} // namespace

TEST_F(PCarTest, NitroMakesTheGlassSpritesGlow)
{
    CPGameData data;
    data.levelStarted = true;
    SetGameData(&data);
    CPPlayer* player = BuildCar({0, 0, 1.2f});
    CPGameObject* glass = AddPart(*player, "glass", {});
    CPGameObject* light = AddPart(*glass, "light", {});
    auto* sprite = new CPSprite(1.0f);
    light->SetDrawable(CPRef(sprite), CPGameObject::kSprite);
    CPCar* car = Attach(player);

    // Without a request the glow is below what a sprite shows.
    Step(1);
    EXPECT_FALSE(sprite->IsVisible());

    // Full nitro: a glow between 0.455 and 0.6825, drawn grey at (glow + 0.09) x 255.
    car->nitroTank = 50.0f;
    car->nitroRequest = 1.0f;
    Step(1);
    ASSERT_TRUE(sprite->IsVisible());
    const uint32_t grey = sprite->GetColour() & 0xFF;
    EXPECT_GE(grey, 138u);
    EXPECT_LE(grey, 197u);
    SetGameData(nullptr);
}

TEST_F(PCarTest, TheGlowDrawsItsRandomNumberWithOrWithoutGlass)
{
    CPGameData data;
    data.levelStarted = true;
    SetGameData(&data);
    CPPlayer* glazed = BuildCar({0, 0, 1.2f});
    AddPart(*glazed, "glass", {});
    Attach(glazed);
    Attach(BuildCar({10, 0, 1.2f})); // no glass
    plat::SeedRandom(7);
    plat::Random();
    plat::Random();
    const int32_t third = plat::Random();
    plat::SeedRandom(7);
    Step(1); // one frame of two cars at rest: each glow is its car's only draw
    EXPECT_EQ(plat::Random(), third);
    SetGameData(nullptr);
}
