#include "platform/gfx/math/Matrix.h"
#include "tests/platform/physics/KitFixture.h"

#include <limits>

namespace kittest
{
namespace
{

TEST(KitTransform, TurnsLikeTheEngineMatricesAndInvertsExactly)
{
    const Quaternion turns[] = {
        NormalizeRotation({0, 0, 1, 1}),
        NormalizeRotation({0.3f, -0.5f, 0.2f, 0.8f}),
        NormalizeRotation({1, 0, 0, 0}),
    };
    const Vector3 v{1, 2, 3};
    for (const Quaternion& q : turns)
    {
        const Transform t = TransformFromRotation(q, {4, 5, 6});
        const Vector3 byMatrix = Vec3TransformNormal(v, MatrixRotationQuaternion(q));
        ExpectNear(RotateVector(t, v), byMatrix, 1e-5f);
        ExpectNear(TransformPoint(InverseTransform(t), TransformPoint(t, v)), v, 1e-5f);

        // A body hands back the same turn as columns.
        auto sim = Simulator::Create({}, {});
        AnimatedBody* body = sim->CreateAnimatedBody();
        body->SetRotation(q);
        const Transform placed = body->GetTransform();
        for (int c = 0; c < 3; ++c)
            ExpectNear(placed.rot[c], t.rot[c], 1e-5f);
    }
}

TEST(KitTransform, ZeroOrBrokenQuaternionGivesNoTurn)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Quaternion& q : {Quaternion{0, 0, 0, 0}, Quaternion{nan, 0, 0, 1}})
        EXPECT_EQ(NormalizeRotation(q), Quaternion{});
}

TEST(KitInertia, BoxAndCylinderMoments)
{
    // Box edges 2, 4, 6 of mass 12: m (b^2 + c^2) / 12 and so on.
    ExpectNear(BoxInertiaTensor(2, 4, 6, 12), {52, 40, 20}, 1e-4f);
    // Cylinder of diameter 2 and height 6 along Y, mass 12: m (3 r^2 + h^2) / 12 across,
    // m r^2 / 2 about its axis.
    ExpectNear(CylinderInertiaTensor(2, 6, 12), {39, 6, 39}, 1e-4f);
}

} // namespace
} // namespace kittest
