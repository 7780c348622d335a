#pragma once

#include <cmath>

// Plain vectors with the usual arithmetic. Points transform as row vectors (v x M).
namespace plat
{

struct Vector2
{
    float x = 0.0f;
    float y = 0.0f;
};

struct Vector3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Vector4
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// Vector2 operators
inline Vector2 operator+(const Vector2& a, const Vector2& b)
{
    return {a.x + b.x, a.y + b.y};
}
inline Vector2 operator-(const Vector2& a, const Vector2& b)
{
    return {a.x - b.x, a.y - b.y};
}
inline Vector2 operator-(const Vector2& a)
{
    return {-a.x, -a.y};
}
inline Vector2 operator*(const Vector2& a, float s)
{
    return {a.x * s, a.y * s};
}
inline Vector2 operator*(float s, const Vector2& a)
{
    return a * s;
}
inline Vector2 operator/(const Vector2& a, float s)
{
    return {a.x / s, a.y / s};
}
inline Vector2& operator+=(Vector2& a, const Vector2& b)
{
    return a = a + b;
}
inline Vector2& operator-=(Vector2& a, const Vector2& b)
{
    return a = a - b;
}
inline Vector2& operator*=(Vector2& a, float s)
{
    return a = a * s;
}
inline Vector2& operator/=(Vector2& a, float s)
{
    return a = a / s;
}
inline bool operator==(const Vector2& a, const Vector2& b)
{
    return a.x == b.x && a.y == b.y;
}

// Vector3 operators
inline Vector3 operator+(const Vector3& a, const Vector3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector3 operator-(const Vector3& a, const Vector3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector3 operator-(const Vector3& a)
{
    return {-a.x, -a.y, -a.z};
}
inline Vector3 operator*(const Vector3& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline Vector3 operator*(float s, const Vector3& a)
{
    return a * s;
}
inline Vector3 operator/(const Vector3& a, float s)
{
    return {a.x / s, a.y / s, a.z / s};
}
inline Vector3& operator+=(Vector3& a, const Vector3& b)
{
    return a = a + b;
}
inline Vector3& operator-=(Vector3& a, const Vector3& b)
{
    return a = a - b;
}
inline Vector3& operator*=(Vector3& a, float s)
{
    return a = a * s;
}
inline Vector3& operator/=(Vector3& a, float s)
{
    return a = a / s;
}
inline bool operator==(const Vector3& a, const Vector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Vector4 operators
inline Vector4 operator+(const Vector4& a, const Vector4& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline Vector4 operator-(const Vector4& a, const Vector4& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline Vector4 operator-(const Vector4& a)
{
    return {-a.x, -a.y, -a.z, -a.w};
}
inline Vector4 operator*(const Vector4& a, float s)
{
    return {a.x * s, a.y * s, a.z * s, a.w * s};
}
inline Vector4 operator*(float s, const Vector4& a)
{
    return a * s;
}
inline Vector4 operator/(const Vector4& a, float s)
{
    return {a.x / s, a.y / s, a.z / s, a.w / s};
}
inline Vector4& operator+=(Vector4& a, const Vector4& b)
{
    return a = a + b;
}
inline Vector4& operator-=(Vector4& a, const Vector4& b)
{
    return a = a - b;
}
inline Vector4& operator*=(Vector4& a, float s)
{
    return a = a * s;
}
inline Vector4& operator/=(Vector4& a, float s)
{
    return a = a / s;
}
inline bool operator==(const Vector4& a, const Vector4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

float Vec2Length(const Vector2& v);
float Vec2LengthSq(const Vector2& v);
float Vec2Dot(const Vector2& a, const Vector2& b);
// z of the 3D cross product: positive when b lies counter-clockwise of a.
float Vec2CCW(const Vector2& a, const Vector2& b);
Vector2 Vec2Normalize(const Vector2& v); // zero stays zero
Vector2 Vec2Lerp(const Vector2& a, const Vector2& b, float t);

// The Vec3 basics are inline: cameras, paths and the car step call them many times a frame.
inline float Vec3LengthSq(const Vector3& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}
inline float Vec3Length(const Vector3& v)
{
    return std::sqrt(Vec3LengthSq(v));
}
inline float Vec3Dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector3 Vec3Cross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Zero stays zero.
inline Vector3 Vec3Normalize(const Vector3& v)
{
    const float len = Vec3Length(v);
    return len > 0.0f ? v / len : Vector3{};
}
Vector3 Vec3Lerp(const Vector3& a, const Vector3& b, float t);
// Component-wise minimum and maximum. As std::fmin and std::fmax, a NaN gives way to the other
// value; written out so that they compile to a minss or maxss behind a branch that is never
// taken for numbers, instead of a call into the maths library.
inline float Min(float a, float b)
{
    return b != b ? a : (a < b ? a : b);
}
inline float Max(float a, float b)
{
    return b != b ? a : (a > b ? a : b);
}
inline Vector3 Vec3Minimize(const Vector3& a, const Vector3& b)
{
    return {Min(a.x, b.x), Min(a.y, b.y), Min(a.z, b.z)};
}
inline Vector3 Vec3Maximize(const Vector3& a, const Vector3& b)
{
    return {Max(a.x, b.x), Max(a.y, b.y), Max(a.z, b.z)};
}
Vector3 Vec3Scale(const Vector3& v, float s);
Vector3 Vec3Modulate(const Vector3& a, const Vector3& b); // component-wise product

float Vec4Length(const Vector4& v);
float Vec4LengthSq(const Vector4& v);
float Vec4Dot(const Vector4& a, const Vector4& b);
Vector4 Vec4Normalize(const Vector4& v); // zero stays zero
Vector4 Vec4Lerp(const Vector4& a, const Vector4& b, float t);

} // namespace plat
