/*
 * Checks the matrix builders and the functions that apply matrices by sending known points through
 * them and comparing the images with hand-worked values. A builder's result is mostly judged by
 * what it does to a point, so a transposed layout or a wrong rotation sense shows up as a wrong
 * coordinate. Products read left to right: the left factor acts on the point first. Inversion,
 * determinant, camera, shadow and mirror matrices are covered the same way, with singular input
 * expected to fail and leave the output matrix as it was.
 */
#include "tests/platform/gfx/math/MathExpect.h"

using namespace plat;

namespace
{

constexpr float kHalfPi = kPi / 2.0f;

// One table row: `in` sent through `matrix` must land on `out`, and `name` labels the row when it
// fails.
struct PointCase
{
    const char* name;
    Matrix matrix;
    Vector3 in;
    Vector3 out;
};

} // namespace

// Hand-computed images of points under each builder: row vectors, left-handed rotations
// (positive angles turn y toward z, z toward x, x toward y).
TEST(MathMatrix, BuildersMapPointsAsRowVectors)
{
    // The last two rows hold the same factors in opposite order, which pins the product order: x =
    // 1 scales to 2 and moves to 3, or moves to 2 and scales to 4. The axis rows also show that
    // the axis length drops out and that a zero axis leaves points alone.
    const PointCase cases[] = {
        {"identity", MatrixIdentity(), {1, 2, 3}, {1, 2, 3}},
        {"translation", MatrixTranslation(10, 20, 30), {1, 2, 3}, {11, 22, 33}},
        {"scaling", MatrixScaling(2, -1, 0.5f), {1, 2, 3}, {2, -2, 1.5f}},
        {"rotX y->z", MatrixRotationX(kHalfPi), {0, 1, 0}, {0, 0, 1}},
        {"rotX z->-y", MatrixRotationX(kHalfPi), {0, 0, 1}, {0, -1, 0}},
        {"rotY x->-z", MatrixRotationY(kHalfPi), {1, 0, 0}, {0, 0, -1}},
        {"rotY z->x", MatrixRotationY(kHalfPi), {0, 0, 1}, {1, 0, 0}},
        {"rotZ x->y", MatrixRotationZ(kHalfPi), {1, 0, 0}, {0, 1, 0}},
        {"axis z scaled", MatrixRotationAxis({0, 0, 5}, kHalfPi), {1, 0, 0}, {0, 1, 0}},
        {"axis diagonal 120deg",
         MatrixRotationAxis({1, 1, 1}, 2.0f * kPi / 3.0f),
         {1, 0, 0},
         {0, 1, 0}},
        {"axis zero", MatrixRotationAxis({0, 0, 0}, 1.0f), {1, 2, 3}, {1, 2, 3}},
        // Roll first, then pitch, then yaw: y -pitch-> z -yaw-> x.
        {"ypr pitch then yaw",
         MatrixRotationYawPitchRoll(kHalfPi, kHalfPi, 0),
         {0, 1, 0},
         {1, 0, 0}},
        {"ypr roll then pitch",
         MatrixRotationYawPitchRoll(0, kHalfPi, kHalfPi),
         {1, 0, 0},
         {0, 0, 1}},
        {"scale then translate",
         MatrixScaling(2, 2, 2) * MatrixTranslation(1, 0, 0),
         {1, 0, 0},
         {3, 0, 0}},
        {"translate then scale",
         MatrixTranslation(1, 0, 0) * MatrixScaling(2, 2, 2),
         {1, 0, 0},
         {4, 0, 0}},
    };
    for (const PointCase& c : cases)
    {
        // The rows share a single assertion, so without the trace a failure would not say which
        // builder broke.
        SCOPED_TRACE(c.name);
        ExpectNear(Vec3TransformCoord(c.in, c.matrix), c.out);
    }
}

TEST(MathMatrix, AxisRotationAgreesWithPrincipalRotations)
{
    // A small, a negative and a nearly half-turn angle, so that sign errors in sine and cosine
    // both show.
    for (const float angle : {0.3f, -1.2f, 2.9f})
    {
        ExpectNear(MatrixRotationAxis({1, 0, 0}, angle), MatrixRotationX(angle));
        ExpectNear(MatrixRotationAxis({0, 2, 0}, angle), MatrixRotationY(angle));
        // Turning about the reversed axis equals turning the opposite way about the axis itself.
        ExpectNear(MatrixRotationAxis({0, 0, -1}, angle), MatrixRotationZ(-angle));
    }
    EXPECT_TRUE(MatrixIsIdentity(MatrixRotationAxis({0, 0, 0}, 1.0f)));
}

