/*
 * Checks the camera's matrices, frustum planes and box test against values worked out by hand, and
 * against a second camera that reaches the same view another way. A caller changes the public
 * fields, raises viewDirty or projectionDirty and calls Update, which recomputes the flagged half
 * and what depends on it: the products, the inverses and the six planes. CopyViewFrom and
 * LookAlong set a view without that sequence and must agree with it. Input that gives no usable
 * view or projection leaves the last good matrices in place. The aspect ratio comes from the
 * global screen settings, which the fixture resets before and after each test.
 */
#include "Render/PPerspectiveCamera.h"
#include "core/PSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace
{

constexpr float kHalfPi = 1.5707964f;

void ExpectMatrix(const plat::Matrix& actual, const float (&expected)[4][4])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected[r][c], 1e-5f) << "row " << r << " col " << c;
}

bool AllFinite(const plat::Matrix& m)
{
    for (const auto& row : m.m)
        for (float value : row)
            if (!std::isfinite(value))
                return false;
    return true;
}

// Eye 10 units in front of the origin looking along +z; 90 degrees, near 1, far 100.
class PerspectiveCameraTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        cfg::ResetToDefaults();
        camera.eye = {0, 0, -10};
        camera.target = {0, 0, 0};
        camera.up = {0, 1, 0};
        camera.fieldOfView = kHalfPi;
        camera.nearPlane = 1.0f;
        camera.farPlane = 100.0f;
        // Both flags are needed here, as Update leaves alone whatever is not flagged.
        camera.viewDirty = camera.projectionDirty = true;
        camera.Update();
    }
    void TearDown() override { cfg::ResetToDefaults(); }

    CPPerspectiveCamera camera;
};

} // namespace

TEST_F(PerspectiveCameraTest, MatricesMatchHandValues)
{
    EXPECT_FALSE(camera.viewDirty);
    EXPECT_FALSE(camera.projectionDirty);
    // Vectors are rows, so the translation is in the last row. The eye at z -10 moves the world by
    // +10.
    const float view[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 10, 1}};
    ExpectMatrix(camera.view, view);
    // 640 x 480: aspect 4/3, so x is scaled by 3/4.
    const float projection[4][4] = {
        {0.75f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 100.0f / 99.0f, 1}, {0, 0, -100.0f / 99.0f, 0}};
    ExpectMatrix(camera.projection, projection);
    // This entry is far / (far - near), so 1000 / 999 means that this projection has its far plane
    // at 1000 with the near plane still at 1.
    EXPECT_NEAR(camera.farProjection.m[2][2], 1000.0f / 999.0f, 1e-6f);
    // The last row is the view's translation put through the projection: 10 * 100/99 - 100/99 =
    // 900/99 for z, and the depth 10 for w.
    const float viewProjection[4][4] = {
        {0.75f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 100.0f / 99.0f, 1}, {0, 0, 900.0f / 99.0f, 10}};
    ExpectMatrix(camera.viewProjection, viewProjection);
    const float inverseView[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -10, 1}};
    ExpectMatrix(camera.inverseView, inverseView);
    const float rotation[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    ExpectMatrix(camera.rotationView, rotation);
    const plat::Matrix product = camera.viewProjection * camera.inverseViewProjection;
    // The matrix called rotation is the identity here, since the camera looks straight along z, so
    // it also serves as the expected product of a matrix and its inverse.
    ExpectMatrix(product, rotation);
}

