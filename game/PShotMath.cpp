/*
 * Computes shot directions: RandomInCone tilts the up vector at random, then uses TurnUpOnto to
 * carry it onto the aim.
 */
#include "game/PShotMath.h"

#include "core/PGeometryUtil.h"
#include "platform/gfx/math/Math.h"
#include "platform/random/Random.h"

float RandomUnit()
{
    return static_cast<float>(plat::Random()) / static_cast<float>(plat::randomMax);
}

plat::Quaternion TurnUpOnto(const plat::Vector3& d)
{
    const plat::Vector3 axis{d.z, 0.0f, -d.x};
    if (plat::Vec3LengthSq(axis) == 0.0f)
        return d.y < 0.0f ? plat::QuaternionRotationAxis({1.0f, 0.0f, 0.0f}, plat::kPi)
                          : plat::QuaternionIdentity();
    // For d = (1, 0, 0) the axis is (0, 0, -1) and the angle 90 degrees.
    return plat::QuaternionRotationAxis(axis, ClampedAcos(d.y));
}

plat::Vector3 RandomInCone(const plat::Vector3& d, float angle, float u1, float u2)
{
    const plat::Matrix spread =
        plat::MatrixRotationYawPitchRoll(2.0f * plat::kPi * u2, 0.0f, angle * u1);
    const plat::Matrix onto = plat::MatrixRotationQuaternion(TurnUpOnto(d));
    // The spread applies first, while the cone still stands about y; the tilt is linear in u1, so
    // directions crowd towards the centre.
    return plat::Vec3TransformNormal({0.0f, 1.0f, 0.0f}, spread * onto);
}
