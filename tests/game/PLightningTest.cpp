#include "GameplayFixture.h"

#include "Render/PRenderObject.h"
#include "Sound/NSound.h"
#include "core/PTime.h"
#include "game/PCamera.h"
#include "game/PLightning.h"
#include "platform/gfx/math/Math.h"

#include <gtest/gtest.h>

namespace
{
using gameplaytest::GameplayTest;
using plat::Vector3;
using Strings = std::vector<std::string>;

class LightningTest : public GameplayTest
{
  protected:
    void SetUp() override
    {
        GameplayTest::SetUp();
        SetShotSoundLoader(&soundLoader);
        Pool({"sparks"});
        FrameStep = 0.1f;
    }
    void TearDown() override
    {
        strike.reset();
        SetShotSoundLoader(nullptr);
        GameplayTest::TearDown();
    }

    // A strike as the scripts start it: speed 10, half width 1.5.
    CPLightning& Strike(const Vector3& from, const Vector3& along, float length,
                        const std::string& sound = "slam.wav,3d")
    {
        strike = std::make_unique<CPLightning>("bolt");
        strike->Init(
            {"enemy", "10", "1.5", "1.5", "razlom.dds", "light_nofog.fx", "103", "sparks", sound});
        strike->Start(from, along, length, CPRef());
        return *strike;
    }

    std::vector<Vector3> Quad() const
    {
        std::vector<Vector3> corners;
        for (const CPVertex& v : strike->beam->GetWorldVertices())
            corners.push_back(v.position);
        return corners;
    }

    std::unique_ptr<CPLightning> strike;
};

TEST_F(LightningTest, TheSoundParameterChoosesTheSound)
{
    CPLightning& bolt = Strike({1, 2, 3}, {1, 0, 0}, 10, "slam.wav");
    auto* sound = dynamic_cast<CNSound*>(bolt.GetSound().Get());
    ASSERT_NE(sound, nullptr);
    EXPECT_FALSE(bolt.IsFlatSound());
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_EQ(sound->stamp, FrameSerial);
    EXPECT_FLOAT_EQ(sound->Get3DParams().position.x, 1.0f);
    EXPECT_FLOAT_EQ(sound->Get3DParams().position.z, 3.0f);

    bolt.SetParams({"none"});
    EXPECT_EQ(bolt.GetSound().Get(), sound);
    bolt.SetParams({"slam.wav,2d"});
    EXPECT_TRUE(bolt.IsFlatSound());
    auto* flat = dynamic_cast<CNSound*>(bolt.GetSound().Get());
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->Get3DBuffer(), nullptr);
    // A file that does not load leaves no sound, and the ray plays nothing.
    bolt.SetParams({"missing.wav"});
    EXPECT_FALSE(bolt.GetSound().IsValid());
    bolt.SetRay({0, 0, 0}, {1, 0, 0}, 1, CPRef(), 0);
}

TEST_F(LightningTest, TheShotTurnsItsLocalMinusYOntoTheDirection)
{
    CPLightning& bolt = Strike({}, {1, 0, 0}, 10);
    for (const Vector3& d : {Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, -1, 0},
                             Vector3{0, 0, 2}, Vector3{-3, 4, 0}})
    {
        bolt.SetRay({}, d, 5, CPRef(), 0);
        const Vector3 turned = plat::QuaternionRotate(bolt.GetRotation(), {0, -1, 0});
        const Vector3 n = plat::Vec3Normalize(d);
        EXPECT_NEAR(turned.x, n.x, 1e-5f);
        EXPECT_NEAR(turned.y, n.y, 1e-5f);
        EXPECT_NEAR(turned.z, n.z, 1e-5f);
        EXPECT_FLOAT_EQ(bolt.GetLength(), 5.0f);
    }
}

TEST_F(LightningTest, AStrikeFliesTwentyUnitsWhateverItsReachAndThenExpires)
{
    // Speed 10 at a step of 0.1 s: one unit of travel a frame.
    for (const float length : {20.0f, 5.0f, -1.0f})
    {
        SCOPED_TRACE(length);
        CPLightning& bolt = Strike({0, 0, 1}, {3, 0, 0}, length);
        EXPECT_FLOAT_EQ(bolt.reach, length >= 0.0f ? length : 1.5f); // else the list's reach
        CPRef car;
        for (int frame = 1; frame <= 19; ++frame)
            ASSERT_EQ(bolt.Update(car), CPLightning::kFlying) << frame;
        // The head moves by the direction as given times the step, not by a unit vector.
        EXPECT_EQ(bolt.GetDirection(), (Vector3{3, 0, 0}));
        EXPECT_NEAR(bolt.GetStart().x, 57.0f, 1e-3f);
        // Asking advances the strike too: at exactly 20 it still flies, past 20 it is over.
        EXPECT_TRUE(bolt.IsAlive());
        EXPECT_FLOAT_EQ(bolt.travelled, 20.0f);
        EXPECT_NEAR(bolt.GetStart().x, 60.0f, 1e-3f);
        EXPECT_FALSE(bolt.IsAlive());
        EXPECT_EQ(bolt.Update(car), CPLightning::kExpired);
        EXPECT_FALSE(car.IsValid());
    }
}

