/*
 * Checks planes stored as a normal plus an offset d, where a point lies on the plane when normal .
 * point + d is 0. Construction, scaling, dot products, line hits and transforms are compared with
 * hand-worked planes. Degenerate input yields a zero plane or a false return that leaves the
 * output alone.
 */
#include "tests/platform/gfx/math/MathExpect.h"

using namespace plat;

TEST(MathPlane, FromPointsAndPointNormal)
{
    // The normal is the cross product of the edges from the first point, so swapping the last two
    // points flips all four components.
    ExpectNear(PlaneFromPoints({0, 0, 5}, {1, 0, 5}, {0, 1, 5}), {0, 0, 1, -5});
    ExpectNear(PlaneFromPoints({0, 0, 5}, {0, 1, 5}, {1, 0, 5}), {0, 0, -1, 5});
    ExpectNear(PlaneFromPoints({2, 0, 0}, {2, 3, 0}, {2, 0, 7}), {1, 0, 0, -2});
    // Collinear points have no plane: zero rather than NaNs.
    EXPECT_EQ(PlaneFromPoints({0, 0, 0}, {1, 1, 1}, {2, 2, 2}), Plane{});
    // The normal is kept as given.
    ExpectNear(PlaneFromPointNormal({1, 2, 3}, {0, 2, 0}), {0, 2, 0, -4});
}

TEST(MathPlane, NormalizeAndDots)
{
    ExpectNear(PlaneNormalize({0, 0, 2, 4}), {0, 0, 1, 2});
    // The offset is divided by the normal's length too: 10 / 5 = 2.
    ExpectNear(PlaneNormalize({3, 0, 4, 10}), {0.6f, 0, 0.8f, 2});
    EXPECT_EQ(PlaneNormalize({0, 0, 0, 3}), Plane{});
    const Plane p{1, 2, 3, 4};
    EXPECT_FLOAT_EQ(PlaneDotCoord(p, {1, 1, 1}), 10.0f);
    EXPECT_FLOAT_EQ(PlaneDotNormal(p, {1, 1, 1}), 6.0f);
    EXPECT_FLOAT_EQ(PlaneDot(p, {1, 1, 1, 0}), 6.0f);
}

TEST(MathPlane, IntersectLine)
{
    const Plane ground{0, 0, 1, 0};
    Vector3 hit;
    ASSERT_TRUE(PlaneIntersectLine(ground, {1, 2, 4}, {1, 2, 2}, hit));
    ExpectNear(hit, {1, 2, 0}); // the line, not the segment: beyond p2
    ASSERT_TRUE(PlaneIntersectLine(ground, {0, 0, -1}, {2, 0, 1}, hit));
    ExpectNear(hit, {1, 0, 0});

    Vector3 untouched{9, 9, 9};
    // The line stays at z = 1, parallel to the ground, so there is no hit to write.
    EXPECT_FALSE(PlaneIntersectLine(ground, {0, 0, 1}, {5, 3, 1}, untouched));
    EXPECT_EQ(untouched, (Vector3{9, 9, 9}));
}

TEST(MathPlane, TransformByWorld)
{
    Plane out;
    ASSERT_TRUE(PlaneTransformByWorld({0, 0, 1, 0}, MatrixTranslation(0, 0, 3), out));
    ExpectNear(out, {0, 0, 1, -3});
    // Rotating z = 1 by 90 deg about x carries its normal to -y.
    ASSERT_TRUE(PlaneTransformByWorld({0, 0, 1, -1}, MatrixRotationX(kPi / 2), out));
    ExpectNear(out, {0, -1, 0, -1});

    Plane untouched{1, 1, 1, 1};
    // Flattening z makes the matrix singular, and the transform reports that.
    EXPECT_FALSE(PlaneTransformByWorld({0, 0, 1, 0}, MatrixScaling(1, 1, 0), untouched));
    EXPECT_EQ(untouched, (Plane{1, 1, 1, 1}));
}
