#include "game/PCamera.h"

#include "Render/PRender.h"
#include "core/PGameObject.h"
#include "core/PSettings.h"
#include "core/PTime.h"
#include "game/PLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTolerance = 1e-4f;

void ExpectNear(const plat::Vector3& actual, const plat::Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

bool IsFinite(const plat::Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A level whose active car the camera follows; the race flow's per-frame inputs are
// written by hand.
class ChaseCamera : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        cfg::ResetToDefaults();
        FrameStep = 0.1f;
        ScriptTemp = 1.0f;
        level.camera = std::make_unique<CPCamera>();
        camera().SetDistance(10.0f);
        camera().pitch = 0.3f; // a view whose "angle" is 0.3 tilts by 0.3 rad
        level.activeCarForward = {1.0f, 0.0f, 0.0f};
    }
    void TearDown() override
    {
        FrameStep = 0.0f;
        ScriptTemp = 1.0f;
    }

    CPCamera& camera() { return *level.camera; }
    // Heading of the eye around the target, from the target's point of view.
    float EyeBearing() const
    {
        const plat::Vector3 d = level.camera->MainView().eye - level.camera->target;
        return std::atan2(d.y, d.x);
    }

    CPLevel level;
};

} // namespace

TEST(ChaseCameraSetUp, ViewsAreUsableBeforeAnyScriptSetsTheFieldOfView)
{
    cfg::ResetToDefaults();
    cfg::distance = 350;
    {
        CPCamera camera;
        EXPECT_EQ(CurrentCamera, &camera.MainView());
        for (const CPPerspectiveCamera* view : {&camera.MainView(), &camera.SecondView()})
        {
            EXPECT_NEAR(view->fieldOfView, 50.0f * CPCamera::kDegreesToRadians, 1e-6f);
            EXPECT_EQ(view->nearPlane, 1.0f);
            EXPECT_EQ(view->up, (plat::Vector3{0.0f, 0.0f, 1.0f}));
            EXPECT_TRUE(view->projectionDirty && view->viewDirty);
        }
        EXPECT_EQ(camera.MainView().farPlane, 350.0f);
        EXPECT_EQ(camera.SecondView().farPlane, 2000.0f);

        // The default stands for an angle of 0: the first field of view a script chooses is
        // taken at once, later ones eased, and one chosen while the angle is 0 at once again.
        camera.SetFov(70.0f);
        EXPECT_EQ(camera.fov, 70.0f);
        EXPECT_NEAR(camera.SecondView().fieldOfView, 70.0f * CPCamera::kDegreesToRadians, 1e-6f);
        camera.SetFov(90.0f);
        EXPECT_EQ(camera.fov, 70.0f);
        EXPECT_EQ(camera.targetFov, 90.0f);
        camera.fov = 0.0f;
        camera.SetFov(60.0f);
        EXPECT_EQ(camera.fov, 60.0f);
        EXPECT_NEAR(camera.MainView().fieldOfView, 60.0f * CPCamera::kDegreesToRadians, 1e-6f);

        camera.SetDistance(7.0f);
        camera.SetDistance(12.0f);
        EXPECT_EQ(camera.distance, 7.0f);
        EXPECT_EQ(camera.targetDistance, 12.0f);
    }
    EXPECT_EQ(CurrentCamera, nullptr);
    cfg::ResetToDefaults();
}

