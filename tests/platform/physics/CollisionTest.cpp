/*
 * Drives the physics simulator with small boxes and checks what collides, what is reported and
 * where bodies come to rest. The ground is not a body: the simulator asks the fixture's ground
 * query for triangles near a body, and a table indexed by two collision ids decides whether a
 * contact is ignored, resolved, reported, or both of the last two. Reports are copied into a list
 * as steps run, and tests read it afterwards. Some tests rebuild the simulator in a loop so that
 * no bodies or table entries carry over between cases.
 */
#include "tests/platform/physics/KitFixture.h"

namespace kittest
{
namespace
{

// Adds the flat ground and a recorder of collision reports to the base fixture.
class KitCollisionTest : public KitTest
{
  protected:
    // Also called by tests to start over in the middle. The callbacks belong to the simulator, so
    // they are attached again after the base class has made a new one. The ground's triangles and
    // query count are not reset here.
    void SetUp() override
    {
        KitTest::SetUp();
        reports.clear();
        sim->SetCustomCollisionCallback(ground.Query());
        sim->SetCollisionCallback([this](const CollisionInfo& info) { reports.push_back(info); });
    }
    FlatGround ground;
    std::vector<CollisionInfo> reports;
};

TEST_F(KitCollisionTest, GroundQueryGetsTheBoundsAndItsTrianglesHoldTheBody)
{
    // Centre (3, 4, 5) with edges of 2 spans x 2..4 and z 4..6. The bounds may be padded, but by
    // less than half a unit below.
    RigidBody* body = Box({3, 4, 5}, {2, 2, 2});
    sim->Advance(kStep);
    EXPECT_EQ(ground.queries, 1);
    // The bounds hold the box where it stood at the start of the step.
    EXPECT_LE(ground.lastMin.x, 2.0f);
    EXPECT_GE(ground.lastMax.x, 4.0f);
    EXPECT_LE(ground.lastMin.z, 4.0f);
    EXPECT_GE(ground.lastMax.z, 6.0f);
    EXPECT_GT(ground.lastMin.z, 3.5f);
    Run(240);
    EXPECT_NEAR(body->GetPos().z, 1.0f, 0.05f);
    // One query per step for the single body, 1 + 240, including the steps where it already rests.
    EXPECT_EQ(ground.queries, 241);
}

TEST_F(KitCollisionTest, OnlyTheAnsweredTrianglesCollide)
{
    // The first triangle only covers the half x > y; a body over the other half falls through.
    ground.candidates = {0};
    RigidBody* held = Box({20, -20, 1});
    RigidBody* lost = Box({-20, 20, 1});
    Run(120);
    EXPECT_NEAR(held->GetPos().z, 0.5f, 0.05f);
    EXPECT_LT(lost->GetPos().z, -1.0f);
}

TEST_F(KitCollisionTest, BadGroundAnswersAreSkipped)
{
    // Becomes triangle 2, while the ground has just four vertices.
    ground.triangles.push_back({{0, 1, 99}}); // a corner past the vertices
    ground.candidates = {-1, 7, 2, 2};        // outside the triangles, then the bad one
    RigidBody* body = Box({0, 0, 1});
    Run(60);
    // None of the answers is usable, so the box falls as if there were no ground.
    EXPECT_LT(body->GetPos().z, 0.0f);
}

TEST_F(KitCollisionTest, TableResponseDecidesResolvingAndReporting)
{
    // `reported` says whether the callback must have run, `held` whether the ground must have
    // stopped the box; the two are independent.
    const struct
    {
        int32_t response;
        bool reported;
        bool held;
    } cases[] = {{kResponseIgnore, false, false},
                 {kResponseImpulse, false, true},
                 {kResponseCallback, true, false},
                 {kResponseImpulseCallback, true, true}};
    for (const auto& c : cases)
    {
        SetUp();
        // The boxes here keep collision id 0, so this entry governs box against ground.
        sim->GetCollisionTable().Set(0, kGroundCollisionId, c.response);
        RigidBody* body = Box({0, 0, 0.6f});
        Run(60);
        EXPECT_EQ(!reports.empty(), c.reported) << "response " << c.response;
        // A held box rests with its centre at 0.5; one that passes through is far below 0.4 after
        // a second.
        EXPECT_EQ(body->GetPos().z > 0.4f, c.held) << "response " << c.response;
    }
}

TEST_F(KitCollisionTest, PairsAlreadyOverlappingFollowATableOrIdChange)
{
    // An ignored pair that overlaps must meet as soon as the table or an id lets it.
    for (const bool changeId : {false, true})
    {
        // No gravity and no ground query, so whatever moves the boxes comes from their own
        // contact.
        MakeSimulator({0, 0, 0});
        reports.clear();
        sim->SetCollisionCallback([this](const CollisionInfo& info) { reports.push_back(info); });
        sim->GetCollisionTable().Set(0, 0, kResponseIgnore);
        sim->GetCollisionTable().Set(0, 5, kResponseImpulseCallback);
        RigidBody* a = Box({0, 0, 0});
        // Unit boxes 0.8 apart overlap by 0.2 from the start.
        RigidBody* b = Box({0, 0, 0.8f});
        Run(5);
        ASSERT_TRUE(reports.empty());
        // Zero tolerance: an ignored pair must not be nudged at all.
        ExpectNear(b->GetPos(), {0, 0, 0.8f}, 0.0f);

        // Both routes lead to a reporting entry: the id change moves the pair from (0, 0) to (0,
        // 5), the other rewrites (0, 0) itself.
        if (changeId)
            b->SetCollisionId(5);
        else
            sim->GetCollisionTable().Set(0, 0, kResponseImpulseCallback);
        Run(5);
        EXPECT_FALSE(reports.empty()) << "id changed: " << changeId;
        EXPECT_GT(b->GetPos().z - a->GetPos().z, 0.85f) << "pushed apart";
    }
}

TEST_F(KitCollisionTest, GroundContactReportHasTheBodyAsAAndTheGroundAsB)
{
    sim->GetCollisionTable().Set(0, kGroundCollisionId, kResponseImpulseCallback);
    RigidBody* body = Box({0, 0, 0.6f}, {1, 1, 1}, 7);
    body->SetVelocity({0, 0, -3});
    // Stops at the first report. The gap of 0.1 closes at 0.05 or more a step, so ten steps are
    // plenty.
    for (int i = 0; i < 10 && reports.empty(); ++i)
        sim->Advance(kStep);
    ASSERT_FALSE(reports.empty());
    const CollisionInfo& info = reports.front();
    EXPECT_EQ(info.bodyA, body);
    // The ground has no body to point to, so a callback must expect null here.
    EXPECT_EQ(info.bodyB, nullptr);
    EXPECT_EQ(info.materialIdA, 7);
    EXPECT_EQ(info.materialIdB, 0);
    ExpectNear(info.collisionNormal, {0, 0, 1}, 1e-3f);
    // Taken before the contact was resolved: the body still falls at full speed.
    EXPECT_LT(info.relativeSpeed.z, -3.0f);
    EXPECT_NEAR(info.worldContactPointB.z, 0.0f, 0.02f);
}

TEST_F(KitCollisionTest, GroundContactNormalIsTheTrianglesFaceNormal)
{
    // Level ground must report exactly (0, 0, 1): a callback tells a flat landing by it.
    const float slopes[] = {0.0f, 0.2f};
    for (const float slope : slopes)
    {
        SetUp();
        // Recomputed from x on each pass, because SetUp keeps the ground's vertices.
        for (Vector4& v : ground.vertices)
            v.z = slope * v.x;
        sim->GetCollisionTable().Set(0, kGroundCollisionId, kResponseImpulseCallback);
        // Clear of the ground's diagonal edge, where Bullet may push sideways.
        RigidBody* body = Box({10, -20, 1.2f + slope * 10}, {1, 1, 1}, 1);
        // A slight tilt makes a corner land first, so the normal has to come from the triangle and
        // not from the box's face.
        body->SetRotation(NormalizeRotation({0.01f, 0.02f, 0.3f, 1}));
        body->SetVelocity({0, 0, -3});
        Run(30);
        ASSERT_FALSE(reports.empty()) << "slope " << slope;
        const Vector3 face = Vec3Normalize(Vector3{-slope, 0, 1});
        for (const CollisionInfo& info : reports)
        {
            // Exact equality on the level, since callbacks compare against it; the slope's normal
            // goes through a square root and gets a tolerance.
            if (slope == 0.0f)
                EXPECT_EQ(info.collisionNormal, (Vector3{0, 0, 1}));
            else
                ExpectNear(info.collisionNormal, face, 1e-6f);
        }
    }
}

TEST_F(KitCollisionTest, CarIsBodyAWhicheverWayBulletPairsThem)
{
    // The creation order is swapped while the car keeps material 1, so a result that depended on
    // the order would fail one pass.
    for (const bool carFirst : {true, false})
    {
        MakeSimulator({0, 0, 0});
        reports.clear();
        sim->SetCollisionCallback([this](const CollisionInfo& info) { reports.push_back(info); });
        sim->GetCollisionTable().Set(0, 0, kResponseImpulseCallback);
        RigidBody* car = nullptr;
        RigidBody* other = nullptr;
        if (carFirst)
            car = Box({0, 0, 1.2f}, {1, 1, 1}, 1);
        other = Box({0, 0, 0}, {1, 1, 1}, 0);
        if (!carFirst)
            car = Box({0, 0, 1.2f}, {1, 1, 1}, 1);
        car->SetVelocity({0, 0, -2});
        // The gap of 0.2 closes at 2/60 a step, so contact comes after about six steps.
        Run(10);
        ASSERT_FALSE(reports.empty()) << "car first: " << carFirst;
        const CollisionInfo& info = reports.front();
        EXPECT_EQ(info.bodyA, car) << "car first: " << carFirst;
        EXPECT_EQ(info.bodyB, other);
        EXPECT_EQ(info.materialIdA, 1);
        EXPECT_EQ(info.materialIdB, 0);
        ExpectNear(info.collisionNormal, {0, 0, 1}, 1e-4f);
        // Without gravity the approach speed is still the one set, measured as A relative to B.
        ExpectNear(info.relativeSpeed, {0, 0, -2}, 1e-4f);
        EXPECT_GT(info.worldContactPointA.z, 0.4f);
        EXPECT_LT(info.worldContactPointA.z, 0.8f);
    }
}

TEST_F(KitCollisionTest, MaterialsCombineByTheirMeanNotTheirProduct)
{
    // Both materials are set because the ground's triangles count as material 0 and the box uses
    // 1.
    sim->SetMaterial(0, 0.2f, 0.0f);
    sim->SetMaterial(1, 0.2f, 0.0f);
    // Away from the ground's diagonal edge, which a sliding box would bump over.
    RigidBody* body = Box({10, -20, 0.5f}, {1, 1, 1}, 1);
    Run(30); // settle
    body->SetVelocity({5, 0, 0});
    Run(60);
    // Friction 0.2 slows it by 0.2 g; the product (0.04) would barely slow it.
    EXPECT_NEAR(body->GetVelocity().x, 5.0f - 0.2f * 9.8f, 0.05f);
}

TEST_F(KitCollisionTest, AnimatedBodyStaysWhereSetUnderALoad)
{
    AnimatedBody* plate = sim->CreateAnimatedBody();
    plate->AddGeometry()->SetBoxSize(4, 4, 1);
    plate->UpdateBoundingInfo();
    const Quaternion turn = NormalizeRotation({0, 0, 0.3f, 1});
    plate->SetPos({1, 2, 3});
    plate->SetRotation(turn);
    RigidBody* load = Box({1, 2, 4.5f});
    Run(120);
    // Compared exactly: the load must not shift the plate even by rounding.
    EXPECT_EQ(plate->GetPos(), (Vector3{1, 2, 3}));
    const Quaternion now = plate->GetRotation();
    EXPECT_NEAR(now.z, turn.z, 1e-6f);
    EXPECT_NEAR(now.w, turn.w, 1e-6f);
    // The plate's top is at 3 + 0.5 and the load's half edge adds 0.5. Raising the plate by 0.5
    // must carry the load to 4.5.
    EXPECT_NEAR(load->GetPos().z, 4.0f, 0.05f);

    plate->SetPos({1, 2, 3.5f});
    Run(60);
    EXPECT_EQ(plate->GetPos(), (Vector3{1, 2, 3.5f}));
    EXPECT_NEAR(load->GetPos().z, 4.5f, 0.05f);
}

TEST_F(KitCollisionTest, GeometryShapesAndPlacementSetTheBounds)
{
    AnimatedBody* body = sim->CreateAnimatedBody();
    Geometry* box = body->AddGeometry();
    box->SetBoxSize(2, 4, 6);
    Transform quarterTurnAboutZ =
        TransformFromRotation(NormalizeRotation({0, 0, 1, 1}), {10, 0, 0});
    box->SetTransform(quarterTurnAboutZ);
    Geometry* cylinder = body->AddGeometry();
    cylinder->SetCylinder(2, 8); // along the geometry's Y axis
    EXPECT_EQ(cylinder->GetKind(), Geometry::Kind::Cylinder);
    body->UpdateBoundingInfo();
    Vector3 low, high;
    body->GetBounds(low, high);
    // Box edges 2, 4, 6 turned a quarter about z at x = 10 span x 8..12, y -1..1, z -3..3;
    // the cylinder spans x -1..1, y -4..4, z -1..1.
    ExpectNear(low, {-1, -4, -3}, 0.1f);
    ExpectNear(high, {12, 4, 3}, 0.1f);
}

} // namespace
} // namespace kittest
