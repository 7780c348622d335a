/*
 * Runs Lua chunks that call the camera script functions and checks the outcome from both sides:
 * expect inside a chunk looks at returned values, while the gtest macros look at the camera, level
 * and render queue behind them. The usual path is to put known values into Camera() or level, run
 * the chunk, then read the fields back. Distinct numbers are used for neighbouring fields, so a
 * function that reads the wrong one shows up. The last test drops the level and pins down what
 * scripts get then.
 */
#include "tests/script/LevelScriptFixture.h"

#include "Render/PPerspectiveCamera.h"
#include "platform/random/Random.h"

namespace
{
class CameraFunctionsTest : public LevelScriptFixture
{
};

TEST_F(CameraFunctionsTest, ScriptsMoveTheChaseCameraAndReadItBack)
{
    // Results 1 to 3 of GetCameraPositions are the main view's eye, which SetCameraPos leaves
    // alone; results 4 to 6 are the target it has just set.
    Camera().MainView().eye = {1.0f, 2.0f, 3.0f};
    // Cleared so that the later check proves the script calls raised the flag.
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

    // With fixedView on, results 4 to 6 come from fixedLookAt, although target still holds 10, 20,
    // 30.
    Camera().fixedView = true;
    Camera().fixedLookAt = {7.0f, 8.0f, 9.0f};
    Run(R"(
        local p = pack(GetCameraPositions())
        expect(p[4], 7, "fixed x") expect(p[6], 9, "fixed z")
    )");
}

TEST_F(CameraFunctionsTest, AFieldOfViewIsTakenAtOnceFromZeroAndEasedOtherwise)
{
    // These differ from the 60 set below, which proves that GetFov1 and GetFov2 read the level's
    // settings and not the camera's current angle.
    level->cameraSettings[0].fov = 55.0f;
    level->cameraSettings[1].fov = 65.0f;
    Run("SetFOV(60) expect(GetFov1(), 55, 'fov1') expect(GetFov2(), 65, 'fov2')");
    EXPECT_FLOAT_EQ(Camera().fov, 60.0f);
    // Scripts and fov use degrees, the views radians: 60 * pi / 180 = 1.0471975.
    EXPECT_FLOAT_EQ(Camera().MainView().fieldOfView, 1.0471975f);
    EXPECT_FLOAT_EQ(Camera().SecondView().fieldOfView, 1.0471975f);
    EXPECT_TRUE(Camera().MainView().projectionDirty);

    // The current angle is 60 and not 0, so only targetFov changes here; fov keeps its value until
    // something eases it.
    Run("SetFOV(45)");
    EXPECT_FLOAT_EQ(Camera().targetFov, 45.0f);
    EXPECT_FLOAT_EQ(Camera().fov, 60.0f);

    // Back at 0, the next angle is taken at once again.
    Camera().fov = 0.0f;
    Camera().MainView().projectionDirty = false;
    Run("SetFOV(60)");
    EXPECT_FLOAT_EQ(Camera().fov, 60.0f);
    EXPECT_FLOAT_EQ(Camera().MainView().fieldOfView, 1.0471975f);
    EXPECT_TRUE(Camera().MainView().projectionDirty);
}

TEST_F(CameraFunctionsTest, ViewsCycleThroughThreeAndThePlayerViewIsOneOrZero)
{
    // After the three calls have returned 1, 2 and 0, currentDistance must show this 12.
    level->cameraSettings[1].distance = 12.0f;
    Run(R"(
        for _, wanted in ipairs({1, 2, 0}) do expect(ChangeGameCamera(), wanted, "next view") end
        SetCameraPlayer(true)  expect(GetCameraPlayer(), 1, "on")
        SetCameraPlayer(false) expect(GetCameraPlayer(), 0, "off")
        SetCameraPlayer(0)     expect(GetCameraPlayer(), 1, "the number 0 is true")
    )");
    EXPECT_FLOAT_EQ(level->currentDistance, 12.0f);
    // A fourth call moves on from view 0, and fixedView must then be on.
    Run("ChangeGameCamera()");
    EXPECT_TRUE(Camera().fixedView);
}

TEST_F(CameraFunctionsTest, SwitchingTheShotDrawsSideAndPitchAndTheSameShotDrawsNothing)
{
    // Both start at values the shot switch has to act on: the clock must fall to 0 and the heading
    // must turn up as the yaw of shot 0.
    level->trackHeading = 2.5f;
    level->spinClock = 4.0f;
    // Several seeds give both outcomes of each draw a chance to come up.
    for (uint32_t seed = 1; seed <= 8; ++seed)
    {
        SCOPED_TRACE(seed);
        plat::SeedRandom(seed);
        // The order of the draws matters: SetCamera takes the side first and the pitch second.
        // Reseeding afterwards lets it draw the same two numbers.
        const int32_t side = plat::Random();
        const int32_t pitch = plat::Random();
        plat::SeedRandom(seed);
        // SetCamera(true) only draws when the mode really changes, so each round has to start from
        // mode 0.
        level->demoCameraMode = 0;
        Camera().yaw = 1.0f;
        Run("SetCamera(true)");
        EXPECT_EQ(level->demoCameraMode, 1);
        EXPECT_FLOAT_EQ(level->spinClock, 0.0f);
        EXPECT_FLOAT_EQ(level->orbitSide, side % 2 == 0 ? -1.0f : 1.0f);
        // In degrees the two pitches are -15, for a draw divisible by 4, and -90 for the others.
        EXPECT_FLOAT_EQ(Camera().pitch, pitch % 4 == 0 ? -0.2617994f : -1.5707964f);
        EXPECT_FLOAT_EQ(Camera().yaw, 1.0f) << "shot 1 keeps the yaw";

        // SetCamera has used up two numbers, so this is the third of the seed. Below, the sequence
        // is wound to the same place, and a call that drew anything would shift it.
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
    // Stops the test here if the entry is absent, since the at(19) below would throw.
    ASSERT_TRUE(queue.count(19));
    const auto* first = dynamic_cast<CPPerspectiveCamera*>(queue.at(19).object.Get());
    ASSERT_NE(first, nullptr);
    // 70 degrees in radians.
    EXPECT_FLOAT_EQ(first->fieldOfView, 1.2217305f);
    EXPECT_FLOAT_EQ(first->farPlane, 1000.0f);
    EXPECT_EQ(first->target.x, 1.0f);
    EXPECT_FALSE(first->viewDirty) << "its matrices are built";

    Run("SetDefaultCamera()");
    EXPECT_NE(queue.at(19).object.Get(), first);
}

TEST_F(CameraFunctionsTest, WithoutALevelTheLevelFunctionsAnswerNothing)
{
    // Without a level the getters return no results at all, which select('#') tells apart from a
    // single nil. The setters at the end of the chunk only have to return without raising an
    // error.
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
