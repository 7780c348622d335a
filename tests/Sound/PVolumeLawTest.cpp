/*
 * Checks VolumeToAttenuation at chosen points: 0.9 already gives 0, the full volume, halving 0.5
 * to 0.25 drops from -437 to -2214, and NaN counts as silence.
 */
#include "Sound/PVolumeLaw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(VolumeToAttenuation, FollowsTheLawAndClampsOutsideZeroToOne)
{
    const std::pair<float, int32_t> cases[] = {
        {1.0f, 0},
        {0.5f, -437},
        {0.0f, -7000},
        {0.9f, 0},
        {0.25f, -2214},
        {2.0f, 0},
        {-1.0f, -7000},
        {std::numeric_limits<float>::infinity(), 0},
        {std::numeric_limits<float>::quiet_NaN(), -7000},
    };
    for (const auto& [volume, expected] : cases)
        EXPECT_EQ(VolumeToAttenuation(volume), expected) << volume;
}