TEST(MathMatrix, NormalsIgnoreTranslationAndCoordsDivideByW)
{
    // Rotation acts first: (1, 0, 0) turns to (0, 1, 0), then moves to (5, 7, 7). As a normal it
    // must stop at (0, 1, 0).
    const Matrix m = MatrixRotationZ(kHalfPi) * MatrixTranslation(5, 6, 7);
    ExpectNear(Vec3TransformNormal({1, 0, 0}, m), {0, 1, 0});
    ExpectNear(Vec3TransformCoord({1, 0, 0}, m), {5, 7, 7});
    ExpectNear(Vec3Transform({1, 0, 0}, m), Vector4{5, 7, 7, 1});

    Matrix halve = MatrixIdentity();
    // Makes w come out as 2 for a point. The coordinate transform divides by it, giving (1, 2, 3)
    // from (2, 4, 6), while the four-component transform hands w back undivided.
    halve.m[3][3] = 2.0f;
    ExpectNear(Vec3TransformCoord({2, 4, 6}, halve), {1, 2, 3});
    ExpectNear(Vec3Transform({2, 4, 6}, halve), Vector4{2, 4, 6, 2});

    const Vector3 in[2] = {{1, 0, 0}, {0, 1, 0}};
    Vector3 out[2];
    Vec3TransformCoordArray(in, out, 2, m);
    ExpectNear(out[0], {5, 7, 7});
    ExpectNear(out[1], {4, 6, 7});
}

TEST(MathMatrix, InverseUndoesAndSingularFails)
{
    // Rotation and translation leave the determinant alone, so it is the product of the scales: 2
    // * 4 * 8 = 64.
    const Matrix m = MatrixScaling(2, 4, 8) * MatrixRotationYawPitchRoll(0.4f, -0.7f, 1.1f) *
                     MatrixTranslation(1, 2, 3);
    Matrix inv;
    float det = 0.0f;
    ASSERT_TRUE(MatrixInverse(m, inv, &det));
    EXPECT_NEAR(det, 64.0f, 1e-3f);
    ExpectNear(m * inv, MatrixIdentity());
    ExpectNear(Vec3TransformCoord(Vec3TransformCoord({7, -3, 2}, m), inv), {7, -3, 2}, 1e-4f);

    // Hand-computed: the inverse of scale-then-translate is untranslate-then-unscale.
    ASSERT_TRUE(MatrixInverse(MatrixScaling(2, 4, 8) * MatrixTranslation(1, 2, 3), inv));
    // Traced on (1, 1, 1): the forward matrix gives (2, 4, 8), then (3, 6, 11). The inverse
    // subtracts to (2, 4, 8) and scales back to (1, 1, 1).
    ExpectNear(inv, MatrixTranslation(-1, -2, -3) * MatrixScaling(0.5f, 0.25f, 0.125f));

    // A recognisable value, so that a partial write by the failing call would be seen. The
    // determinant is still written on failure, as 0, over the 64 left by the earlier call.
    Matrix untouched = MatrixTranslation(9, 9, 9);
    EXPECT_FALSE(MatrixInverse(MatrixScaling(1, 0, 1), untouched, &det));
    EXPECT_EQ(det, 0.0f);
    EXPECT_EQ(untouched, MatrixTranslation(9, 9, 9));
    EXPECT_FALSE(MatrixInverse(Matrix{}, untouched));
}

TEST(MathMatrix, TransposeAndDeterminant)
{
    Matrix m;
    // Gives each element its own value, 4 * row + column, so a swapped index cannot go unnoticed:
    // m[3][1] is 13 and m[1][3] is 7.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m.m[i][j] = static_cast<float>(i * 4 + j);
    const Matrix t = MatrixTranspose(m);
    EXPECT_EQ(t.m[1][3], 13.0f);
    EXPECT_EQ(t.m[3][1], 7.0f);
    EXPECT_EQ(MatrixDeterminant(m), 0.0f); // rows in arithmetic progression
    EXPECT_NEAR(MatrixDeterminant(MatrixRotationX(0.7f)), 1.0f, kMathTolerance);
    EXPECT_NEAR(MatrixDeterminant(MatrixScaling(2, 3, -1)), -6.0f, kMathTolerance);
}

