/*
 * Builds physics descriptions by hand, gives them bodies from a bare simulator in place of the
 * world, and reads back what reached those bodies. Mass, shape and the owner's placement are set
 * first, because SetupBody is what copies them to the body. The tests share the weight divisor and
 * the body releaser as global state, which the fixture puts back around each test.
 */
#include "game/PPhysicData.h"
#include "core/PGameObject.h"
#include "core/PSettings.h"
#include "platform/physics/Simulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

using plat::Quaternion;
using plat::Vector3;
namespace kit = plat::physics;

// A tolerance of 0 demands equal values, used where a number should be passed through without
// arithmetic.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class PPhysicDataTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Tests that leave weightDiv alone expect their masses back undivided, so a divisor left
        // over from another test would break them.
        cfg::ResetToDefaults();
        // The controller test counts on this simulator adding no motion of its own: a velocity of
        // {9, 9, 9} has to survive a step.
        sim = kit::Simulator::Create({}, {0, 0, 0});
    }
    void TearDown() override
    {
        cfg::ResetToDefaults();
        // The releaser belongs to the class, not to one object, and the tests install lambdas that
        // capture their locals by reference. Left in place, it could be called after those locals
        // are gone.
        CPPhysicData::SetBodyReleaser(nullptr);
    }

    // Data whose rigid body the world would have made: one box geometry.
    void GiveRigidBody(CPPhysicData& data)
    {
        data.rigidBody = sim->CreateRigidBody();
        data.rigidBody->AddGeometry()->SetBoxSize(1, 1, 1);
    }

    // The descriptions hold bare pointers to bodies made here. As a fixture member the simulator
    // outlives the descriptions local to each test.
    std::unique_ptr<kit::Simulator> sim;
    CPGameObject owner{"crate"};
};

TEST_F(PPhysicDataTest, MassesAreDividedByWeightDivWithZeroAsOne)
{
    // The division happens as the mass is stored, for the body and for each geometry: 10 with a
    // divisor of 4 is kept as 2.5, and a divisor of 0 leaves 10. Edge lengths are not scaled.
    const struct
    {
        int32_t weightDiv;
        float stored;
    } cases[] = {{2, 5.0f}, {0, 10.0f}, {1, 10.0f}, {4, 2.5f}};
    for (const auto& c : cases)
    {
        cfg::weightDiv = c.weightDiv;
        CPPhysicData data(&owner);
        data.SetBoxMass(1, 2, 3, 10);
        data.AddBoxGeometry({}, {}, 1, 1, 1, 10);
        data.AddCylinderGeometry({}, {}, 1, 1, 10);
        EXPECT_EQ(data.mass, c.stored) << "weight_div " << c.weightDiv;
        EXPECT_EQ(data.geometries[0].mass, c.stored);
        EXPECT_EQ(data.geometries[1].mass, c.stored);
        EXPECT_EQ(data.inertiaShape, 0);
        ExpectNear(data.boxSize, {1, 2, 3}, 0.0f);
    }
}

TEST_F(PPhysicDataTest, SetupBodyTurnsTheBoxEdgesForTheInertia)
{
    cfg::weightDiv = 2;
    CPPhysicData data(&owner);
    data.SetBoxMass(1, 2, 3, 10);
    GiveRigidBody(data);
    data.SetupBody();
    EXPECT_EQ(data.rigidBody->GetMass(), 5.0f);
    // Edges 1, 2, 3 go to the inertia as 2, 3, 1, with the divided mass 10 / 2 = 5. Three unequal
    // edges make any other order fail.
    ExpectNear(data.rigidBody->GetInertiaTensor(), kit::BoxInertiaTensor(2, 3, 1, 5), 1e-6f);
}

TEST_F(PPhysicDataTest, SetupBodyUsesTheCylinderInertiaForShapeOne)
{
    CPPhysicData data(&owner);
    // Only the first edge, 0.4, counts for the cylinder, next to its diameter of 0.6; the two 9s
    // would show up in the tensor if the box were still used.
    data.SetBoxMass(0.4f, 9, 9, 3);
    data.inertiaShape = 1;
    data.cylinderDiameter = 0.6f;
    GiveRigidBody(data);
    data.SetupBody();
    ExpectNear(data.rigidBody->GetInertiaTensor(), kit::CylinderInertiaTensor(0.6f, 0.4f, 3),
               1e-6f);
}

