/*
 * Exercises the parts of CPPlayer that need no full level: controls, locking, brakes, impulses,
 * the screen fade, the shadow range and drawing. Some tests use a bare CPPlayer, others a built
 * car whose Attach call supplies the physical CPCar that the player passes its orders to. The
 * second fixture draws through a camera and counts draws by paint, which tells the body from the
 * shadow.
 */
#include "CarFixture.h"
#include "CarView.h"

#include "Render/PPerspectiveCamera.h"
#include "Sound/NSound.h"
#include "game/PLevel.h"

#include <gtest/gtest.h>

namespace
{
using cartest::CarTest;
using plat::Vector3;

class PPlayerTest : public CarTest
{
};

TEST_F(PPlayerTest, ConstructionNamesAndFillsTheParticipant)
{
    CPPlayer player;
    EXPECT_EQ(player.GetTypeName(), "CPGameObject - PLAYER");
    // The size is a fixed number the type reports, so this fails if that number changes.
    EXPECT_EQ(player.GetByteSize(), 1052);
    EXPECT_FLOAT_EQ(player.health, 100000.0f);
    EXPECT_FLOAT_EQ(player.ammo[2], 1.0f);
    // Without a car every car operation does nothing.
    EXPECT_FLOAT_EQ(player.GetVelocity().x, 0.0f);
    player.SetNitro(1.0f);
    player.SetLocked(true);
    player.SetEngineVolume(0.5f);
    player.ApplyImpulse({}, {1, 0, 0});
    // An unknown part name leaves one empty entry, however often it is asked for.
    EXPECT_FALSE(player.GetPart("gun").IsValid());
    EXPECT_FALSE(player.GetPart("gun").IsValid());
}

TEST_F(PPlayerTest, ControlsFollowTheLockAndTheReleasedInput)
{
    // A lock drops both values, while a released input only forces the throttle to 0 and still
    // lets the steering through.
    const struct
    {
        bool locked, released;
        float throttle, steering;
    } cases[] = {
        {false, false, 0.8f, -0.4f},
        {true, false, 0.0f, 0.0f}, // a locked car keeps what it had
        {false, true, 0.0f, -0.4f},
    };
    for (const auto& c : cases)
    {
        CPPlayer player;
        player.locked = c.locked;
        player.inputReleased = c.released;
        player.SetControls(0.8f, -0.4f);
        EXPECT_FLOAT_EQ(player.throttle, c.throttle);
        EXPECT_FLOAT_EQ(player.steering, c.steering);
    }
    CPPlayer player;
    player.SetControls(0.8f, 0.2f);
    // Releasing clears the throttle already set, without waiting for the next SetControls.
    player.ReleaseInput();
    EXPECT_FLOAT_EQ(player.throttle, 0.0f);
}

TEST_F(PPlayerTest, LockBrakesTheCarAndBrakeLightsFollowTheSlowDown)
{
    CPPlayer* player = BuildCar({0, 0, 1.2f});
    CPCar* car = Attach(player, 1);
    player->SetControls(1.0f, 0.5f);
    // The physical car gets the input directly, so that there is a force for the lock to take
    // away. The lock clears the throttle force but keeps the steering at 0.5.
    car->SetInput(1.0f, 0.5f);
    player->SetLocked(true);
    EXPECT_EQ(car->brakeHold, 1);
    EXPECT_FLOAT_EQ(car->throttleForce, 0.0f);
    EXPECT_FLOAT_EQ(car->steering, 0.5f);
    player->SetBrake(true); // locked: nothing
    EXPECT_EQ(car->brake, 0);
    player->SetLocked(false);
    EXPECT_EQ(car->brakeHold, 0);

    player->SetBrake(true);
    EXPECT_EQ(car->brake, 1);
    EXPECT_TRUE(car->stopLights2->IsVisible());

    CPGameObject* left = AddPart(*player, "lflarerear", {});
    CPGameObject* right = AddPart(*player, "rflarerear", {});
    // While slowFlares is set, letting go of the brake only hides the two rear flares; the car's
    // own brake flag stays at 1.
    player->slowFlares = 1;
    player->SetBrake(false);
    EXPECT_FALSE(left->IsVisible());
    EXPECT_FALSE(right->IsVisible());
    EXPECT_EQ(car->brake, 1); // the stop lights stay as they were

    player->SetEngineVolume(1.0f);
    auto* engine = dynamic_cast<CNSound*>(car->engineSound.Get());
    // Starts at -1 so that the 0 read below must have been written by GetVolume.
    int32_t volume = -1;
    engine->GetBuffer()->GetVolume(&volume);
    EXPECT_EQ(volume, 0);
}

TEST_F(PPlayerTest, ImpulseMovesTheCarsBody)
{
    CPPlayer* player = BuildCar({0, 0, 1.2f});
    Attach(player);
    player->ApplyImpulse(player->GetPosition(), {20, 0, 0});
    // Velocity gained is impulse over mass, so 20 giving 2 means the built car weighs 10.
    EXPECT_FLOAT_EQ(DataOf(player)->rigidBody->GetVelocity().x, 2.0f);
}

// Fading out takes 0.1 seconds and fading in 0.4. At 0.05 the level is 100 * (1 - 0.05 / 0.1) =
// 50. The next step reaches 0.11, which ends the first phase and starts the second. Then 0.2 gives
// 100 * 0.2 / 0.4 = 50, so the 0.01 of overshoot is not carried over.
TEST_F(PPlayerTest, FadeOutThenInAfterARespawn)
{
    render.fadeMaximum = 100;
    CPPlayer player;
    player.fadeOut = 1;
    player.StepFade(0.05f);
    EXPECT_FLOAT_EQ(render.fade, 50.0f);
    player.StepFade(0.06f);
    EXPECT_EQ(player.fadeOut, 0);
    EXPECT_EQ(player.fadeIn, 1);
    EXPECT_FLOAT_EQ(render.fade, 0.0f);
    player.StepFade(0.2f);
    EXPECT_FLOAT_EQ(render.fade, 50.0f);
    player.StepFade(0.2f);
    EXPECT_EQ(player.fadeIn, 0);
    EXPECT_FLOAT_EQ(render.fade, 100.0f);
}

// The cars stand 50 and 150 from the eye, on either side of the limit of 100 named by the render
// test.
TEST_F(PPlayerTest, ShadowOnlyNearTheCamera)
{
    CPPlayer near;
    near.SetPosition({0, 50, 0});
    CPPlayer far;
    far.SetPosition({0, 150, 0});
    CPPerspectiveCamera camera;
    camera.eye = {0, 0, 0};
    EXPECT_TRUE(near.ShadowInRange(camera));
    EXPECT_FALSE(far.ShadowInRange(camera));
}

// The main camera at the origin looking along +y, a car with a drawn body part and the
// shadow object the loader gives it.
class PPlayerRenderTest : public CarTest
{
  protected:
    void SetUp() override
    {
        CarTest::SetUp();
        view.Look({0, 0, 3}, {0, 10, 0});
        car = BuildCar({0, 20, 1.2f});
        // Body and shadow get separate paints, so the draws of one can be counted apart from the
        // other.
        cartest::CarView::Paint(*AddPart(*car, "body", {}), view.bodyPaint);
        view.GiveShadow(*car);
    }

