/*
 * Checks a sprite, a square that turns to face the current camera, and the view cone that decides
 * whether it shows and how bright it is. The fixture hangs the sprite on an owner at (10, 0, 0)
 * and makes its own camera the current one. Tests move the camera with LookFrom, then ask for
 * visibility or let Fill write the quad. The sprite is given no camera as an argument, so
 * CurrentCamera must be set before either is asked for.
 */
#include "Render/PPerspectiveCamera.h"
#include "Render/PSprite.h"
#include "core/PGameObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
struct SpriteTest : testing::Test
{
    SpriteTest()
    {
        owner->SetDrawable(sprite, CPGameObject::kSprite);
        sprite->SetOwner(owner);
        owner->SetPosition({10, 0, 0});
        owner->UpdateTransforms();
        CurrentCamera = &camera;
    }
    ~SpriteTest() override
    {
        // The camera is a member of the fixture, so the global must not keep pointing at it.
        CurrentCamera = nullptr;
        DeleteObjectTree(owner);
    }

    // up must not run along the line of sight, or the camera has no sideways direction. Views from
    // straight above therefore pass the y axis.
    void LookFrom(const plat::Vector3& eye, const plat::Vector3& up = {0, 0, 1})
    {
        camera.eye = eye;
        camera.target = {10, 0, 0};
        camera.up = up;
        camera.fieldOfView = 1.0f;
        camera.nearPlane = 0.1f;
        camera.farPlane = 100.0f;
        // The fields are written directly, so both matrices have to be marked as out of date for
        // Update to work them out again.
        camera.viewDirty = camera.projectionDirty = true;
        camera.Update();
    }

    // Returns false when the sprite offers no vertices, which is how a hidden one shows itself.
    // The first vertex is given as 100, so that the tests can see it added to the indices.
    bool Fill()
    {
        const int32_t count = sprite->GetVertexCount();
        if (count == 0)
            return false;
        EXPECT_EQ(count, 4);
        EXPECT_EQ(sprite->GetIndexCount(), 6);
        sprite->FillGeometry(quad, indices, 100, 0);
        return true;
    }

    CPPerspectiveCamera camera;
    CPGameObject* owner = new CPGameObject("lamp");
    CPSprite* sprite = new CPSprite(2.0f);
    CPVertex quad[4];
    uint16_t indices[6] = {};
};

void ExpectNear(const plat::Vector3& a, const plat::Vector3& b, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}
} // namespace

TEST_F(SpriteTest, CornersFaceTheCameraFromEveryView)
{
    struct View
    {
        const char* name;
        plat::Vector3 eye;
        plat::Vector3 up;
    };
    const View views[] = {
        {"from -y", {10, -20, 0}, {0, 0, 1}},
        {"from +x", {30, 0, 0}, {0, 0, 1}},
        {"from above", {10, 0, 20}, {0, 1, 0}},
        {"at a slant", {0, -10, 10}, {0, 0, 1}},
    };
    for (const View& view : views)
    {
        LookFrom(view.eye, view.up);
        ASSERT_TRUE(Fill()) << view.name;
        const plat::Vector3 toEye = plat::Vec3Normalize(view.eye - plat::Vector3{10, 0, 0});
        // Two sides of the quad from corner 0. Both must be at right angles to the line to the
        // eye, and a sprite of size 2 is 4 wide, so the size is half a side.
        const plat::Vector3 across = quad[1].position - quad[0].position;
        const plat::Vector3 upward = quad[3].position - quad[0].position;
        EXPECT_NEAR(plat::Vec3Dot(across, toEye), 0.0f, 1e-4f) << view.name;
        EXPECT_NEAR(plat::Vec3Dot(upward, toEye), 0.0f, 1e-4f) << view.name;
        EXPECT_NEAR(plat::Vec3Length(across), 4.0f, 1e-4f) << view.name;
        // The middle of the diagonal is the middle of the quad, which has to stay on the owner.
        ExpectNear((quad[0].position + quad[2].position) * 0.5f, {10, 0, 0}, view.name);
    }
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6),
              (std::vector<uint16_t>{100, 102, 101, 100, 103, 102}));
    EXPECT_EQ(quad[1].uv0.x, 1.0f);
    EXPECT_EQ(quad[1].uv0.y, 0.0f);
    EXPECT_EQ(quad[3].uv0.y, 1.0f);

    // A quarter turn in the camera plane: corner 0 takes corner 1's place.
    LookFrom({10, -20, 0});
    Fill();
    const plat::Vector3 before = quad[1].position;
    sprite->angle = 3.14159265f / 2;
    Fill();
    ExpectNear(quad[0].position, before, "turned");
    EXPECT_EQ(quad[0].uv0.x, 0.0f) << "texture stays with its corner";
}

