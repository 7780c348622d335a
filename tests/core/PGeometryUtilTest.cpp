/*
 * Checks the distance from a ray to a plane, the point in triangle test and the arc functions that
 * clamp their input, mostly from tables of named cases.
 */
#include "core/PGeometryUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

// The result counts in lengths of the direction, which need not be a unit vector: from z = 10 down
// to 2 is 8, and 8 / 2 gives 4. A plane behind gives a true negative value, here -2, while -1 is
// the answer for a parallel ray or a plane facing along it.
TEST(PGeometryUtilTest, RayPlaneDistance)
{
    struct Case
    {
        const char* name;
        float origin[3];
        float direction[3];
        float plane[4];
        float expected;
    };
    // The plane z = 2 is (0, 0, 1, -2) facing +z; a downward ray meets it from above.
    const Case cases[] = {
        {"hit from above", {1, 1, 10}, {0, 0, -2}, {0, 0, 1, -2}, 4.0f},
        {"plane behind", {0, 0, 0}, {0, 0, -1}, {0, 0, 1, -2}, -2.0f},
        {"parallel", {0, 0, 10}, {1, 0, 0}, {0, 0, 1, -2}, -1.0f},
        {"facing along the ray", {0, 0, 10}, {0, 0, 1}, {0, 0, 1, -2}, -1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(RayPlaneDistance(c.origin, c.direction, c.plane), c.expected) << c.name;
}

// The triangle is flattened by dropping one axis, so the height 9 of the first case does not
// matter. Of the borders tried, the slanted edge counts as inside; the bottom edge and the corner
// at (4, 0) do not.
TEST(PGeometryUtilTest, PointInTriangleCountsEdgesInclusively)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        float point[3];
        float v0[3];
        float v1[3];
        float v2[3];
        bool inside;
    };
    const Case cases[] = {
        {"inside", {1, 1, 9}, {0, 0, 0}, {4, 0, 0}, {0, 4, 0}, true},
        {"beside", {5, 1, 0}, {0, 0, 0}, {4, 0, 0}, {0, 4, 0}, false},
        {"below", {1, -1, 0}, {0, 0, 0}, {4, 0, 0}, {0, 4, 0}, false},
        {"on the slanted edge", {2, 2, 0}, {0, 0, 0}, {4, 0, 0}, {0, 4, 0}, true},
        {"on the bottom edge", {2, 0, 0}, {0, 0, 0}, {4, 0, 0}, {0, 4, 0}, false},
        {"at a corner", {4, 0, 0}, {0, 0, 0}, {4, 0, 0}, {0, 4, 0}, false},
        {"upright triangle uses x and z", {1, 7, 1}, {0, 0, 0}, {4, 0, 0}, {0, 0, 4}, true},
        {"side triangle uses y and z", {-3, 1, 1}, {0, 0, 0}, {0, 4, 0}, {0, 0, 4}, true},
        {"not a number", {1, 1, 0}, {0, 0, 0}, {nan, 0, 0}, {0, 4, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointInTriangle(c.point, c.v0, c.v1, c.v2), c.inside) << c.name;
}

TEST(PGeometryUtilTest, ClampedInverseFunctions)
{
    // The input rounds to the float just above 1, where std::acos would give NaN.
    EXPECT_EQ(ClampedAcos(1.0000001f), 0.0f);
    EXPECT_FLOAT_EQ(ClampedAcos(-3.0f), std::numbers::pi_v<float>);
    EXPECT_FLOAT_EQ(ClampedAcos(0.5f), static_cast<float>(std::acos(0.5)));
    EXPECT_FLOAT_EQ(ClampedAsin(-2.0f), -std::numbers::pi_v<float> / 2);
    EXPECT_FLOAT_EQ(ClampedAsin(0.5f), static_cast<float>(std::asin(0.5)));
}
