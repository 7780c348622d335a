/*
 * Checks the oriented box: its corners, face planes and extremes after building, and the ray test
 * that uses them. The box is given a centre, half extents and a world matrix, and BuildOriented
 * must run before corners or planes are read. The ray test takes a distance that is both the limit
 * and the result, so one variable passed through several boxes ends with the nearest hit. The last
 * test is about ray queries, which must give up their object references when they are destroyed.
 */
#include "core/PBoundingBox.h"
#include "core/PRayQuery.h"
#include "tests/platform/gfx/math/MathExpect.h"

#include <cmath>
#include <limits>
#include <string>

using plat::Plane;
using plat::Vector3;

namespace
{

// The matrix is set before building because BuildOriented reads it; changing it later would need
// another build.
CPBoundingBox BuiltBox(const Vector3& centre, const Vector3& halfExtents,
                       const plat::Matrix& world = plat::Matrix::Identity())
{
    CPBoundingBox box(centre, halfExtents);
    box.worldMatrix = world;
    box.BuildOriented();
    return box;
}

// One ray against a box. A miss expects the distance to keep its starting 100 and has -1 for the
// plane, which is then not looked up.
struct RayCase
{
    const char* name;
    Vector3 start;
    Vector3 direction;
    bool hit;
    float distance; // expected distance after the call
    int plane;      // expected plane index on a hit
};

} // namespace

// The constructor alone gives usable extremes, centre plus and minus half extents: x = 1 - 0.5 =
// 0.5 to 1.5. No build is needed for these.
TEST(PBoundingBox, ConstructorSetsExtremesAndIdentityMatrices)
{
    const CPBoundingBox box({1, 2, 3}, {0.5f, 1, 2});
    ExpectNear(box.min, {0.5f, 1, 1});
    ExpectNear(box.max, {1.5f, 3, 5});
    EXPECT_TRUE(plat::MatrixIsIdentity(box.worldMatrix));
    EXPECT_TRUE(plat::MatrixIsIdentity(box.localMatrix));
    EXPECT_TRUE(plat::MatrixIsIdentity(box.nodeMatrix));
}

TEST(PBoundingBox, BuildOrientedUnitBoxCornersPlanesAndExtremes)
{
    const CPBoundingBox box = BuiltBox({0, 0, 0}, {1, 1, 1});
    // Corners 0 to 3 go round the lower z face, and 4 to 7 repeat the round on the upper one, so
    // corner 4 is above corner 0.
    ExpectNear(box.corners[0], {-1, -1, -1});
    ExpectNear(box.corners[1], {1, -1, -1});
    ExpectNear(box.corners[3], {-1, 1, -1});
    ExpectNear(box.corners[4], {-1, -1, 1});
    ExpectNear(box.corners[6], {1, 1, 1});
    ExpectNear(box.min, {-1, -1, -1});
    ExpectNear(box.max, {1, 1, 1});

    // Outward, unnormalised: each is (2 x edge) squared in size.
    const Plane expected[CPBoundingBox::kPlaneCount] = {
        {0, 0, -4, -4}, {4, 0, 0, -4}, {0, 4, 0, -4}, {-4, 0, 0, -4}, {0, -4, 0, -4}, {0, 0, 4, -4},
    };
    for (int k = 0; k < CPBoundingBox::kPlaneCount; ++k)
    {
        SCOPED_TRACE("plane " + std::to_string(k));
        ExpectNear(box.FacePlane(k), expected[k]);
    }
}