TEST_F(ChaseCamera, FollowsAMovingCarFromBehindAndAbove)
{
    // a = 0.3 - pi/2, b = 0: the eye 10 units back along -x and up; the views look
    // level with the eye, 1 unit ahead of it.
    const float a = 0.3f - kPi / 2.0f;
    const plat::Vector3 offset{10.0f * std::sin(a), 0.0f, 10.0f * std::cos(a)};
    for (float x : {0.0f, 5.0f, 12.5f})
    {
        camera().target = {x, 3.0f, 1.0f};
        camera().Update();
        for (const CPPerspectiveCamera* view : {&camera().MainView(), &camera().SecondView()})
        {
            ExpectNear(view->eye, camera().target + offset);
            ExpectNear(view->target, camera().target + offset + plat::Vector3{1.0f, 0.0f, 0.0f});
            ExpectNear(view->up, {std::cos(a), 0.0f, -std::sin(a)});
        }
    }

    // The car turns to +y: the camera swings behind it by 40 % of the turn per 0.1 s.
    level.activeCarForward = {0.0f, 1.0f, 0.0f};
    camera().Update();
    EXPECT_NEAR(camera().smoothedYaw, kPi / 2.0f * 0.4f, kTolerance);
    EXPECT_NEAR(EyeBearing(), kPi / 2.0f * 0.4f - kPi, kTolerance);
    for (int i = 0; i < 60; ++i)
        camera().Update();
    EXPECT_NEAR(EyeBearing(), -kPi / 2.0f, 1e-3f);
}

TEST_F(ChaseCamera, EasesFromALongFrameAsFromATenthOfASecond)
{
    FrameStep = 0.5f;
    camera().SetDistance(20.0f); // distance stays 10
    camera().Update();
    EXPECT_NEAR(camera().distance, 12.0f, kTolerance);
}

TEST_F(ChaseCamera, TurnsTheShorterWayRound)
{
    level.activeCarForward = {std::cos(0.1f), std::sin(0.1f), 0.0f};
    camera().smoothedYaw = 6.2f;
    camera().Update();
    const float unwrapped = 6.2f - 2.0f * kPi;
    EXPECT_NEAR(camera().smoothedYaw, unwrapped + (0.1f - unwrapped) * 0.4f, kTolerance);
}

TEST_F(ChaseCamera, SpeedPullsTheEyeInToHalfTheDistanceThenLowersIt)
{
    camera().pitch = kPi / 2.0f; // a = 0: straight above the target
    camera().distanceDiv = 1.0f;
    camera().velocity = 8.0f; // wanted 10 - 8 = 2, below half of 10
    camera().Update();
    ExpectNear(camera().MainView().eye - camera().target, {0.0f, 0.0f, 5.0f - 3.0f});

    camera().velocity = 4.0f; // wanted 6: no floor
    camera().Update();
    ExpectNear(camera().MainView().eye - camera().target, {0.0f, 0.0f, 6.0f});
}

TEST_F(ChaseCamera, UnsetDivisorsAndDegenerateInputsStayFinite)
{
    camera().velocity = 30.0f; // divisors 0: no speed terms
    camera().speedBias = 3.0f;
    level.activeCarForward = {0.0f, 0.0f, 1.0f}; // no heading in the ground plane
    camera().Update();
    EXPECT_TRUE(std::isfinite(camera().yaw));
    EXPECT_NEAR(plat::Vec3Length(camera().MainView().eye - camera().target), 10.0f, kTolerance);
    EXPECT_TRUE(IsFinite(camera().MainView().target));
    EXPECT_TRUE(IsFinite(camera().MainView().up));
}

TEST_F(ChaseCamera, FinishedRaceTurnsToTheSideOfTheTrack)
{
    level.raceFinished = true;
    level.trackHeading = 1.0f;
    level.activeCarForward = {-1.0f, 0.0f, 0.0f};
    camera().Update();
    EXPECT_NEAR(camera().yaw, 1.0f + kPi / 2.0f, kTolerance);
    EXPECT_NEAR(camera().smoothedYaw, (1.0f + kPi / 2.0f) * 0.4f, kTolerance);
}

