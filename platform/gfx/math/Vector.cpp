/*
 * Supplies the vector functions that are not inline: lengths, dot products, normalising and
 * blending, mostly built on one another and on the header's operators.
 */
#include "platform/gfx/math/Vector.h"

#include <cmath>

namespace plat
{

float Vec2LengthSq(const Vector2& v)
{
    return v.x * v.x + v.y * v.y;
}
float Vec2Length(const Vector2& v)
{
    return std::sqrt(Vec2LengthSq(v));
}
float Vec2Dot(const Vector2& a, const Vector2& b)
{
    return a.x * b.x + a.y * b.y;
}
float Vec2CCW(const Vector2& a, const Vector2& b)
{
    // Swapping a and b flips the sign, and parallel vectors give 0: (1, 0) with (0, 1) gives 1.
    return a.x * b.y - a.y * b.x;
}

Vector2 Vec2Normalize(const Vector2& v)
{
    const float len = Vec2Length(v);
    // A NaN length fails this test as well and gives the zero vector.
    return len > 0.0f ? v / len : Vector2{};
}

Vector2 Vec2Lerp(const Vector2& a, const Vector2& b, float t)
{
    // t is not clamped, so values outside 0..1 extrapolate: from 2 to 6, t = 1.5 gives 8.
    return a + (b - a) * t;
}

Vector3 Vec3Lerp(const Vector3& a, const Vector3& b, float t)
{
    return a + (b - a) * t;
}

Vector3 Vec3Scale(const Vector3& v, float s)
{
    return v * s;
}
Vector3 Vec3Modulate(const Vector3& a, const Vector3& b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

float Vec4LengthSq(const Vector4& v)
{
    return Vec4Dot(v, v);
}
float Vec4Length(const Vector4& v)
{
    return std::sqrt(Vec4LengthSq(v));
}

float Vec4Dot(const Vector4& a, const Vector4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

Vector4 Vec4Normalize(const Vector4& v)
{
    const float len = Vec4Length(v);
    return len > 0.0f ? v / len : Vector4{};
}

Vector4 Vec4Lerp(const Vector4& a, const Vector4& b, float t)
{
    return a + (b - a) * t;
}

} // namespace plat