TEST(PBoundingBox, BuildOrientedWidensFlatAndBrokenExtents)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Zero and negative extents both become 0.001, while the valid 2 stays as it is. A flat box
    // would otherwise have faces without area, and so planes without a normal.
    CPBoundingBox box({0, 0, 0}, {0, 2, -3});
    box.BuildOriented();
    EXPECT_EQ(box.halfExtents.x, 0.001f);
    EXPECT_EQ(box.halfExtents.y, 2.0f);
    EXPECT_EQ(box.halfExtents.z, 0.001f);

    CPBoundingBox broken({0, 0, 0}, {nan, 1, 1});
    broken.BuildOriented();
    EXPECT_EQ(broken.halfExtents.x, 0.001f);
    // The extremes come from the repaired extent, so the NaN does not spread into them.
    EXPECT_FALSE(std::isnan(broken.min.x));
}

// Rotated and moved box: corners follow the matrix and every plane still faces outward, with
// its own face's corners on it.
TEST(PBoundingBox, BuildOrientedFollowsTheWorldMatrix)
{
    // The left matrix acts first: turn, then move. Corner 0 is (0, -2, -3) locally, the quarter
    // turn makes it (2, 0, -3), and the move gives (12, 0, -3).
    const plat::Matrix world =
        plat::MatrixRotationZ(plat::kPi / 2) * plat::MatrixTranslation(10, 0, 0);
    const CPBoundingBox box = BuiltBox({1, 0, 0}, {1, 2, 3}, world);
    ExpectNear(box.corners[0], {12, 0, -3});
    ExpectNear(box.min, {8, 0, -3});
    ExpectNear(box.max, {12, 2, 3});

    // Lies inside the box, so every outward plane must give it a negative value.
    const Vector3 worldCentre = plat::Vec3TransformCoord(box.centre, world);
    // The corners that belong to each plane, in plane order: plane 1, the local +x face, has
    // corners 1, 2, 5 and 6.
    const int faceCorners[CPBoundingBox::kPlaneCount][4] = {
        {0, 1, 2, 3}, {1, 2, 5, 6}, {2, 3, 6, 7}, {0, 3, 4, 7}, {0, 1, 4, 5}, {4, 5, 6, 7},
    };
    for (int k = 0; k < CPBoundingBox::kPlaneCount; ++k)
    {
        SCOPED_TRACE("plane " + std::to_string(k));
        EXPECT_LT(plat::PlaneDotCoord(box.FacePlane(k), worldCentre), 0.0f);
        for (const int c : faceCorners[k])
            EXPECT_NEAR(plat::PlaneDotCoord(box.FacePlane(k), box.corners[c]), 0.0f, 1e-3f);
    }
    // Local +x now points along world +y.
    ExpectNear(plat::PlaneNormalize(box.FacePlane(1)), {0, 1, 0, -2});
}

