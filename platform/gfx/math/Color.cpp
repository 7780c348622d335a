/*
 * Converts colours between four floats and one packed 32-bit word, and blends or multiplies them
 * channel by channel. Packing clamps each channel but the arithmetic does not, so a result may lie
 * outside 0..1 until it is packed.
 */
#include "platform/gfx/math/Color.h"

#include <algorithm>
#include <cmath>

namespace plat
{

namespace
{

float ChannelFromByte(uint32_t packed, int shift)
{
    return static_cast<float>((packed >> shift) & 0xFFu) / 255.0f;
}

uint32_t ByteFromChannel(float value)
{
    // NaN goes to zero rather than to an undefined conversion.
    const float clamped = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    // Rounds to the nearest step: 0.5 scales to 127.5 and packs as 128, where a plain cast would
    // give 127.
    return static_cast<uint32_t>(std::lround(clamped * 255.0f));
}

} // namespace

Color ColorFromARGB(uint32_t argb)
{
    return {ChannelFromByte(argb, 16), ChannelFromByte(argb, 8), ChannelFromByte(argb, 0),
            ChannelFromByte(argb, 24)};
}

uint32_t ColorToARGB(const Color& c)
{
    return (ByteFromChannel(c.a) << 24) | (ByteFromChannel(c.r) << 16) |
           (ByteFromChannel(c.g) << 8) | ByteFromChannel(c.b);
}

Color ColorLerp(const Color& x, const Color& y, float t)
{
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}

Color ColorModulate(const Color& x, const Color& y)
{
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}

} // namespace plat