TEST_F(SpriteTest, TheViewConeChoosesVisibilityAndBrightness)
{
    // This colour shows only without a cone; with one, the brightness fills all four bytes
    // instead.
    sprite->SetColour(0xFF336699);
    struct Case
    {
        const char* name;
        float cone;
        plat::Vector3 eye;
        bool visible;
        uint32_t colour;
    };
    // Sine and cosine of 45 degrees. It places the eye beyond the cone, and serves further down as
    // the half angle of a quarter turn in a quaternion.
    const float h = std::sqrt(0.5f);
    // A fixed grey is the cone times -255 cut to an integer: 25.5 gives 25, or 0x19. A positive
    // cone is an angle in radians to either side of the direction, with the brightness falling to
    // 0.3 at its edge: 76.5 gives 76, or 0x4C. Height does not count: with its z of 5 that eye is
    // about 0.55 off the axis in space, yet 0.4995 on the level, and it is still inside.
    const Case cases[] = {
        {"no cone", 0.0f, {10, -20, 0}, true, 0xFF336699},
        {"just under zero", -0.05f, {10, -20, 0}, false, 0},
        {"fixed grey", -0.1f, {10, -20, 0}, true, 0x19191919},
        {"fixed white", -1.0f, {10, -20, 0}, true, 0xFFFFFFFF},
        {"on the axis", 0.5f, {10, -20, 0}, true, 0xFFFFFFFF},
        {"at the edge", 0.5f, {10 + 20 * std::sin(0.4995f), -20 * std::cos(0.4995f), 5}, true,
         0x4C4C4C4C},
        {"beyond", 0.5f, {10 + 20 * h, -20 * h, 0}, false, 0},
        {"from straight above, narrow", 1.0f, {10, 0, 20}, false, 0},
        {"from straight above, wide", 1.6f, {10, 0, 20}, true, 0},
    };
    for (const Case& c : cases)
    {
        sprite->SetDirection({0, -1, 0}, c.cone);
        LookFrom(c.eye, c.eye.z > 10 ? plat::Vector3{0, 1, 0} : plat::Vector3{0, 0, 1});
        EXPECT_EQ(sprite->IsVisible(), c.visible) << c.name;
        // A colour of 0 in the table means that the brightness is not checked.
        if (c.visible && c.colour)
        {
            ASSERT_TRUE(Fill()) << c.name;
            EXPECT_EQ(quad[2].diffuse, c.colour) << c.name;
        }
    }

    // The direction turns with the root of the owner's tree.
    CPGameObject* root = new CPGameObject("car");
    root->AddChild(owner);
    // The destructor deletes the tree from owner down, so owner has to become the new root.
    owner = root;
    root->SetRotation({0, 0, h, h}); // a quarter turn about z: -y becomes +x
    root->UpdateTransforms();
    sprite->SetDirection({0, -1, 0}, 0.5f);
    // The root's turn also moves the lamp, from (10, 0, 0) to (0, 10, 0), so its place is read
    // from the world matrix.
    const plat::Matrix& world = root->GetChildren()[0].As<CPGameObject>()->GetWorldMatrix();
    LookFrom({world.m[3][0] + 20, world.m[3][1], 0});
    // LookFrom aims at (10, 0, 0), where the lamp no longer is. The target is replaced and the
    // view worked out once more.
    camera.target = {world.m[3][0], world.m[3][1], 0};
    camera.viewDirty = true;
    camera.Update();
    EXPECT_TRUE(sprite->IsVisible());
}

// Cones at or below -0.1 of any size, down to those whose grey cannot be converted to an
// integer directly, give a defined grey (checked under the undefined-behaviour sanitizer);
// a cone that is not a number shows nothing.
TEST_F(SpriteTest, AFixedGreyIsTheIntegerPartModulo256ForEveryCone)
{
    LookFrom({10, -20, 0});
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float cone;
        uint32_t grey;
    };
    // From 2^31 upwards neighbouring floats are at least 256 apart, so the remainder is 0 for
    // every larger finite grey.
    const Case cases[] = {
        {-2.0f, 254},     // 510 wraps round
        {-65793.0f, 255}, // 2^24 - 1
        {-8.0e6f, 0},     // 2.04e9: a multiple of 256
        {-1.0e7f, 0},     // past the int range
        {-3.0e38f, 0},    // past the float range once multiplied
        {-inf, 0},
    };
    for (const Case& c : cases)
    {
        sprite->SetDirection({0, -1, 0}, c.cone);
        ASSERT_TRUE(Fill()) << c.cone;
        // The multiplication copies the grey into all four bytes: 254 gives 0xFEFEFEFE.
        EXPECT_EQ(quad[2].diffuse, c.grey * 0x01010101u) << c.cone;
    }

    // Comparisons with such a value are false, so it fits no range of cones. Both signs are tried,
    // as the sign bit must make no difference.
    for (const float notANumber : {std::nanf(""), -std::nanf("")})
    {
        sprite->SetDirection({0, -1, 0}, notANumber);
        EXPECT_FALSE(sprite->IsVisible());
        EXPECT_FALSE(Fill());
    }
}