// Corners must be exactly what dividing each transformed point by its w gives, whether or not
// the matrix needs that division: the affine case skips it, a projective one must not.
TEST(PBoundingBox, BuildOrientedCornersMatchTheDividedTransform)
{
    const float inf = std::numeric_limits<float>::infinity();
    const plat::Matrix affine = plat::MatrixScaling(1.5f, 0.75f, 2) *
                                plat::MatrixRotationYawPitchRoll(0.3f, -1.1f, 2.4f) *
                                plat::MatrixTranslation(-7.25f, 3.5f, 0.125f);
    const plat::Matrix projective =
        plat::MatrixTranslation(0, 0, 20) * plat::MatrixPerspectiveFovLH(1.0f, 1.5f, 1, 100);
    plat::Matrix wOnly = plat::Matrix::Identity();
    // The x, y and z parts of the w column are still 0, yet each point has w = 2 and must be
    // halved. A check for an affine matrix that ignores this element would skip the division.
    wOnly.m[3][3] = 2.0f;
    const struct
    {
        const char* name;
        Vector3 centre;
        Vector3 halfExtents;
        plat::Matrix world;
    } cases[] = {
        {"affine", {0.3f, -1.7f, 4.1f}, {1.1f, 0.2f, 3.3f}, affine},
        {"projective", {0.3f, -1.7f, 4.1f}, {1.1f, 0.2f, 3.3f}, projective},
        {"affine but w 2", {0.3f, -1.7f, 4.1f}, {1.1f, 0.2f, 3.3f}, wOnly},
        {"infinite centre", {inf, 0, 0}, {1, 1, 1}, affine},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CPBoundingBox box = BuiltBox(c.centre, c.halfExtents, c.world);
        for (int i = 0; i < CPBoundingBox::kCornerCount; ++i)
        {
            // Rebuilds the corner numbering independently of the box: x is positive for 1, 2, 5
            // and 6, y for 2, 3, 6 and 7, z from 4 up.
            const Vector3 local{
                c.centre.x + (i == 1 || i == 2 || i == 5 || i == 6 ? 1 : -1) * c.halfExtents.x,
                c.centre.y + (i == 2 || i == 3 || i == 6 || i == 7 ? 1 : -1) * c.halfExtents.y,
                c.centre.z + (i >= 4 ? 1 : -1) * c.halfExtents.z};
            const Vector3 expected = plat::Vec3TransformCoord(local, c.world);
            SCOPED_TRACE("corner " + std::to_string(i));
            const Vector3& corner = box.corners[i];
            const float got[3] = {corner.x, corner.y, corner.z};
            const float want[3] = {expected.x, expected.y, expected.z};
            // Exact comparison, not a tolerance. NaN does not equal itself, so a pair of NaNs is
            // accepted separately; the infinite centre can produce them, as infinity times 0 is
            // NaN.
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_TRUE(got[axis] == want[axis] ||
                            (std::isnan(got[axis]) && std::isnan(want[axis])))
                    << "axis " << axis << ": " << got[axis] << " instead of " << want[axis];
        }
    }
}

// Hits only from outside: a ray that starts inside, points away or has no direction is a miss.
// From z = 5 down to the top at z = 1 the distance is 4, through plane 5.
TEST(PBoundingBox, RayHitOrientedHitsMissesAndKeepsTheLimit)
{
    const CPBoundingBox box = BuiltBox({0, 0, 0}, {1, 1, 1});
    const RayCase cases[] = {
        {"down onto the top", {0.2f, 0.5f, 5}, {0, 0, -1}, true, 4, 5},
        {"along x onto -x face", {-5, 0.1f, -0.3f}, {1, 0, 0}, true, 4, 3},
        {"up onto the bottom", {0.5f, -0.5f, -3}, {0, 0, 1}, true, 2, 0},
        {"beside the box", {5, 5, 5}, {0, 0, -1}, false, 100, -1},
        {"parallel above the top", {-5, 0.5f, 2}, {1, 0, 0}, false, 100, -1},
        {"box behind the start", {0, 0, -5}, {0, 0, -1}, false, 100, -1},
        {"start inside", {0, 0, 0}, {1, 0, 0}, false, 100, -1},
        {"zero direction", {0, 0, 5}, {0, 0, 0}, false, 100, -1},
    };
    for (const RayCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        float distance = 100.0f;
        // A value no face of this box has, so a miss that writes to the plane is noticed.
        Plane plane{9, 9, 9, 9};
        EXPECT_EQ(box.RayHitOriented(c.start, c.direction, distance, plane), c.hit);
        EXPECT_NEAR(distance, c.distance, kMathTolerance);
        if (c.hit)
            EXPECT_EQ(plane, box.FacePlane(c.plane));
        else
            EXPECT_EQ(plane, (Plane{9, 9, 9, 9}));
    }

    // A limit shorter than the face: no hit, nothing written.
    float distance = 3.0f;
    // The face is 4 away but the limit is 3, so the hit is refused.
    Plane plane{9, 9, 9, 9};
    EXPECT_FALSE(box.RayHitOriented({0.2f, 0.5f, 5}, {0, 0, -1}, distance, plane));
    EXPECT_EQ(distance, 3.0f);
    EXPECT_EQ(plane, (Plane{9, 9, 9, 9}));
}