// The camera builders, checked on points whose images follow from the definitions.
TEST(MathMatrix, ViewAndProjectionBuilders)
{
    // The eye becomes the view's origin and the target, one unit away, lands at depth 1.
    const Matrix view = MatrixLookAtLH({1, 0, 0}, {0, 0, 0}, {0, 1, 0});
    ExpectNear(Vec3TransformCoord({1, 0, 0}, view), {0, 0, 0});
    ExpectNear(Vec3TransformCoord({0, 0, 0}, view), {0, 0, 1});
    // Looking down -x with y up, world +z is on the right in a left-handed view.
    ExpectNear(Vec3TransformCoord({0, 0, 1}, view), {1, 0, 1});
    ExpectNear(Vec3TransformCoord({1, 1, 0}, view), {0, 1, 0});

    // fov 90 deg, aspect 2, depth 1..11: x scale 0.5, y scale 1, near -> 0, far -> 1.
    const Matrix proj = MatrixPerspectiveFovLH(kHalfPi, 2.0f, 1.0f, 11.0f);
    // At depth 1 the 90 degree view reaches 1 up and, with aspect 2, 2 sideways, so this point is
    // the top right corner of the near plane.
    ExpectNear(Vec3TransformCoord({2, 1, 1}, proj), {1, 1, 0});
    ExpectNear(Vec3TransformCoord({0, 0, 11}, proj), {0, 0, 1});
    // Before the divide, z is 11 * 1.1 - 1.1 = 11 and w is the view depth 11, which makes the far
    // plane exactly 1.
    ExpectNear(Vec3Transform({0, 0, 11}, proj), Vector4{0, 0, 11, 11}, 1e-4f);
    // This builder takes the near plane's width and height, so half of 2 by 1 is the corner.
    ExpectNear(Vec3TransformCoord({1, 0.5f, 1}, MatrixPerspectiveLH(2, 1, 1, 11)), {1, 1, 0});

    // The screen camera: pixels with y down onto clip space.
    const Matrix screen = MatrixOrthoOffCenterLH(0, 800, 600, 0, 0, 1);
    ExpectNear(Vec3TransformCoord({0, 0, 0}, screen), {-1, 1, 0});
    ExpectNear(Vec3TransformCoord({800, 600, 1}, screen), {1, -1, 1});
    ExpectNear(Vec3TransformCoord({400, 300, 0.5f}, screen), {0, 0, 0.5f});

    // A centred box 4 wide, 2 high and 1 to 3 deep, checked at two opposite corners.
    const Matrix ortho = MatrixOrthoLH(4, 2, 1, 3);
    ExpectNear(Vec3TransformCoord({2, 1, 1}, ortho), {1, 1, 0});
    ExpectNear(Vec3TransformCoord({-2, -1, 3}, ortho), {-1, -1, 1});
}

TEST(MathMatrix, ShadowFlattensOntoThePlaneAlongTheLight)
{
    // The light's w selects its kind: 0 makes xyz a direction towards the light, 1 makes it a
    // position.
    const Plane ground{0, 0, 2, 0}; // z = 0, deliberately not normalised
    // Directional light straight above: drop z.
    ExpectNear(Vec3TransformCoord({3, 4, 5}, MatrixShadow({0, 0, 1, 0}, ground)), {3, 4, 0});
    // Slanted directional light: (0, 0, 2) slides back along (1, 0, 1) to the ground.
    ExpectNear(Vec3TransformCoord({0, 0, 2}, MatrixShadow({1, 0, 1, 0}, ground)), {-2, 0, 0});
    // Point light at (0, 0, 10): the ray through (1, 0, 5) meets the ground at (2, 0, 0).
    ExpectNear(Vec3TransformCoord({1, 0, 5}, MatrixShadow({0, 0, 10, 1}, ground)), {2, 0, 0});
    // Points already on the plane stay.
    ExpectNear(Vec3TransformCoord({7, -1, 0}, MatrixShadow({1, 2, 3, 0}, ground)), {7, -1, 0});
}

TEST(MathMatrix, ReflectMirrorsAboutThePlane)
{
    const Matrix m = MatrixReflect({0, 2, 0, -2}); // y = 1
    // The point is 4 above the plane, so it moves down by 8, from y = 5 to -3.
    ExpectNear(Vec3TransformCoord({3, 5, 2}, m), {3, -3, 2});
    ExpectNear(Vec3TransformCoord({3, 1, 2}, m), {3, 1, 2});
    // A mirror keeps volume but swaps handedness, hence -1 rather than 1.
    EXPECT_NEAR(MatrixDeterminant(m), -1.0f, kMathTolerance);
}

TEST(MathMatrix, TransformationComposesScaleRotationTranslation)
{
    const Quaternion q = QuaternionRotationAxis({0, 0, 1}, kHalfPi);
    // (1, 0, 0) scales to (2, 0, 0), turns to (0, 2, 0) and then moves to z = 5. Translating
    // before scaling would give z = 10.
    const Matrix m = MatrixTransformation({2, 2, 2}, q, {0, 0, 5});
    ExpectNear(Vec3TransformCoord({1, 0, 0}, m), {0, 2, 5});
}
