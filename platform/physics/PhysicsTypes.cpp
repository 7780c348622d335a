/*
 * Applies and inverts column-based rigid transforms, builds them from quaternions, and computes
 * principal moments of inertia. TransformFromRotation normalises its quaternion first, so a scaled
 * one still gives a proper rotation.
 */
#include "platform/physics/PhysicsTypes.h"

#include <cmath>

namespace plat::physics
{

Vector3 RotateVector(const Transform& t, const Vector3& v)
{
    return t.rot[0] * v.x + t.rot[1] * v.y + t.rot[2] * v.z;
}

Vector3 TransformPoint(const Transform& t, const Vector3& p)
{
    return RotateVector(t, p) + t.pos;
}

Transform InverseTransform(const Transform& t)
{
    // A rotation's inverse is its transpose: the new columns are the old rows.
    Transform inv;
    inv.rot[0] = {t.rot[0].x, t.rot[1].x, t.rot[2].x};
    inv.rot[1] = {t.rot[0].y, t.rot[1].y, t.rot[2].y};
    inv.rot[2] = {t.rot[0].z, t.rot[1].z, t.rot[2].z};
    // Solving q = R p + t for p gives R^T q - R^T t, so the columns of inv must be filled before
    // this line.
    inv.pos = -RotateVector(inv, t.pos);
    return inv;
}

Quaternion NormalizeRotation(const Quaternion& q)
{
    const float lengthSq = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Lengths under about 1e-6 count as zero, which keeps the reciprocal below finite.
    if (!std::isfinite(lengthSq) || lengthSq < 1e-12f)
        return Quaternion{};
    const float inv = 1.0f / std::sqrt(lengthSq);
    return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

Transform TransformFromRotation(const Quaternion& rotation, const Vector3& pos)
{
    const Quaternion q = NormalizeRotation(rotation);
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Transform t;
    // A quarter turn about Z has z = w = 0.707, so this column becomes (0, 1, 0).
    t.rot[0] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)};
    t.rot[1] = {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)};
    t.rot[2] = {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)};
    t.pos = pos;
    return t;
}

Vector3 BoxInertiaTensor(float x, float y, float z, float mass)
{
    const float k = mass / 12.0f;
    return {k * (y * y + z * z), k * (x * x + z * z), k * (x * x + y * y)};
}

Vector3 CylinderInertiaTensor(float diameter, float height, float mass)
{
    // The squared radius: diameter 2, height 3 and mass 12 give r2 = 1, across = 12 and 6 about
    // the axis.
    const float r2 = 0.25f * diameter * diameter;
    const float across = mass * (3.0f * r2 + height * height) / 12.0f;
    return {across, 0.5f * mass * r2, across};
}

} // namespace plat::physics
