/*
 * Checks the vector helpers against small hand-worked results, with attention to input that could
 * produce or spread NaNs. Zero vectors must normalise to exactly zero, and the component-wise
 * minimum and maximum must drop a NaN whichever argument holds it.
 */
#include "tests/platform/gfx/math/MathExpect.h"

#include <cmath>
#include <limits>

using namespace plat;

TEST(MathVector, NormalizeGivesUnitLengthAndKeepsZero)
{
    ExpectNear(Vec3Normalize({3.0f, 0.0f, 4.0f}), {0.6f, 0.0f, 0.8f});
    ExpectNear(Vec3Normalize({0.0f, -2.0f, 0.0f}), {0.0f, -1.0f, 0.0f});
    // A zero vector must not turn into NaNs that spread through later products.
    EXPECT_EQ(Vec3Normalize({0.0f, 0.0f, 0.0f}), (Vector3{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Vec2Normalize({0.0f, 0.0f}), (Vector2{0.0f, 0.0f}));
    EXPECT_EQ(Vec4Normalize({}), (Vector4{}));
    const Vector4 n = Vec4Normalize({1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_NEAR(Vec4Length(n), 1.0f, kMathTolerance);
}

TEST(MathVector, CrossIsLeftToRightAxisOrderAndDotLengthAgree)
{
    ExpectNear(Vec3Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
    ExpectNear(Vec3Cross({0, 1, 0}, {1, 0, 0}), {0, 0, -1});
    // Worked out: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6, 1*5 - 2*4 = -3.
    ExpectNear(Vec3Cross({1, 2, 3}, {4, 5, 6}), {-3, 6, -3});
    EXPECT_FLOAT_EQ(Vec3Dot({1, 2, 3}, {4, -5, 6}), 12.0f);
    EXPECT_FLOAT_EQ(Vec3Length({2, 3, 6}), 7.0f);
    EXPECT_FLOAT_EQ(Vec2CCW({1, 0}, {0, 1}), 1.0f);
}

TEST(MathVector, LerpMinimizeMaximize)
{
    // A quarter of the way per component: 0 + 1, 10 + 2.5, -2 + 1.
    ExpectNear(Vec3Lerp({0, 10, -2}, {4, 20, 2}, 0.25f), {1, 12.5f, -1});
    ExpectNear(Vec3Lerp({1, 1, 1}, {3, 3, 3}, 1.5f), {4, 4, 4}); // extrapolates
    ExpectNear(Vec3Minimize({1, 5, -3}, {2, -1, 0}), {1, -1, -3});
    ExpectNear(Vec3Maximize({1, 5, -3}, {2, -1, 0}), {2, 5, 0});
    // A NaN gives way to the other value, from either side.
    const float nan = std::nanf("");
    ExpectNear(Vec3Minimize({nan, 1, 2}, {3, nan, 0}), {3, 1, 0});
    ExpectNear(Vec3Maximize({nan, 1, 2}, {3, nan, 0}), {3, 1, 2});
}
