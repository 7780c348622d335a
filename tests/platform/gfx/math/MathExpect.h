/*
 * Overloads that compare vectors, quaternions, planes and matrices one component at a time, within
 * an absolute tolerance that a caller can widen. They use non-fatal expectations, so a single call
 * reports every component that differs and the test carries on.
 */
#pragma once

#include "platform/gfx/math/Math.h"

#include <gtest/gtest.h>

// Component-wise near-equality for the math tests; the tolerance covers float rounding of the
// trigonometric functions, nothing more.
inline constexpr float kMathTolerance = 1e-5f;

inline void ExpectNear(const plat::Vector3& actual, const plat::Vector3& expected,
                       float tolerance = kMathTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void ExpectNear(const plat::Vector4& actual, const plat::Vector4& expected,
                       float tolerance = kMathTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

// Compares the stored numbers, not the rotation: q and -q rotate alike but fail here, so the
// expected sign matters.
inline void ExpectNear(const plat::Quaternion& actual, const plat::Quaternion& expected,
                       float tolerance = kMathTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

// Plane coefficients aren't normalised first, so the same plane scaled by 2 counts as different.
inline void ExpectNear(const plat::Plane& actual, const plat::Plane& expected,
                       float tolerance = kMathTolerance)
{
    EXPECT_NEAR(actual.a, expected.a, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.c, expected.c, tolerance);
    EXPECT_NEAR(actual.d, expected.d, tolerance);
}

inline void ExpectNear(const plat::Matrix& actual, const plat::Matrix& expected,
                       float tolerance = kMathTolerance)
{
    // The indices are added to the message because the loop gives all 16 elements the same source
    // line.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(actual.m[i][j], expected.m[i][j], tolerance) << "row " << i << " col " << j;
}
