/*
 * Checks the axis-aligned box: building it from other boxes, merging, point, sphere and segment
 * tests, and widening it by a projected shadow. Expected values are worked out by hand, except in
 * the last test, which compares with a plain corner-by-corner calculation. A box stores its centre
 * and half extents beside its extremes, and not every operation refreshes them, so several tests
 * pin which fields stay old.
 */
#include "core/PAxisBox.h"
#include "core/PBoundingBox.h"
#include "tests/platform/gfx/math/MathExpect.h"

#include <limits>
#include <vector>

using plat::Vector3;

namespace
{

// UpdateCentre derives the centre and half extents from the extremes, so it must follow both
// assignments.
CPAxisBox MakeBox(const Vector3& min, const Vector3& max)
{
    CPAxisBox box;
    box.min = min;
    box.max = max;
    box.UpdateCentre();
    return box;
}

const CPAxisBox kUnit = MakeBox({-1, -1, -1}, {1, 1, 1});

} // namespace

TEST(PAxisBox, FromOrientedBoxMergeAndUpdateCentre)
{
    CPBoundingBox oriented({0, 0, 0}, {1, 2, 3});
    oriented.worldMatrix = plat::MatrixTranslation(10, 0, 0);
    // Applies the world matrix; without it the extremes would still lie around the origin and not
    // around x = 10.
    oriented.BuildOriented();
    CPAxisBox box;
    box.FromOrientedBox(oriented);
    ExpectNear(box.min, {9, -2, -3});
    ExpectNear(box.max, {11, 2, 3});
    ExpectNear(box.halfExtents, {1, 2, 3});
    ExpectNear(box.centre, {10, 0, 0});

    // Takes the outer value on each axis and refreshes the derived fields: x runs from min(9, 0) =
    // 0 to max(11, 1) = 11, giving a half extent of 5.5 and a centre of 5.5.
    box.Merge(MakeBox({0, 5, 0}, {1, 6, 1}));
    ExpectNear(box.min, {0, -2, -3});
    ExpectNear(box.max, {11, 6, 3});
    ExpectNear(box.halfExtents, {5.5f, 4, 3});
    ExpectNear(box.centre, {5.5f, 2, 0});
}

TEST(PAxisBox, FromBoxesTakesTheExtremes)
{
    std::vector<CPBoundingBox> boxes;
    boxes.emplace_back(Vector3{0, 0, 0}, Vector3{1, 1, 1});
    boxes.emplace_back(Vector3{5, -3, 0}, Vector3{1, 1, 4});
    CPAxisBox box;
    box.FromBoxes(boxes);
    // The second box reaches y = -3 - 1 = -4 and z = -4 to 4, the first x = -1, so no single box
    // supplies all the extremes.
    ExpectNear(box.min, {-1, -4, -4});
    ExpectNear(box.max, {6, 1, 4});
    ExpectNear(box.centre, {2.5f, -1.5f, 0});

    // Null entries are skipped, so the result is the second box alone.
    const CPBoundingBox* pointers[] = {nullptr, &boxes[1]};
    box.FromBoxes(pointers);
    ExpectNear(box.min, {4, -4, -4});
    ExpectNear(box.max, {6, -2, 4});

    // Beyond the empty sentinel's range the extremes still come from the boxes.
    std::vector<CPBoundingBox> far;
    // This box's largest x, -2999999, lies below the -1e6 an empty box has as its maximum. Simply
    // starting from that value and taking the larger would leave -1e6.
    far.emplace_back(Vector3{-3e6f, 0, 0}, Vector3{1, 1, 1});
    box.FromBoxes(far);
    EXPECT_FLOAT_EQ(box.max.x, -3e6f + 1);
}

// With no boxes the minimum lies above the maximum, so the first merge replaces both: min(1e6, 3)
// = 3 and max(-1e6, 6) = 6. The centre and half extents keep their old values until that merge, so
// they say nothing about an empty box.
TEST(PAxisBox, FromNoBoxesIsInvertedAndMergesAway)
{
    CPAxisBox box = MakeBox({0, 0, 0}, {2, 2, 2});
    box.FromBoxes(std::vector<CPBoundingBox>{});
    ExpectNear(box.min, {1e6f, 1e6f, 1e6f});
    ExpectNear(box.max, {-1e6f, -1e6f, -1e6f});
    ExpectNear(box.centre, {1, 1, 1}); // unchanged
    ExpectNear(box.halfExtents, {1, 1, 1});

    box.Merge(MakeBox({3, 4, 5}, {6, 7, 8}));
    ExpectNear(box.min, {3, 4, 5});
    ExpectNear(box.max, {6, 7, 8});
    ExpectNear(box.centre, {4.5f, 5.5f, 6.5f});
}

