/*
 * Runs short Lua chunks against a hand-built level to check the script functions that place, turn,
 * measure, look for and clone objects. Each test first makes its objects through the fixture,
 * which also publishes them as Lua globals, and then checks either inside the chunk with expect or
 * in C++ on the object the chunk changed. Every function is also given nil, which must end in
 * zeros, false or a null handle, or in no effect, but not in a script error.
 */
#include "game/PCamera.h"
#include "game/PPhysicData.h"
#include "tests/script/RaceScriptFixture.h"

#include <cmath>

namespace
{
using plat::Vector3;

struct PlacementFunctions : RaceScriptTest
{
    static void ExpectPoint(const Vector3& got, const Vector3& wanted)
    {
        // The tolerance absorbs the rounding left by rotation matrices, where a quarter turn gives
        // almost 0 rather than 0.
        EXPECT_NEAR(got.x, wanted.x, 1e-4);
        EXPECT_NEAR(got.y, wanted.y, 1e-4);
        EXPECT_NEAR(got.z, wanted.z, 1e-4);
    }
};
} // namespace

TEST_F(PlacementFunctions, PositionsAreReadAndSetWithTheirTransforms)
{
    CPGameObject* box = Object("Box", {1, 2, 3});
    CPPlayer* car = Car("Car", {0, 0, 1});
    // The weights keep the axes apart: 1 + 20 + 300 = 321, so swapped coordinates would give
    // another sum. A number turned into a handle without a live object behind it must read as zero
    // too.
    Run(R"(
        local x, y, z = GetPosition(Box)
        expect(x + 10 * y + 100 * z, 321, "position")
        local n = select('#', GetPosition(nil))
        expect(n, 3, "three results for nothing")
        expect(select(3, GetPosition(StringToPointer("12345"))), 0, "forged handle")
        SetPosition(Box, 4, 5, 6)
        SetPosition(nil, 1, 1, 1)
        SetPosition(Car, 7, 8, 2)
    )");
    ExpectPoint(box->GetPosition(), {4, 5, 6});
    const plat::Matrix& world = box->GetWorldMatrix();
    // Row 3 of the world matrix holds the translation; it would still be {1, 2, 3} if only the
    // position had been stored.
    ExpectPoint({world(3, 0), world(3, 1), world(3, 2)}, {4, 5, 6});
    EXPECT_FALSE(box->IsTransformDirty()) << "the transforms are brought up to date";
    ExpectPoint(DataOf(car)->rigidBody->GetPos(), {7, 8, 2});
}

TEST_F(PlacementFunctions, RotationsTurnAboutXThenYThenZ)
{
    CPGameObject* box = Object("Box", {});
    // A quarter turn about x carries +Y to +Z, then a quarter turn about y carries +Z to +X;
    // the other order would leave +Y at +Z.
    Run("SetRotation(Box, math.pi / 2, math.pi / 2, 0) SetRotation(nil, 1, 2, 3)");
    ExpectPoint(plat::Vec3TransformCoord({0, 1, 0}, box->GetWorldMatrix()), {1, 0, 0});
    // A new rotation replaces the old one. Added to the earlier turns, it would leave +X on the z
    // axis instead of at -X.
    Run("SetRotation(Box, 0, 0, math.pi)");
    ExpectPoint(plat::Vec3TransformCoord({1, 0, 0}, box->GetWorldMatrix()), {-1, 0, 0});
    // Missing angles count as zero, which brings back the identity.
    Run("SetRotation(Box)");
    ExpectPoint(plat::Vec3TransformCoord({1, 2, 3}, box->GetWorldMatrix()), {1, 2, 3});
}

TEST_F(PlacementFunctions, BoxesComeCentreMinimumMaximum)
{
    Object("Box", {10, 20, 30}, 2.0f);
    // With half size 2 the x range is 10 - 2 = 8 to 10 + 2 = 12, and likewise for y and z.
    Run(R"(
        local b = pack(GetBBoxInfo(Box))
        local wanted = {10, 20, 30, 8, 18, 28, 12, 22, 32}
        expect(b.n, 9, "count")
        for i = 1, 9 do expect(b[i], wanted[i], i) end
        local none = pack(GetBBoxInfo(nil))
        expect(none.n, 9, "count for nothing")
        for i = 1, 9 do expect(none[i], 0, i) end
    )");
}

TEST_F(PlacementFunctions, SpeedIsTheRigidBodysVelocityLength)
{
    CPPlayer* car = Car("Car", {0, 0, 1});
    Object("Box", {});
    DataOf(car)->rigidBody->SetVelocity({3, 4, 0});
    Run(R"(
        expect(GetObjectSpeed(Car), 5, "moving")
        expect(GetObjectSpeed(Box), 0, "no physics data")
        expect(GetObjectSpeed(nil), 0, "nothing")
    )");
    DataOf(car)->rigidBody->SetVelocity({0.0005f, 0, 0});
    Run("expect(GetObjectSpeed(Car), 0, 'below the threshold')");
}

TEST_F(PlacementFunctions, VisibilityNeedsTheLevelsCameraToSeeTheBox)
{
    Object("Ahead", {0, 20, 0});
    Object("Behind", {0, -20, 0});
    Run("expect(CheckVisible(Ahead), false, 'no camera')");
    level->camera = std::make_unique<CPCamera>();
    CPPerspectiveCamera& view = level->camera->MainView();
    view.eye = {0, 0, 0};
    view.target = {0, 1, 0};
    view.up = {0, 0, 1};
    view.fieldOfView = 1.0f;
    view.nearPlane = 0.5f;
    view.farPlane = 1000.0f;
    // The fields above are written directly, so both flags must be set by hand before Update
    // rebuilds the matrices from them.
    view.viewDirty = view.projectionDirty = true;
    view.Update();
    Run(R"(
        expect(CheckVisible(Ahead), true, "ahead")
        expect(CheckVisible(Behind), false, "behind")
        expect(CheckVisible(nil), false, "nothing")
    )");
}

TEST_F(PlacementFunctions, ClonesAreNewObjectsOfTheSameNameAndBox)
{
    CPGameObject* box = Object("Box", {1, 1, 1}, 3.0f);
    Run(R"(
        Copy = Clone(Box)
        expect(type(Copy), "userdata", "a handle")
        expect(Copy ~= Box, true, "a new object")
        expect(Clone(nil), StringToPointer("0"), "nothing from nothing")
    )");
    lua_getglobal(L(), "Copy");
    auto* copy = script::ObjectArgAs<CPGameObject>(L(), -1);
    lua_pop(L(), 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), "Box");
    EXPECT_EQ(copy->GetCollisionBoxes().size(), box->GetCollisionBoxes().size());
    EXPECT_FLOAT_EQ(copy->GetLocalBox().halfExtents.x, 3.0f);
    // The copy is not in the fixture's object list, so the test has to delete it.
    DeleteObjectTree(copy);
}
