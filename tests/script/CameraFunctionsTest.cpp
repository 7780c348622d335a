#include "tests/script/LevelScriptFixture.h"

#include "Render/PPerspectiveCamera.h"
#include "core/PBoundingBox.h"
#include "platform/random/Random.h"

namespace
{
class CameraFunctionsTest : public LevelScriptFixture
{
};

TEST_F(CameraFunctionsTest, ScriptsMoveTheChaseCameraAndReadItBack)
{
    Camera().MainView().eye = {1.0f, 2.0f, 3.0f};
    Camera().dirty = false;
    Run(R"(
        SetCameraPos(10, 20, 30)
        SetCameraZAngle(0.5)
        expect(GetCameraZAngle(), 0.5, "yaw")
        local p = pack(GetCameraPositions())
        expect(p.n, 6, "count")
        for i, v in ipairs({1, 2, 3, 10, 20, 30}) do expect(p[i], v, i) end
    )");
    EXPECT_TRUE(Camera().dirty);
    EXPECT_FLOAT_EQ(Camera().target.z, 30.0f);

    Camera().fixedView = true;
    Camera().fixedLookAt = {7.0f, 8.0f, 9.0f};
    Run(R"(
        local p = pack(GetCameraPositions())
        expect(p[4], 7, "fixed x") expect(p[6], 9, "fixed z")
    )");
}

TEST_F(CameraFunctionsTest, TheFirstFieldOfViewIsTakenAtOnceLaterOnesAreEased)
{
    level->cameraFov = 55.0f;
    level->camera2Fov = 65.0f;
    Run("SetFOV(60) expect(GetFov1(), 55, 'fov1') expect(GetFov2(), 65, 'fov2')");
    EXPECT_FLOAT_EQ(Camera().fov, 60.0f);
    EXPECT_FLOAT_EQ(Camera().MainView().fieldOfView, 1.0471975f);
    EXPECT_FLOAT_EQ(Camera().SecondView().fieldOfView, 1.0471975f);
    EXPECT_TRUE(Camera().MainView().projectionDirty);

    Run("SetFOV(45)");
    EXPECT_FLOAT_EQ(Camera().targetFov, 45.0f);
    EXPECT_FLOAT_EQ(Camera().fov, 60.0f);
}

TEST_F(CameraFunctionsTest, ViewsCycleThroughThreeAndThePlayerViewIsOneOrZero)
{
    level->camera2Distance = 12.0f;
    Run(R"(
        for _, wanted in ipairs({1, 2, 0}) do expect(ChangeGameCamera(), wanted, "next view") end
        SetCameraPlayer(true)  expect(GetCameraPlayer(), 1, "on")
        SetCameraPlayer(false) expect(GetCameraPlayer(), 0, "off")
        SetCameraPlayer(0)     expect(GetCameraPlayer(), 1, "the number 0 is true")
    )");
    EXPECT_FLOAT_EQ(level->currentDistance, 12.0f);
    Run("ChangeGameCamera()");
    EXPECT_TRUE(Camera().fixedView);
}

TEST_F(CameraFunctionsTest, SwitchingTheShotDrawsSideAndPitchAndTheSameShotDrawsNothing)
{
    level->trackHeading = 2.5f;
    level->spinClock = 4.0f;
    for (uint32_t seed = 1; seed <= 8; ++seed)
    {
        SCOPED_TRACE(seed);
        plat::SeedRandom(seed);
        const int32_t side = plat::Random();
        const int32_t pitch = plat::Random();
        plat::SeedRandom(seed);
        level->demoCameraMode = 0;
        Camera().yaw = 1.0f;
        Run("SetCamera(true)");
        EXPECT_EQ(level->demoCameraMode, 1);
        EXPECT_FLOAT_EQ(level->spinClock, 0.0f);
        EXPECT_FLOAT_EQ(level->orbitSide, side % 2 == 0 ? -1.0f : 1.0f);
        EXPECT_FLOAT_EQ(Camera().pitch, pitch % 4 == 0 ? -0.2617994f : -1.5707964f);
        EXPECT_FLOAT_EQ(Camera().yaw, 1.0f) << "shot 1 keeps the yaw";

        const int32_t next = plat::Random();
        plat::SeedRandom(seed);
        plat::Random();
        plat::Random();
        Run("SetCamera(true)");
        EXPECT_EQ(plat::Random(), next) << "the same shot draws no numbers";

        Run("SetCamera(false)");
        EXPECT_EQ(level->demoCameraMode, 0);
        EXPECT_FLOAT_EQ(Camera().yaw, 2.5f) << "shot 0 turns to the track";
    }
}

TEST_F(CameraFunctionsTest, TheOrbitSwitchIsAPlainValue)
{
    Run("SetTemp(0) expect(GetTemp(), 0, 'on') SetTemp(0.25) expect(GetTemp(), 0.25, 'off')");
    EXPECT_FLOAT_EQ(ScriptTemp, 0.25f);
}

TEST_F(CameraFunctionsTest, TheDefaultCameraIsFiledUnderNineteenAndReplaced)
{
    Run("SetDefaultCamera()");
    const auto& queue = engine->render.GetRenderQueue();
    ASSERT_TRUE(queue.count(19));
    const auto* first = dynamic_cast<CPPerspectiveCamera*>(queue.at(19).object.Get());
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->fieldOfView, 1.2217305f);
    EXPECT_FLOAT_EQ(first->farPlane, 1000.0f);
    EXPECT_EQ(first->target.x, 1.0f);
    EXPECT_FALSE(first->viewDirty) << "its matrices are built";