// A point on a face counts as outside, and so does one with a NaN coordinate, since comparisons
// with NaN are false.
TEST(PAxisBox, ContainsPointIsStrict)
{
    const struct
    {
        Vector3 p;
        bool inside;
    } cases[] = {
        {{0, 0, 0}, true},  {{0.99f, -0.99f, 0.5f}, true},
        {{1, 0, 0}, false}, {{0, 0, -1}, false},
        {{0, 2, 0}, false}, {{std::numeric_limits<float>::quiet_NaN(), 0, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kUnit.ContainsPoint(c.p), c.inside) << c.p.x << ", " << c.p.y << ", " << c.p.z;
}

// Here touching does count, unlike for points: a centre at x = 3 is 2 from the face at x = 1, and
// a radius of 2 meets it.
TEST(PAxisBox, IntersectsSphereCountsTouching)
{
    const struct
    {
        Vector3 centre;
        float radius;
        bool meets;
    } cases[] = {
        {{0, 0, 0}, 0.1f, true},   // inside
        {{3, 0, 0}, 2.0f, true},   // touching a face
        {{3, 0, 0}, 1.99f, false}, // just short of it
        {{2, 2, 2}, 1.75f, true},  // corner gap is sqrt(3) = 1.732
        {{2, 2, 2}, 1.7f, false},  // within each axis's reach, not the corner's
        {{0, 0, -4}, 3.0f, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kUnit.IntersectsSphere(c.centre, c.radius), c.meets)
            << c.centre.x << ", " << c.centre.y << ", " << c.centre.z << " r " << c.radius;
}

TEST(PAxisBox, IntersectsSegment)
{
    // Unit length, so that the segment's length is a true distance, as in the other rows.
    const Vector3 diagonal = plat::Vec3Normalize({1, -1, 0});
    const struct
    {
        const char* name;
        Vector3 start;
        Vector3 direction;
        float length;
        // From x = -5 the near face is 4 away, which is why 3.99 misses and 4.01 meets. The NaN
        // row must miss although its start lies inside the box.
        bool meets;
    } cases[] = {
        {"through", {-5, 0, 0}, {1, 0, 0}, 10, true},
        {"ends just before", {-5, 0, 0}, {1, 0, 0}, 3.99f, false},
        {"ends just inside", {-5, 0, 0}, {1, 0, 0}, 4.01f, true},
        {"points away", {2, 0, 0}, {1, 0, 0}, 5, false},
        {"wholly inside", {0, 0, 0}, {0, 1, 0}, 0.5f, true},
        {"passes beside", {-5, 1.5f, 0}, {1, 0, 0}, 10, false},
        // x + y = 3 clears the corner at x + y = 2, though each axis projection overlaps.
        {"diagonal past a corner", {0, 3, 0}, diagonal, 10, false},
        {"diagonal across a corner", {0, 1.5f, 0}, diagonal, 10, true},
        {"NaN direction", {0, 0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0, 0}, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kUnit.IntersectsSegment(c.start, c.direction, c.length), c.meets) << c.name;
}

TEST(PAxisBox, ExtendByShadowWidensOnlyTheExtremes)
{
    // The level's ground for shadows is z = 0.5 (plane (0, 0, -1, 0.5)).
    const plat::Plane ground{0, 0, -1, 0.5f};

    // Light straight down puts every corner's shadow at z = 0.5 with x and y unchanged, so only
    // the lower z moves.
    CPAxisBox box = MakeBox({0, 0, 1}, {1, 1, 3});
    box.ExtendByShadow(plat::MatrixShadow({0, 0, -1, 0}, ground));
    ExpectNear(box.min, {0, 0, 0.5f});
    ExpectNear(box.max, {1, 1, 3});
    ExpectNear(box.centre, {0.5f, 0.5f, 2}); // left for the caller
    ExpectNear(box.halfExtents, {0.5f, 0.5f, 1});

    // A slanted light throws the top corners 2.5 further along x.
    box = MakeBox({0, 0, 1}, {1, 1, 3});
    box.ExtendByShadow(plat::MatrixShadow({1, 0, -1, 0}, ground));
    ExpectNear(box.min, {0, 0, 0.5f});
    // The top at z = 3 is 2.5 above the ground, so x = 1 moves to 3.5. The smallest x stays 0,
    // because the box itself remains included and its shadows begin at 0.5.
    ExpectNear(box.max, {3.5f, 1, 3});
}

TEST(PAxisBox, ExtendByShadowGivesTheBitsOfTransformingEachCorner)
{
    const plat::Plane ground{0.1f, -0.2f, -1, 0.37f};
    plat::Matrix zeroW = plat::Matrix::Identity();
    zeroW.m[0][3] = 1.0f; // w is 0 at the corners with x = -1
    const plat::Matrix matrices[] = {
        plat::MatrixShadow({0.3f, 0.7f, -1, 0}, ground),
        plat::MatrixShadow({3.1f, -2.3f, 9.7f, 1}, ground), // a point light: w varies
        plat::MatrixPerspectiveFovLH(0.9f, 1.3f, 0.1f, 700.0f) * plat::MatrixTranslation(1, 2, 3),
        zeroW,
    };
    for (const plat::Matrix& m : matrices)
    {
        CPAxisBox box = MakeBox({-1.0f, 0.31f, 1.7f}, {2.9f, 4.13f, 3.3f});
        // The box's own extremes are the starting point, since the shadow may only widen them.
        Vector3 low = box.min;
        Vector3 high = box.max;
        for (int i = 0; i < 8; ++i)
        {
            // The three bits of i choose the maximum or minimum on x, y and z: i = 5 takes the
            // largest x, the smallest y and the largest z.
            const Vector3 corner{(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                                 (i & 4) ? box.max.z : box.min.z};
            const Vector3 p = plat::Vec3TransformCoord(corner, m);
            low = plat::Vec3Minimize(low, p);
            high = plat::Vec3Maximize(high, p);
        }
        // Must come after the loop, which reads the extremes this call changes. The comparisons
        // below are exact, so a faster calculation that rounds differently fails.
        box.ExtendByShadow(m);
        EXPECT_EQ(box.min.x, low.x);
        EXPECT_EQ(box.min.y, low.y);
        EXPECT_EQ(box.min.z, low.z);
        EXPECT_EQ(box.max.x, high.x);
        EXPECT_EQ(box.max.y, high.y);
        EXPECT_EQ(box.max.z, high.z);
    }
}
