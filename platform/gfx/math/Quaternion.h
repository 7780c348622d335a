#pragma once

#include "platform/gfx/math/Vector.h"

// Rotation quaternions (x, y, z imaginary, w real). Composition follows the matrices:
// QuaternionMultiply(a, b) turns by a first, then by b.
namespace plat
{

struct Matrix;

struct Quaternion
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

inline bool operator==(const Quaternion& a, const Quaternion& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

Quaternion QuaternionIdentity();
float QuaternionLength(const Quaternion& q);
float QuaternionDot(const Quaternion& a, const Quaternion& b);
Quaternion QuaternionConjugate(const Quaternion& q);
Quaternion QuaternionNormalize(const Quaternion& q); // zero stays zero
// Zero quaternion stays zero rather than dividing by zero.
Quaternion QuaternionInverse(const Quaternion& q);
Quaternion QuaternionMultiply(const Quaternion& a, const Quaternion& b);
// A zero axis gives the identity.
Quaternion QuaternionRotationAxis(const Vector3& axis, float angle);
// Takes the rotation part of a matrix (assumed orthonormal).
Quaternion QuaternionRotationMatrix(const Matrix& m);
// Roll about z, then pitch about x, then yaw about y.
Quaternion QuaternionRotationYawPitchRoll(float yaw, float pitch, float roll);
// Spherical interpolation along the shorter arc; t = 0 gives a, t = 1 gives b (or -b).
Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& b, float t);
// Axis and angle of a rotation; the identity gives axis (1, 0, 0) and angle 0.
void QuaternionToAxisAngle(const Quaternion& q, Vector3& axis, float& angle);
// Turns a vector by the rotation.
Vector3 QuaternionRotate(const Quaternion& q, const Vector3& v);

} // namespace plat