TEST_F(ChaseCamera, SteeringAndOrbitTurnOnlyTheView)
{
    level.activeCarSteering = 0.5f;
    level.activeCarWheelPoint = {1.0f, 0.0f, 0.0f};
    camera().Update();
    EXPECT_NEAR(camera().steerYaw, -2.0f * 0.5f * 0.6f, kTolerance);
    EXPECT_NEAR(camera().yaw, 2.0f * kPi - 0.6f, kTolerance);

    CPLevel plain;
    plain.camera = std::make_unique<CPCamera>();
    CPCamera& orbit = *plain.camera;
    orbit.SetDistance(10.0f);
    plain.activeCarForward = {1.0f, 0.0f, 0.0f};
    plain.spinClock = 0.5f;
    orbit.Update();
    const plat::Vector3 still = orbit.MainView().eye;
    ScriptTemp = 0.0f;
    orbit.Update();
    EXPECT_EQ(orbit.smoothedYaw, 0.0f); // the stored heading is not changed
    const plat::Vector3 d = orbit.MainView().eye - orbit.target;
    EXPECT_NEAR(std::atan2(d.y, d.x), 0.5f - kPi, kTolerance);
    EXPECT_NE(still, orbit.MainView().eye);
}

TEST_F(ChaseCamera, CarPitchTiltsTheViewAboutItsRightAxis)
{
    camera().Update();
    const CPPerspectiveCamera& view = camera().MainView();
    const plat::Vector3 level0 = view.target - view.eye;
    const float a = 0.4f + 0.3f - kPi / 2.0f; // the car's pitch also raises the eye
    const plat::Vector3 upCandidate{std::cos(a), 0.0f, -std::sin(a)};
    camera().smoothedCarPitch = 0.4f;
    FrameStep = 0.0f;
    camera().Update();
    const plat::Vector3 forward = view.target - view.eye;
    EXPECT_NEAR(plat::Vec3Length(forward), 1.0f, kTolerance);
    EXPECT_NEAR(std::acos(plat::Vec3Dot(level0, forward)), 0.4f, kTolerance);
    // Both turn together: the angle between them stays that of the unturned pair.
    EXPECT_NEAR(plat::Vec3Dot(forward, view.up), plat::Vec3Dot(level0, upCandidate), kTolerance);
    EXPECT_NEAR(view.up.y, 0.0f, kTolerance);
}

TEST_F(ChaseCamera, FixedViewCopiesItsPointsIntoBothViews)
{
    camera().SetFixedView({1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, {0.0f, 1.0f, 0.0f});
    camera().target = {100.0f, 100.0f, 100.0f};
    // In and out of the fixed view: each return puts both views back.
    for (int round = 0; round < 2; ++round)
    {
        camera().fixedView = false;
        camera().Update();
        camera().fixedView = true;
        camera().Update();
        for (const CPPerspectiveCamera* view : {&camera().MainView(), &camera().SecondView()})
        {
            EXPECT_EQ(view->eye, (plat::Vector3{1.0f, 2.0f, 3.0f}));
            EXPECT_EQ(view->target, (plat::Vector3{4.0f, 5.0f, 6.0f}));
            EXPECT_EQ(view->up, (plat::Vector3{0.0f, 1.0f, 0.0f}));
            EXPECT_FALSE(view->viewDirty); // updated
            EXPECT_NEAR(view->view.m[3][2],
                        -plat::Vec3Dot(plat::Vec3Normalize({3.0f, 3.0f, 3.0f}), {1.0f, 2.0f, 3.0f}),
                        kTolerance);
        }
    }
}

TEST(ChaseCameraHandOver, SceneTreeAndRenderQueue)
{
    CPRender render;
    auto camera = std::make_unique<CPCamera>();
    CPGameObject first("tree1"), second("tree2");
    camera->SetSceneTree(CPRef(&first));
    EXPECT_EQ(camera->sceneTree.Get(), &first);
    camera->SetSceneTree(CPRef(&second));
    EXPECT_EQ(camera->sceneTree.Get(), &second);

    camera->ActivateMain(16);
    camera->ActivateSecond(120);
    EXPECT_EQ(render.GetRenderQueue().at(16).object.Get(), &camera->MainView());
    EXPECT_EQ(render.GetRenderQueue().at(120).object.Get(), &camera->SecondView());
    // A camera that goes leaves nothing in the queue or the current-camera global.
    camera.reset();
    EXPECT_FALSE(render.GetRenderQueue().at(16).object.IsValid());
    EXPECT_FALSE(render.GetRenderQueue().at(120).object.IsValid());
    EXPECT_EQ(CurrentCamera, nullptr);
}