    Run("SetDefaultCamera()");
    EXPECT_NE(queue.at(19).object.Get(), first);
}

TEST_F(CameraFunctionsTest, TheScreenRayPicksTheLevelAndMeetsTheGround)
{
    CPPerspectiveCamera& view = Camera().MainView();
    const auto look = [&view](plat::Vector3 eye, plat::Vector3 target)
    {
        view.eye = eye;
        view.target = target;
        view.up = {0.0f, 0.0f, 1.0f};
        view.viewDirty = true;
        view.Update();
    };
    look({0.0f, -10.0f, 10.0f}, {0.0f, 0.0f, 0.0f});
    const CPBoundingBox box({}, {1.0f, 1.0f, 1.0f});
    player->GetCollisionBoxes().push_back(box);
    player->CopyNodeTransform(box);
    player->UpdateTransforms();
    Run(R"(
        local got = pack(CrossInterfaceRay(0.5, 0.5))
        expect(got.n, 5, "count")
        expect(got[1], true, "hit") expect(got[2], Player, "root")
        near(got[3], 0, "ground x") near(got[4], 0, "ground y") expect(got[5], 0, "fifth")
        local hit, root, x, y = CrossInterfaceRay(0.5, 0)
        expect(hit, false, "above the car") expect(PointerToString(root), "0", "no root")
        if not (y > 0) then error("the upper edge looks further: " .. y) end
    )");

    // Looking along the ground the ray never meets it: the eye's own place.
    look({3.0f, 4.0f, 5.0f}, {13.0f, 4.0f, 5.0f});
    Run("local _, _, x, y = CrossInterfaceRay(0.5, 0.5) near(x, 3, 'x') near(y, 4, 'y')");

    level.reset();
    Run(R"(
        local got = pack(CrossInterfaceRay(0.5, 0.5))
        expect(got.n, 5, "count") expect(got[1], false, "hit")
        expect(got[3], 0, "x") expect(got[4], 0, "y") expect(got[5], 0, "fifth")
    )");
}

TEST_F(CameraFunctionsTest, WithoutALevelTheLevelFunctionsAnswerNothing)
{
    level.reset();
    Run(R"(
        expect(ChangeGameCamera(), -1, "no level")
        for _, f in ipairs({GetCameraZAngle, GetCameraPositions, GetFov1, GetFov2,
                            GetCameraPlayer}) do
            expect(select('#', f()), 0, "results")
        end
        SetCameraPos(1, 2, 3) SetCameraZAngle(1) SetFOV(30) SetCamera(true)
        SetCameraPlayer(true)
    )");
}
} // namespace
