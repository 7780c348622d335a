#include "Sound/PVolumeLaw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(VolumeToAttenuation, FollowsTheLawWithoutClamping)
{
    const std::pair<float, int32_t> cases[] = {
        {1.0f, 0},
        {0.5f, -437},
        {0.0f, -7000},
        {0.9f, 0},
        {0.25f, -2214},
        {2.0f, -7000},
        {3.0f, -112000},
        {-1.0f, -112000},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::min()},
        {-1.0e12f, std::numeric_limits<int32_t>::min()},
        {std::numeric_limits<float>::quiet_NaN(), -7000},
    };
    for (const auto& [volume, expected] : cases)
        EXPECT_EQ(VolumeToAttenuation(volume), expected) << volume;
}