TEST_F(PPhysicDataTest, MassOfZeroOrLessSetsNoInertia)
{
    for (const float given : {0.0f, -4.0f})
    {
        CPPhysicData data(&owner);
        data.SetBoxMass(1, 2, 3, given);
        GiveRigidBody(data);
        // The mass itself still reaches the body, even -4, but the tensor has to stay as it was
        // before SetupBody, since moments computed from such a mass would be zero or negative.
        const Vector3 before = data.rigidBody->GetInertiaTensor();
        data.SetupBody();
        EXPECT_EQ(data.rigidBody->GetMass(), given);
        ExpectNear(data.rigidBody->GetInertiaTensor(), before, 0.0f);
    }
}

TEST_F(PPhysicDataTest, SetupBodyPlacesTheBodyAtItsOwnerWithAUnitRotation)
{
    // The first turn has length sqrt(8), so each 2 becomes 2 / 2.828 = 0.7071, which is sqrt(0.5).
    const struct
    {
        Quaternion given;
        Quaternion expected;
    } cases[] = {
        {{0, 0, 2, 2}, {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)}},
        {{0, 0, 0, 0}, {0, 0, 0, 1}}, // a zero turn is never divided by its length
    };
    for (const auto& c : cases)
    {
        CPPhysicData data(&owner);
        owner.SetPosition({1, 2, 3});
        owner.SetRotation(c.given);
        data.SetBoxMass(1, 1, 1, 1);
        GiveRigidBody(data);
        data.SetupBody();
        ExpectNear(data.rigidBody->GetPos(), {1, 2, 3}, 0.0f);
        const Quaternion q = data.rigidBody->GetRotation();
        EXPECT_NEAR(q.z, c.expected.z, 1e-6f);
        EXPECT_NEAR(q.w, c.expected.w, 1e-6f);
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
    }
}

TEST_F(PPhysicDataTest, ControllerIsRegisteredOnceAndHoldsTheVelocities)
{
    CPPhysicData data(&owner);
    data.SetBoxMass(1, 1, 1, 2);
    GiveRigidBody(data);
    data.wantsController = 1;
    data.SetupBody();
    kit::Controller* first = data.controller;
    // Setting up a second time must reuse the controller; a second registration would show as a
    // count of 2.
    data.SetupBody();
    EXPECT_EQ(data.rigidBody->GetControllerCount(), 1);
    EXPECT_EQ(data.controller, first);

    data.rigidBody->SetVelocity({9, 9, 9});
    sim->Advance(1.0f / 60.0f);
    ExpectNear(data.rigidBody->GetVelocity(), {9, 9, 9}, 1e-5f); // no hold: untouched

    data.hold = 1;
    data.holdVelocity = {1, 2, 3};
    // This is held as momentum, not as a turning speed: 1 divided by the moment 2 / 6 gives the 3
    // expected below.
    data.holdAngularMomentum = {0, 0, 1};
    sim->Advance(1.0f / 60.0f);
    ExpectNear(data.rigidBody->GetVelocity(), {1, 2, 3}, 1e-5f);
    // Box 1 x 1 x 1 of mass 2: every moment is 2 / 6.
    ExpectNear(data.rigidBody->GetAngularVelocity(), {0, 0, 3}, 1e-4f);
}

TEST_F(PPhysicDataTest, WithoutBodiesNothingHappens)
{
    CPPhysicData data(&owner);
    int released = 0;
    // Counting the calls shows that RemoveBody does not even reach the releaser when there is
    // neither a rigid nor an animated body.
    CPPhysicData::SetBodyReleaser([&](const CPRef&) { ++released; });
    data.SetupBody();
    data.RemoveBody();
    data.SetPosition({1, 2, 3});
    data.SetRotation({0, 0, 1, 0});
    EXPECT_EQ(released, 0);
    EXPECT_EQ(data.controller, nullptr);
}

TEST_F(PPhysicDataTest, RemoveBodyHandsTheDescriptionToTheWorld)
{
    CPPhysicData data(&owner);
    IPObject* handed = nullptr;
    CPPhysicData::SetBodyReleaser([&](const CPRef& ref) { handed = ref.Get(); });
    // An animated body alone is enough for the release; no rigid body is set here. The releaser
    // gets the description itself, not the body.
    data.animatedBody = sim->CreateAnimatedBody();
    data.RemoveBody();
    EXPECT_EQ(handed, &data);
}

TEST_F(PPhysicDataTest, PlacementGoesToTheAnimatedBodyFirst)
{
    CPPhysicData data(&owner);
    GiveRigidBody(data);
    data.SetPosition({1, 2, 3});
    ExpectNear(data.rigidBody->GetPos(), {1, 2, 3}, 0.0f);

    // With both bodies present only the animated one follows, so the rigid body must still be at
    // {1, 2, 3} afterwards.
    data.animatedBody = sim->CreateAnimatedBody();
    data.SetPosition({4, 5, 6});
    data.SetRotation({0, 0, 1, 0});
    ExpectNear(data.animatedBody->GetPos(), {4, 5, 6}, 0.0f);
    EXPECT_NEAR(data.animatedBody->GetRotation().z, 1.0f, 1e-6f);
    ExpectNear(data.rigidBody->GetPos(), {1, 2, 3}, 0.0f);
}