TEST_F(PerspectiveCameraTest, BoxesAgainstTheFrustum)
{
    // With the eye at z -10 the near plane is at z -9 and the far plane at z 90. At z 1 the depth
    // is 11, so the view reaches 11 up and about 14.7 sideways, which puts x -50 and y 30 outside.
    const struct
    {
        plat::Vector3 min, max;
        bool inside;
        const char* what;
    } cases[] = {
        {{-1, -1, -20}, {1, 1, -15}, false, "behind the eye"},
        {{-0.1f, -0.1f, -9.5f}, {0.1f, 0.1f, -8.5f}, true, "straddles the near plane"},
        {{-1000, -1000, -1000}, {1000, 1000, 1000}, true, "encloses the frustum"},
        {{-1, -1, 10}, {1, 1, 12}, true, "ahead, inside"},
        {{-1, -1, 85}, {1, 1, 120}, true, "straddles the far plane (z 90)"},
        {{-1, -1, 91}, {1, 1, 120}, false, "beyond the far plane"},
        {{-100, -1, 0}, {-50, 1, 1}, false, "left of the view"},
        {{-1, 30, 0}, {1, 40, 1}, false, "above the view"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(camera.BoxInFrustum(c.min, c.max), c.inside) << c.what;

    // A point exactly on a plane (value 0) is outside; just inside it is in.
    for (plat::Plane& plane : camera.frustum)
        plane = {0, 0, 0, 1};
    camera.frustum[3] = {1, 0, 0, 0};
    EXPECT_FALSE(camera.BoxInFrustum({0, 5, 5}, {0, 5, 5}));
    EXPECT_TRUE(camera.BoxInFrustum({0.001f, 5, 5}, {0.001f, 5, 5}));
}

TEST_F(PerspectiveCameraTest, UpdateRecomputesOnlyWhatIsDirty)
{
    const plat::Matrix view = camera.view;
    // A marker that no real update would produce: as long as d is 4, the planes have not been
    // rebuilt.
    camera.frustum[0] = {1, 2, 3, 4};
    camera.eye = {5, 5, 5}; // not flagged
    camera.Update();
    EXPECT_EQ(camera.frustum[0].d, 4.0f); // nothing recomputed, not even the planes
    EXPECT_EQ(camera.view, view);

    camera.farPlane = 50.0f;
    camera.projectionDirty = true;
    camera.Update();
    EXPECT_EQ(camera.view, view); // the eye change still waits for its flag
    EXPECT_NEAR(camera.projection.m[2][2], 50.0f / 49.0f, 1e-6f);
    EXPECT_NE(camera.frustum[0].d, 4.0f);
    // A far distance of 50 from the eye at z -10 ends the view at z 40, in front of this box.
    EXPECT_FALSE(camera.BoxInFrustum({-1, -1, 45}, {1, 1, 48})); // beyond the new far plane
    // The inverse follows the new projection, not the one it was first made from.
    const plat::Matrix product = camera.viewProjection * camera.inverseViewProjection;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f) << r << c;
}

TEST_F(PerspectiveCameraTest, DegenerateInputKeepsTheLastGoodMatrices)
{
    const plat::Matrix view = camera.view;
    const plat::Matrix projection = camera.projection;
    // With the eye on the target there is no direction to normalise, and a screen height of 0
    // leaves no aspect ratio, so both halves of the update have to be refused.
    camera.eye = camera.target; // nowhere to look
    camera.viewDirty = true;
    cfg::screenHeight = 0;
    camera.projectionDirty = true;
    camera.Update();
    for (const plat::Matrix& m :
         {camera.view, camera.projection, camera.viewProjection, camera.inverseView,
          camera.inverseViewProjection, camera.rotationView, camera.RotationViewProjection()})
        EXPECT_TRUE(AllFinite(m));
    EXPECT_EQ(camera.view, view);
    EXPECT_EQ(camera.projection, projection);
    // The planes must also still be those of the last good state, not just the matrices.
    EXPECT_TRUE(camera.BoxInFrustum({-1, -1, 10}, {1, 1, 12}));

    // An eye at infinity or NaN gives no view either.
    for (const float bad : {INFINITY, -INFINITY, NAN})
    {
        camera.eye = {bad, 0.0f, -10.0f};
        camera.viewDirty = true;
        camera.Update();
        EXPECT_EQ(camera.view, view) << bad;
        EXPECT_TRUE(AllFinite(camera.inverseView)) << bad;
    }

    // The next sound update takes effect as usual.
    cfg::screenHeight = 480;
    camera.eye = {0, 0, 10};
    camera.viewDirty = camera.projectionDirty = true;
    camera.Update();
    EXPECT_NEAR(camera.inverseView.m[3][2], 10.0f, 1e-5f);
    // From z 10 the camera now looks towards -z at the unchanged target, so this box is ahead and
    // the next one is behind the eye.
    EXPECT_TRUE(camera.BoxInFrustum({-1, -1, -12}, {1, 1, -10}));
    EXPECT_FALSE(camera.BoxInFrustum({-1, -1, 12}, {1, 1, 15}));
}

TEST_F(PerspectiveCameraTest, ACopiedViewMatchesAViewUpdatedOnItsOwn)
{
    // The same projection as the source (its products are taken over) and another one.
    for (const float fieldOfView : {kHalfPi, 0.6f})
    {
        CPPerspectiveCamera copy;
        copy.fieldOfView = fieldOfView;
        copy.nearPlane = 1.0f;
        copy.farPlane = 100.0f;
        // Update is not called on the copy, so CopyViewFrom itself has to bring the flagged
        // projection up to date.
        copy.projectionDirty = true;
        copy.CopyViewFrom(camera);

        CPPerspectiveCamera own;
        own.eye = camera.eye;
        own.target = camera.target;
        own.up = camera.up;
        own.fieldOfView = fieldOfView;
        own.nearPlane = 1.0f;
        own.farPlane = 100.0f;
        own.viewDirty = own.projectionDirty = true;
        own.Update();

        // Compared exactly, without a tolerance: taking over the source's results must give the
        // same bits as computing them.
        EXPECT_EQ(copy.view, own.view);
        EXPECT_EQ(copy.projection, own.projection);
        EXPECT_EQ(copy.viewProjection, own.viewProjection) << fieldOfView;
        EXPECT_EQ(copy.inverseViewProjection, own.inverseViewProjection);
        EXPECT_EQ(copy.RotationViewProjection(), own.RotationViewProjection());
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(copy.frustum[i], own.frustum[i]) << fieldOfView << " plane " << i;
        EXPECT_TRUE(copy.BoxInFrustum({-1, -1, -1}, {1, 1, 1}));
        EXPECT_FALSE(copy.BoxInFrustum({-1, -1, -30}, {1, 1, -20}));
    }
}

TEST_F(PerspectiveCameraTest, ProductsOfAnObliqueViewAreTheFullProducts)
{
    camera.eye = {3.0f, -7.0f, 4.0f};
    camera.target = {-1.0f, 2.0f, 0.5f};
    camera.up = {0.0f, 0.0f, 1.0f};
    camera.fieldOfView = 0.8f;
    camera.viewDirty = camera.projectionDirty = true;
    camera.Update();

    // Exact equality again. The oblique view fills matrix entries that were 0 or 1 in the straight
    // view, so a product that skipped terms wrongly would show here.
    EXPECT_EQ(camera.viewProjection, camera.view * camera.projection);
    EXPECT_EQ(camera.RotationViewProjection(), camera.rotationView * camera.farProjection);
    plat::Matrix inverse;
    ASSERT_TRUE(plat::MatrixInverse(camera.viewProjection, inverse));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(camera.inverseViewProjection.m[r][c], inverse.m[r][c], 1e-4f) << r << c;
}

TEST_F(PerspectiveCameraTest, AViewPlacedAlongItsAxesIsTheLookAtsView)
{
    const plat::Vector3 eye{3.0f, -7.0f, 4.0f}, target{-1.0f, 2.0f, 0.5f}, up{0.0f, 0.0f, 1.0f};
    camera.eye = eye;
    camera.target = target;
    camera.up = up;
    camera.viewDirty = true;
    camera.Update();

    CPPerspectiveCamera along;
    along.fieldOfView = kHalfPi;
    along.nearPlane = 1.0f;
    along.farPlane = 100.0f;
    along.projectionDirty = true;
    // The axes are passed as unit vectors, with right as up x forward. The up vector goes in as
    // given and is not perpendicular to forward.
    const plat::Vector3 forward = plat::Vec3Normalize(target - eye);
    const plat::Vector3 right = plat::Vec3Normalize(plat::Vec3Cross(up, forward));
    along.LookAlong(eye, forward, right, up);

    EXPECT_FALSE(along.viewDirty || along.projectionDirty);
    EXPECT_EQ(along.GetEye(), eye);
    // The look-at point is one unit ahead of the eye, not the original target, as only the
    // direction was passed.
    EXPECT_EQ(along.GetLookAt(), eye + forward);
    EXPECT_EQ(along.up, up);
    for (const auto& [mine, lookAt] :
         {std::pair{along.view, camera.view}, std::pair{along.inverseView, camera.inverseView},
          std::pair{along.viewProjection, camera.viewProjection},
          std::pair{along.inverseViewProjection, camera.inverseViewProjection}})
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(mine.m[r][c], lookAt.m[r][c], 1e-5f) << r << c;
    // The two cameras reach their planes through different arithmetic, so the distances are
    // compared with a tolerance.
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(along.frustum[i].d, camera.frustum[i].d, 1e-4f) << "plane " << i;

    // An eye at NaN keeps the last good view.
    const plat::Matrix view = along.view;
    along.LookAlong({NAN, 0.0f, 0.0f}, forward, right, up);
    EXPECT_EQ(along.view, view);
    EXPECT_TRUE(AllFinite(along.viewProjection));
}