    void TearDown() override
    {
        view.list.ClearFrame(); // the batches let go of the parts before they go
        CarTest::TearDown();
    }

    void MoveCar(const Vector3& to)
    {
        // The two calls belong together: the new position must reach the transforms before the car
        // is drawn.
        car->SetPosition(to);
        car->UpdateTransforms();
    }

    cartest::CarView view;
    CPPlayer* car = nullptr;
};

TEST_F(PPlayerRenderTest, TheCarInViewIsDrawnAndItsShadowOnlyWithin100)
{
    Attach(car);
    Step(30); // the body's ground query fills the triangles under it
    // Without triangles under the car there is nothing to lay a shadow on, so the rows below would
    // fail for the wrong reason.
    ASSERT_GT(DataOf(car)->groundCandidateCount, 0);

    const struct
    {
        Vector3 at;
        size_t body, shadow;
    } cases[] = {
        {{0, 20, 1}, 1, 1},
        {{0, 150, 1}, 1, 0},  // seen, but too far for a shadow
        {{0, -30, 1}, 0, 0},  // behind the camera
        {{400, 20, 1}, 0, 0}, // beside the view
    };
    for (const auto& c : cases)
    {
        MoveCar(c.at);
        car->Render(view.list);
        EXPECT_EQ(view.Drawn(view.bodyPaint), c.body) << c.at.y;
        EXPECT_EQ(view.Drawn(view.shadowPaint), c.shadow) << c.at.y;
        // Emptied after each row, so that the draws counted are those of one position.
        view.list.ClearFrame();
    }

    // The shadow lies on the ground triangles the body touched, just above them.
    MoveCar({0, 20, 1});
    car->Render(view.list);
    const auto* decal = car->shadow.As<CPGameObject>()->GetDrawable().As<CPRenderObject>();
    // An empty list would let the loop below pass without checking a vertex.
    ASSERT_FALSE(decal->GetSourceVertices().empty());
    for (const CPVertex& vertex : decal->GetSourceVertices())
    {
        EXPECT_NEAR(vertex.position.z, 0.03f, 1e-5f);
        EXPECT_LT(std::fabs(vertex.position.y - 20.0f), 15.0f);
    }
}

TEST_F(PPlayerRenderTest, OnlyTheLevelsCurrentCarRunsTheScreenFade)
{
    render.fadeMaximum = 255;
    // An arbitrary marker that differs from anything the fade would write, so an untouched value
    // can be recognised.
    render.fade = 7.0f;
    car->fadeOut = 1;
    car->Render(view.list);
    EXPECT_FLOAT_EQ(render.fade, 7.0f) << "no level";

    // Constructing the level is enough for Render to find it; nothing hands it to the car.
    CPLevel level;
    level.activeCar = car;
    // Render takes its time from this global. 0.05 is half of the 0.1 second fade-out, hence half
    // of 255 below.
    FrameStep = 0.05f;
    car->Render(view.list);
    EXPECT_FLOAT_EQ(car->fadeClock, 0.05f);
    EXPECT_NEAR(render.fade, 255.0f * 0.5f, 1e-3f);

    CPPlayer other;
    // This car wants to fade too but is not the level's activeCar, so even its clock must stay at
    // 0.
    other.fadeOut = 1;
    other.Render(view.list);
    EXPECT_FLOAT_EQ(other.fadeClock, 0.0f);
}
} // namespace