TEST_F(PPhysicDataTest, GeometryRecordsReachTheKitAsThePartSays)
{
    CPPhysicData data(&owner);
    const float h = std::sqrt(0.5f);
    // A quarter turn about z; the body gets the inverse turn.
    data.AddBoxGeometry({1, 2, 3}, {0, 0, h, h}, 1, 2, 3, 1);
    data.AddCylinderGeometry({}, {0, 0, 0, 0}, 0.6f, 0.4f, 1);
    EXPECT_EQ(data.geometries[1].sizeA, 5.0f);
    EXPECT_EQ(data.geometries[1].sizeC, 5.0f);

    // Each record keeps the pointer to its geometry, so the checks below can reach the shape
    // through the description. The box edges 1, 2, 3 arrive as 1, 3, 2, the last two swapped.
    kit::AnimatedBody* body = sim->CreateAnimatedBody();
    for (CPGeometryDesc& desc : data.geometries)
    {
        desc.geometry = body->AddGeometry();
        desc.ApplyTo(*desc.geometry, 7);
    }
    const kit::Geometry& box = *data.geometries[0].geometry;
    ExpectNear(box.GetBoxSize(), {1, 3, 2}, 0.0f);
    ExpectNear(box.GetTransform().pos, {1, 2, 3}, 0.0f);
    ExpectNear(box.GetTransform().rot[0], {0, -1, 0}, 1e-6f); // x turned a quarter back
    ExpectNear(box.GetTransform().rot[1], {1, 0, 0}, 1e-6f);
    EXPECT_EQ(box.GetMaterialIndex(), 7);

    const kit::Geometry& cylinder = *data.geometries[1].geometry;
    EXPECT_EQ(cylinder.GetKind(), kit::Geometry::Kind::Cylinder);
    EXPECT_FLOAT_EQ(cylinder.GetCylinderDiameter(), 0.6f);
    EXPECT_FLOAT_EQ(cylinder.GetCylinderHeight(), 0.4f);
    ExpectNear(cylinder.GetTransform().rot[0], {1, 0, 0}, 0.0f); // zero turn: identity

    // For a kind it has no shape for, ApplyTo leaves the geometry alone altogether: the material
    // stays 0 although 7 was passed.
    CPGeometryDesc odd;
    odd.kind = 2;
    kit::Geometry* plain = body->AddGeometry();
    odd.ApplyTo(*plain, 7);
    EXPECT_EQ(plain->GetKind(), kit::Geometry::Kind::None);
    EXPECT_EQ(plain->GetMaterialIndex(), 0);
}

TEST_F(PPhysicDataTest, CloneCopiesTheDescriptionWithoutBodies)
{
    CPPhysicData data(&owner);
    data.SetBoxMass(1, 2, 3, 8);
    data.inertiaShape = 1;
    data.cylinderDiameter = 0.5f;
    data.AddBoxGeometry({1, 0, 0}, {}, 1, 1, 1, 1);
    GiveRigidBody(data);
    // Filled in so that the null checks on the copy mean something: the clone must drop pointers
    // to the original's bodies and geometries, or two descriptions would drive the same ones.
    data.geometries[0].geometry = data.rigidBody->GetGeometry(0);

    CPGameObject other("copy");
    CPRef cloned = data.CloneDescription(&other);
    auto* copy = cloned.As<CPPhysicData>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->owner, &other);
    EXPECT_EQ(copy->mass, 8.0f);
    EXPECT_EQ(copy->inertiaShape, 1);
    EXPECT_EQ(copy->cylinderDiameter, 0.5f);
    ExpectNear(copy->boxSize, {1, 2, 3}, 0.0f);
    ASSERT_EQ(copy->geometries.size(), 1u);
    ExpectNear(copy->geometries[0].position, {1, 0, 0}, 0.0f);
    EXPECT_EQ(copy->geometries[0].geometry, nullptr);
    EXPECT_EQ(copy->rigidBody, nullptr);
    EXPECT_EQ(copy->animatedBody, nullptr);
    // Clearing the reference does not destroy the copy, so the test deletes it, and does so last
    // to keep the reference from pointing at a dead object.
    cloned = nullptr;
    delete copy;
}

} // namespace
