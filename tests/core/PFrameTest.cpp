/*
 * Checks a coordinate frame made of an origin and three axes: its state after a reset, moving
 * points and directions between local and world space, and rebuilding the axes from a direction
 * and an up vector. A derived frame answers IsRightHanded with false to show which results depend
 * on it.
 */
#include "core/PFrame.h"

#include <gtest/gtest.h>

namespace
{
using plat::Vector3;

void ExpectNear(const Vector3& actual, const Vector3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-6f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-6f) << what;
}

struct LeftHandedFrame : CPFrame
{
    bool IsRightHanded() const override { return false; }
};
} // namespace

TEST(CPFrame, ResetFrameMovesPointsAndDirections)
{
    CPFrame frame;
    ExpectNear(frame.GetAxisX(), {-1, 0, 0}, "axisX");
    ExpectNear(frame.GetAxisY(), {0, 0, 1}, "axisY");
    ExpectNear(frame.GetAxisZ(), {0, 1, 0}, "axisZ");
    // The result is the share along axisX, axisZ and axisY, in that order: -1, 2 and 3.
    ExpectNear(frame.DirectionToLocal({1, 2, 3}), {-1, 2, 3}, "to local");
    ExpectNear(frame.DirectionToWorld({-1, 2, 3}), {1, 2, 3}, "back to world");
    ExpectNear(frame.SwapAxes({1, 2, 3}), {-2, 1, 3}, "swap");

    frame.SetOrigin(10, 20, 30);
    // The origin is taken off first, which leaves {1, 2, 3}, the direction used above.
    ExpectNear(frame.PointToLocal({11, 22, 33}), {-1, 2, 3}, "point to local");
    ExpectNear(frame.PointToWorld({-1, 2, 3}), {11, 22, 33}, "point to world");
    // A quarter turn about the up axis: +y goes to +x, +x to -y.
    ExpectNear(frame.TurnDirection({0, 1, 0}), {1, 0, 0}, "turn +y");
    ExpectNear(frame.TurnDirection({1, 0, 0}), {0, -1, 0}, "turn +x");
}

TEST(CPFrame, SetDirectionRebuildsTheAxes)
{
    CPFrame frame;
    frame.SetDirectionAndUp({0, 5, 0}, {0, 0, 1});
    // Direction x up: {0, 1, 0} x {0, 0, 1} = {1, 0, 0}.
    ExpectNear(frame.GetAxisX(), {1, 0, 0}, "axisX");
    ExpectNear(frame.GetAxisZ(), {0, 1, 0}, "axisZ normalised");
    ExpectNear(frame.GetAxisY(), {0, 0, 1}, "axisY");

    // A zero vector has no length to divide by; it must stay zero and not turn into NaN.
    frame.SetDirection({0, 0, 0});
    ExpectNear(frame.GetAxisZ(), {0, 0, 0}, "zero direction stays zero");
    ExpectNear(frame.GetAxisX(), {0, 0, 0}, "no axisX from a zero direction");
    ExpectNear(frame.GetAxisY(), {0, 0, 0}, "no axisY from a zero direction");
}

TEST(CPFrame, LeftHandedDerivedFrameChangesEveryDependentOperation)
{
    LeftHandedFrame frame;
    // Called again on the finished object, because virtual calls made while the base is being
    // constructed do not reach the override.
    frame.Reset();
    ExpectNear(frame.GetAxisX(), {1, 0, 0}, "reset axisX");
    ExpectNear(frame.SwapAxes({1, 2, 3}), {2, 1, 3}, "swap");
    ExpectNear(frame.TurnDirection({0, 1, 0}), {1, 0, 0}, "turn +y");
    ExpectNear(frame.TurnDirection({1, 0, 0}), {0, 1, 0}, "turn +x the other way");

    frame.SetDirectionAndUp({0, 1, 0}, {0, 0, 1});
    ExpectNear(frame.GetAxisX(), {-1, 0, 0}, "axisX = up x direction");
    ExpectNear(frame.GetAxisY(), {0, 0, 1}, "axisY = direction x axisX");
}
