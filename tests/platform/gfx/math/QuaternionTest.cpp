/*
 * Checks quaternions mainly against the matrix builders: a rotation is built both ways and the
 * resulting matrices or rotated points must agree. The product applies its left operand first,
 * matching the order of row-vector matrices. Interpolation, conversion back from a matrix and axis
 * extraction are tested at the inputs where the arithmetic degenerates, such as zero length, half
 * turns and nearly equal rotations.
 */
#include "tests/platform/gfx/math/MathExpect.h"

#include <cmath>

using namespace plat;

namespace
{

constexpr float kHalfPi = kPi / 2.0f;

// q and -q are the same rotation: compare the matrices.
void ExpectSameRotation(const Quaternion& a, const Quaternion& b)
{
    ExpectNear(MatrixRotationQuaternion(a), MatrixRotationQuaternion(b));
}

} // namespace

TEST(MathQuaternion, AxisAngleMatchesTheMatrixBuilders)
{
    // A quaternion holds the sine and cosine of half the angle; for 90 degrees both are sqrt(0.5).
    const float r = std::sqrt(0.5f);
    ExpectNear(QuaternionRotationAxis({0, 0, 3}, kHalfPi), {0, 0, r, r});
    // A zero axis gives no direction to turn about, so the result is the identity, as with the
    // matrix builder.
    EXPECT_EQ(QuaternionRotationAxis({0, 0, 0}, 1.0f), QuaternionIdentity());

    const struct
    {
        Vector3 axis;
        float angle;
    } cases[] = {{{1, 0, 0}, 0.5f}, {{0, 1, 0}, -2.0f}, {{1, 2, 3}, 1.3f}, {{-4, 0, 1}, 3.0f}};
    for (const auto& c : cases)
        ExpectNear(MatrixRotationQuaternion(QuaternionRotationAxis(c.axis, c.angle)),
                   MatrixRotationAxis(c.axis, c.angle));
}

TEST(MathQuaternion, MultiplyAppliesTheFirstOperandFirst)
{
    const Quaternion x90 = QuaternionRotationAxis({1, 0, 0}, kHalfPi);
    const Quaternion y90 = QuaternionRotationAxis({0, 1, 0}, kHalfPi);
    const Quaternion both = QuaternionMultiply(x90, y90);
    // y -x90-> z -y90-> x
    ExpectNear(QuaternionRotate(both, {0, 1, 0}), {1, 0, 0});
    // The quaternion product and the matrix product take their operands in the same order, so code
    // can move between the two without swapping them.
    ExpectNear(MatrixRotationQuaternion(both),
               MatrixRotationQuaternion(x90) * MatrixRotationQuaternion(y90));
}

TEST(MathQuaternion, YawPitchRollMatchesTheMatrix)
{
    // Each row is yaw, pitch, roll. The second has a pitch of 90 degrees, where the yaw and roll
    // axes line up.
    const float angles[][3] = {{0.3f, -0.8f, 1.9f}, {kHalfPi, kHalfPi, 0}, {-2.5f, 0.1f, -0.4f}};
    for (const auto& a : angles)
        ExpectNear(MatrixRotationQuaternion(QuaternionRotationYawPitchRoll(a[0], a[1], a[2])),
                   MatrixRotationYawPitchRoll(a[0], a[1], a[2]));
}

// Covers each branch of the matrix-to-quaternion conversion, including half turns where the
// trace is negative and the largest diagonal element picks the branch.
TEST(MathQuaternion, RotationMatrixRoundTrips)
{
    // The first and last have a positive trace. The three in between are close to half turns about
    // x, y and z: at 3 radians the trace is 1 + 2 cos 3, about -0.98, and the dominant axis has
    // the largest diagonal element.
    const Quaternion rotations[] = {
        QuaternionRotationAxis({1, 2, 3}, 0.7f),
        QuaternionRotationAxis({1, 0, 0}, 3.0f),
        QuaternionRotationAxis({0, 1, 0.1f}, 3.1f),
        QuaternionRotationAxis({0.2f, 0, 1}, -3.0f),
        QuaternionIdentity(),
    };
    for (const Quaternion& q : rotations)
    {
        const Quaternion back = QuaternionRotationMatrix(MatrixRotationQuaternion(q));
        EXPECT_NEAR(QuaternionLength(back), 1.0f, 1e-4f);
        ExpectSameRotation(back, q);
    }
}

TEST(MathQuaternion, SlerpFollowsTheShorterArc)
{
    const Quaternion a = QuaternionIdentity();
    const Quaternion b = QuaternionRotationAxis({0, 0, 1}, kHalfPi);
    ExpectNear(QuaternionSlerp(a, b, 0.5f), QuaternionRotationAxis({0, 0, 1}, kHalfPi / 2));
    ExpectNear(QuaternionSlerp(a, b, 0.0f), a);
    ExpectNear(QuaternionSlerp(a, b, 1.0f), b);

    // -b is the same rotation; the halfway point must still be 45 degrees, not 135.
    const Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    ExpectSameRotation(QuaternionSlerp(a, negB, 0.5f),
                       QuaternionRotationAxis({0, 0, 1}, kHalfPi / 2));

    // Nearly equal inputs must not divide by a vanishing sine.
    const Quaternion c = QuaternionRotationAxis({0, 0, 1}, 1e-6f);
    const Quaternion mid = QuaternionSlerp(a, c, 0.5f);
    EXPECT_FALSE(std::isnan(mid.w));
    EXPECT_NEAR(QuaternionLength(mid), 1.0f, kMathTolerance);
}

TEST(MathQuaternion, InverseNormalizeAndZero)
{
    const Quaternion q{1, 2, 3, 4};
    // The squared length is 30, so the inverse must divide the conjugate by 30; the conjugate
    // alone would give w = 30 instead of 1.
    ExpectNear(QuaternionMultiply(q, QuaternionInverse(q)), QuaternionIdentity());
    EXPECT_NEAR(QuaternionLength(QuaternionNormalize(q)), 1.0f, kMathTolerance);
    const Quaternion zero{0, 0, 0, 0};
    // Zero has no direction and no inverse; both functions return it unchanged instead of dividing
    // by its length.
    EXPECT_EQ(QuaternionNormalize(zero), zero);
    EXPECT_EQ(QuaternionInverse(zero), zero);
    // Unit quaternion: the inverse is the conjugate.
    const Quaternion u = QuaternionRotationAxis({1, 1, 0}, 0.9f);
    ExpectNear(QuaternionInverse(u), QuaternionConjugate(u));
}

TEST(MathQuaternion, ToAxisAngle)
{
    Vector3 axis;
    // Starts at a value neither call should produce, so an angle left unwritten would fail the
    // check.
    float angle = -1.0f;
    QuaternionToAxisAngle(QuaternionRotationAxis({0, 3, 4}, 1.2f), axis, angle);
    ExpectNear(axis, {0, 0.6f, 0.8f});
    EXPECT_NEAR(angle, 1.2f, kMathTolerance);
    QuaternionToAxisAngle(QuaternionIdentity(), axis, angle);
    EXPECT_EQ(angle, 0.0f);
    // With no turn any axis would do; the function settles on x, so callers still get a unit axis.
    ExpectNear(axis, {1, 0, 0});
}