TEST(PBoundingBox, RayHitOrientedOnARotatedBox)
{
    // An eighth of a turn points the local +x face along x + y, so plane 1 is met although the ray
    // runs along world x. The distance is 5 - (1.414 - 0.3) = 3.886.
    const CPBoundingBox box = BuiltBox({0, 0, 0}, {1, 1, 1}, plat::MatrixRotationZ(plat::kPi / 4));
    float distance = 100.0f;
    Plane plane;
    ASSERT_TRUE(box.RayHitOriented({5, 0.3f, 0}, {-1, 0, 0}, distance, plane));
    // The face x + y = sqrt(2) is met at x = sqrt(2) - 0.3.
    EXPECT_NEAR(distance, 5.0f - (std::sqrt(2.0f) - 0.3f), 1e-4f);
    EXPECT_EQ(plane, box.FacePlane(1));
}

// Several boxes through one query keep the nearest hit whatever the order.
TEST(PBoundingBox, RepeatedRayTestsKeepTheNearestHit)
{
    const CPBoundingBox nearBox = BuiltBox({0, 0, 0}, {1, 1, 1});
    const CPBoundingBox farBox = BuiltBox({0, 0, -10}, {1, 1, 1});
    const Vector3 start{0.3f, 0.2f, 5};
    const Vector3 down{0, 0, -1};

    float distance = 100.0f;
    Plane plane;
    // The far box is asked first and gives 5 + 9 = 14, its top being at z = -9. The near one then
    // lowers the limit to 4, and asking the far one again fails because 14 is beyond that.
    EXPECT_TRUE(farBox.RayHitOriented(start, down, distance, plane));
    EXPECT_NEAR(distance, 14.0f, kMathTolerance);
    EXPECT_TRUE(nearBox.RayHitOriented(start, down, distance, plane));
    EXPECT_NEAR(distance, 4.0f, kMathTolerance);
    EXPECT_EQ(plane, nearBox.FacePlane(5));
    EXPECT_FALSE(farBox.RayHitOriented(start, down, distance, plane));
    EXPECT_NEAR(distance, 4.0f, kMathTolerance);
}

// Only a mirroring matrix turns the normals inward, so that a start inside lies in front of
// every plane: that is answered as a hit at distance 0.
TEST(PBoundingBox, RayHitOrientedInsideAMirroredBoxHitsAtZero)
{
    const CPBoundingBox box = BuiltBox({0, 0, 0}, {1, 1, 1}, plat::MatrixScaling(-1, 1, 1));
    float distance = 100.0f;
    Plane plane{9, 9, 9, 9};
    EXPECT_TRUE(box.RayHitOriented({0, 0, 0}, {1, 0, 0}, distance, plane));
    EXPECT_EQ(distance, 0.0f);
    // No face was crossed, so the plane is not written even though the answer is true. A caller
    // must not take the plane as set when the distance is 0.
    EXPECT_EQ(plane, (Plane{9, 9, 9, 9}));
}

namespace
{

class CountedThing : public IPObject
{
  public:
    int32_t GetByteSize() const override { return sizeof(*this); }
    std::string GetTypeName() const override { return "CountedThing"; }
};

} // namespace

TEST(PRayQuery, ReleasesItsObjectsWhenDone)
{
    // They live on the stack, so the test relies on a count that falls to 0 not deleting them.
    CountedThing excluded, hit, root;
    {
        // The inner block ends the query before the counts are read; each assignment to it takes
        // one reference, as the count of 1 shows for the hit object.
        CPRayQuery query;
        query.excluded = &excluded;
        query.hitObject = &hit;
        query.hitRoot = &root;
        EXPECT_EQ(hit.GetRefCount(), 1);
    }
    EXPECT_EQ(excluded.GetRefCount(), 0);
    EXPECT_EQ(hit.GetRefCount(), 0);
    EXPECT_EQ(root.GetRefCount(), 0);
}
