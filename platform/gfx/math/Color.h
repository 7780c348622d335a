#pragma once

#include <cstdint>

// Colour with float channels, nominally 0..1.
namespace plat
{

struct Color
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

inline bool operator==(const Color& x, const Color& y)
{
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
inline Color operator+(const Color& x, const Color& y)
{
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}
inline Color operator*(const Color& x, float s)
{
    return {x.r * s, x.g * s, x.b * s, x.a * s};
}

// Packed 0xAARRGGBB, the device's colour format.
Color ColorFromARGB(uint32_t argb);
// Channels are clamped to 0..1 and rounded to the nearest step.
uint32_t ColorToARGB(const Color& c);
Color ColorLerp(const Color& x, const Color& y, float t);
Color ColorModulate(const Color& x, const Color& y);

} // namespace plat