TEST_F(LightningTest, AStrikeThatMeetsACarReportsItEachTimeItIsAdvanced)
{
    CPGameObject* car = Thing("truck", {3.5f, 0, 1}, 1.0f);
    level->cars = {CPRef(car)};
    CPLightning& bolt = Strike({0, 0, 1}, {1, 0, 0}, 20);
    CPRef hit;
    EXPECT_EQ(bolt.Update(hit), CPLightning::kFlying);
    EXPECT_EQ(bolt.Update(hit), CPLightning::kFlying);
    EXPECT_EQ(bolt.Update(hit), CPLightning::kHitCar);
    EXPECT_EQ(hit.Get(), car);
    EXPECT_NEAR(bolt.GetStart().x, 2.0f, 1e-5f); // the head stays where it was
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0].name, "sparks");
    EXPECT_NEAR(spawned[0].start.x, 2.0f, 1e-5f);
    // Nothing is latched: the car still in the way is hit again, with its effect.
    EXPECT_FALSE(bolt.IsAlive());
    hit = CPRef();
    EXPECT_EQ(bolt.Update(hit), CPLightning::kHitCar);
    EXPECT_EQ(hit.Get(), car);
    EXPECT_NEAR(bolt.GetStart().x, 2.0f, 1e-5f);
    EXPECT_EQ(spawned.size(), 3u);
    // Until the travel runs out.
    bolt.travelled = 20.0f;
    EXPECT_EQ(bolt.Update(hit), CPLightning::kExpired);
    EXPECT_EQ(spawned.size(), 3u);
}

TEST_F(LightningTest, TheBeamFacesTheCameraWithItsFullWidth)
{
    level->camera = std::make_unique<CPCamera>();
    level->camera->MainView().eye = {5, 0, 30};
    CPLightning& bolt = Strike({0, 0, 1}, {1, 0, 0}, 20);
    CPRef hit;
    for (int i = 0; i < 4; ++i)
        bolt.Update(hit);
    const std::vector<Vector3> quad = Quad();
    ASSERT_EQ(quad.size(), 4u);
    // Seen from above, the beam spreads across y.
    EXPECT_NEAR(quad[0].x, 0.0f, 1e-4f);
    EXPECT_NEAR(quad[1].x, 4.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(quad[0].y - quad[3].y), 3.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(quad[1].y - quad[2].y), 3.0f, 1e-3f);
    EXPECT_FALSE(bolt.IsMatrixUpdated());
    const std::vector<CPVertex>& vertices = strike->beam->GetWorldVertices();
    EXPECT_FLOAT_EQ(vertices[1].uv0.x, 1.0f);
    EXPECT_FLOAT_EQ(vertices[3].uv0.y, 1.0f);
    EXPECT_EQ(vertices[2].diffuse, 0xFFFFFFFFu);
}

TEST_F(LightningTest, DegenerateFramesStillGiveAQuad)
{
    // A frame of no time leaves the head on the origin; a camera on the beam's line sees it
    // end on. Both still give a beam of full width.
    level->camera = std::make_unique<CPCamera>();
    for (const auto& [step, eye] :
         {std::pair{0.0f, Vector3{0, 0, 30}}, std::pair{0.1f, Vector3{-10, 0, 1}}})
    {
        FrameStep = step;
        CPLightning& bolt = Strike({0, 0, 1}, {1, 0, 0}, 20);
        level->camera->MainView().eye = eye;
        CPRef hit;
        bolt.Update(hit);
        const std::vector<Vector3> quad = Quad();
        EXPECT_NEAR(plat::Vec3Length(quad[0] - quad[3]), 3.0f, 1e-3f);
        for (const Vector3& corner : quad)
            EXPECT_FALSE(std::isnan(corner.x) || std::isnan(corner.y) || std::isnan(corner.z));
    }
}

TEST_F(LightningTest, ConfigurationListsAreReadSafely)
{
    CPLightning bolt("short");
    EXPECT_TRUE(bolt.Init({"Enemy", "abc"}));
    EXPECT_TRUE(bolt.friendly); // only "enemy" in lower case is hostile
    EXPECT_FLOAT_EQ(bolt.speed, 0.0f);
    EXPECT_TRUE(bolt.hitEffectName.empty());
    EXPECT_FALSE(bolt.GetSound().IsValid());
    CPLightning empty("empty");
    EXPECT_TRUE(empty.Init({}));
    EXPECT_EQ(empty.GetParameterText(), "empty");
    EXPECT_FALSE(empty.ClonePooled().IsValid());

    CPLightning& hostile = Strike({}, {1, 0, 0}, 10);
    EXPECT_FALSE(hostile.friendly);
    EXPECT_EQ(hostile.materialType, 103);
    EXPECT_EQ(hostile.textureName, "razlom.dds");
    // Without a level a strike goes nowhere.
    level.reset();
    CPRef hit;
    EXPECT_EQ(hostile.Update(hit), CPLightning::kExpired);
    EXPECT_FLOAT_EQ(hostile.travelled, 0.0f);
}
} // namespace
