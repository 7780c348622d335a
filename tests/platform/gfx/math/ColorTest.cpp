/*
 * Tests colour packing to and from 32-bit ARGB, blending and channel-wise multiplication.
 */
#include "platform/gfx/math/Color.h"

#include <gtest/gtest.h>

#include <limits>

using namespace plat;

TEST(MathColor, PackedRoundTripAndChannelOrder)
{
    const Color c = ColorFromARGB(0x80FF4000u);
    EXPECT_FLOAT_EQ(c.a, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
    for (const uint32_t packed : {0x00000000u, 0xFFFFFFFFu, 0x80FF4000u, 0x01020304u})
        EXPECT_EQ(ColorToARGB(ColorFromARGB(packed)), packed);
}

TEST(MathColor, PackingClampsOutOfRangeChannels)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Channels are listed red, green, blue, alpha. Red and alpha clamp to FF, green to 00, and 0.5
    // * 255 = 127.5 rounds up to 80 hex.
    EXPECT_EQ(ColorToARGB({1.5f, -0.5f, 0.5f, 2.0f}), 0xFFFF0080u);
    // A NaN channel must pack as 0.
    EXPECT_EQ(ColorToARGB({nan, 1.0f, nan, 1.0f}), 0xFF00FF00u);
}

TEST(MathColor, LerpAndModulate)
{
    // Green goes from 1 to 0, so a quarter of the way is 0.75.
    const Color l = ColorLerp({0, 1, 0.5f, 1}, {1, 0, 0.5f, 0}, 0.25f);
    EXPECT_FLOAT_EQ(l.r, 0.25f);
    EXPECT_FLOAT_EQ(l.g, 0.75f);
    EXPECT_FLOAT_EQ(l.b, 0.5f);
    EXPECT_FLOAT_EQ(l.a, 0.75f);
    EXPECT_EQ(ColorModulate({0.5f, 1, 0, 1}, {0.5f, 0.5f, 1, 0}), (Color{0.25f, 0.5f, 0, 0}));
}
