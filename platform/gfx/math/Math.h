/*
 * Gathers the math headers behind one include and adds pi with the two conversions between degrees
 * and radians built on it.
 */
#pragma once

// The whole math module in one include.
#include "platform/gfx/math/Color.h"
#include "platform/gfx/math/Matrix.h"
#include "platform/gfx/math/Plane.h"
#include "platform/gfx/math/Quaternion.h"
#include "platform/gfx/math/Vector.h"

namespace plat
{

inline constexpr float kPi = 3.14159265358979323846f;

inline constexpr float DegToRad(float degrees)
{
    return degrees * (kPi / 180.0f);
}
inline constexpr float RadToDeg(float radians)
{
    return radians * (180.0f / kPi);
}

} // namespace plat
