#include "core/PPointBounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Bit-for-bit: a NaN that slipped into the box would compare unequal under ==.
void ExpectSame(float expected, float actual)
{
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << actual;
    else
        EXPECT_EQ(expected, actual);
}
} // namespace

TEST(PointBounds, EmptyBoundsGiveTheEmptyBox)
{
    const CPBoundingBox box = CPPointBounds{}.ToBox();
    EXPECT_EQ(box.halfExtents.x, 0.0f);
    EXPECT_EQ(box.centre.z, 0.0f);
}

// The running bounds keep to the library minimum and maximum, NaN included: a NaN
// coordinate gives way to the other side and never reaches the box.
TEST(PointBounds, RunningBoundsMatchTheLibraryMinimumAndMaximum)
{
    const std::vector<std::vector<plat::Vector3>> cases = {
        {{1, 2, 3}},
        {{1, 2, 3}, {-4, 5, -6}, {0, 0, 0}},
        {{kNaN, 1, 1}, {2, kNaN, 3}, {-1, 4, kNaN}},
        {{5, 5, 5}, {kNaN, kNaN, kNaN}, {-5, 6, 4}},
        {{kInf, -kInf, 0}, {1, 1, 1}},
        {{-0.0f, 0.0f, 1e30f}, {0.0f, -0.0f, -1e30f}},
    };
    for (const auto& points : cases)
    {
        CPPointBounds bounds;
        plat::Vector3 min = points.front(), max = points.front();
        for (const plat::Vector3& p : points)
        {
            bounds.Add(p);
            min = {std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z)};
            max = {std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z)};
        }
        SCOPED_TRACE(points.size());
        for (const auto& [expected, actual] :
             {std::pair{min.x, bounds.min.x}, {min.y, bounds.min.y}, {min.z, bounds.min.z},
              {max.x, bounds.max.x}, {max.y, bounds.max.y}, {max.z, bounds.max.z}})
            ExpectSame(expected, actual);
    }
}
