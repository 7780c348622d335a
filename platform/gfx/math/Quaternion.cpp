/*
 * Builds, combines and interpolates rotations held as quaternions and converts them to and from
 * matrices and axis-angle form. Signs and order agree with the row-vector matrices, so a product
 * of quaternions turns like the product of their matrices in the same order. Rotating a vector
 * goes through the matrix form, which expects unit length.
 */
#include "platform/gfx/math/Quaternion.h"

#include "platform/gfx/math/Matrix.h"

#include <cmath>

namespace plat
{

Quaternion QuaternionIdentity()
{
    return {0.0f, 0.0f, 0.0f, 1.0f};
}

float QuaternionDot(const Quaternion& a, const Quaternion& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float QuaternionLength(const Quaternion& q)
{
    return std::sqrt(QuaternionDot(q, q));
}

Quaternion QuaternionConjugate(const Quaternion& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}

Quaternion QuaternionNormalize(const Quaternion& q)
{
    const float len = QuaternionLength(q);
    if (len == 0.0f)
        return {0.0f, 0.0f, 0.0f, 0.0f};
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

Quaternion QuaternionInverse(const Quaternion& q)
{
    const float lenSq = QuaternionDot(q, q);
    if (lenSq == 0.0f)
        return {0.0f, 0.0f, 0.0f, 0.0f};
    // The conjugate over the squared length; for a unit quaternion this equals the conjugate. For
    // (0, 0, 0, 2), w becomes 2 / 4 = 0.5.
    return {-q.x / lenSq, -q.y / lenSq, -q.z / lenSq, q.w / lenSq};
}

Quaternion QuaternionMultiply(const Quaternion& a, const Quaternion& b)
{
    // Hamilton product b * a, so that a is applied first like the row-vector matrices.
    return {b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y,
            b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
            b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w,
            b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}

Quaternion QuaternionRotationAxis(const Vector3& axis, float angle)
{
    const Vector3 n = Vec3Normalize(axis);
    if (Vec3LengthSq(n) == 0.0f)
        return QuaternionIdentity();
    // A quaternion holds half the angle: 90 degrees about z gives (0, 0, 0.7071, 0.7071).
    const float s = std::sin(angle * 0.5f);
    return {n.x * s, n.y * s, n.z * s, std::cos(angle * 0.5f)};
}

Quaternion QuaternionRotationMatrix(const Matrix& mat)
{
    const auto& m = mat.m;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    Quaternion q;
    // For a rotation the trace is 4w² - 1, so a positive one means w exceeds 0.5 and is a sound
    // divisor. Otherwise the largest diagonal element picks the largest of x, y and z, which keeps
    // s well away from zero.
    if (trace > 0.0f)
    {
        const float s = std::sqrt(trace + 1.0f) * 2.0f; // 4w
        q.w = 0.25f * s;
        q.x = (m[1][2] - m[2][1]) / s;
        q.y = (m[2][0] - m[0][2]) / s;
        q.z = (m[0][1] - m[1][0]) / s;
    }
    else if (m[0][0] > m[1][1] && m[0][0] > m[2][2])
    {
        // A half turn about x has the diagonal 1, -1, -1: the root is 2, s is 4, x is 1 and w is
        // 0, a case the first branch could not divide by.
        const float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f; // 4x
        q.w = (m[1][2] - m[2][1]) / s;
        q.x = 0.25f * s;
        q.y = (m[0][1] + m[1][0]) / s;
        q.z = (m[2][0] + m[0][2]) / s;
    }
    else if (m[1][1] > m[2][2])
    {
        const float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f; // 4y
        q.w = (m[2][0] - m[0][2]) / s;
        q.x = (m[0][1] + m[1][0]) / s;
        q.y = 0.25f * s;
        q.z = (m[1][2] + m[2][1]) / s;
    }
    else
    {
        const float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f; // 4z
        q.w = (m[0][1] - m[1][0]) / s;
        q.x = (m[2][0] + m[0][2]) / s;
        q.y = (m[1][2] + m[2][1]) / s;
        q.z = 0.25f * s;
    }
    return q;
}

Quaternion QuaternionRotationYawPitchRoll(float yaw, float pitch, float roll)
{
    const Quaternion qRoll = QuaternionRotationAxis({0.0f, 0.0f, 1.0f}, roll);
    const Quaternion qPitch = QuaternionRotationAxis({1.0f, 0.0f, 0.0f}, pitch);
    const Quaternion qYaw = QuaternionRotationAxis({0.0f, 1.0f, 0.0f}, yaw);
    return QuaternionMultiply(QuaternionMultiply(qRoll, qPitch), qYaw);
}

Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& b, float t)
{
    float cosTheta = QuaternionDot(a, b);
    Quaternion end = b;
    // q and -q are the same rotation, so negating b when the dot product is negative takes the
    // shorter way round.
    if (cosTheta < 0.0f)
    {
        cosTheta = -cosTheta;
        end = {-b.x, -b.y, -b.z, -b.w};
    }

    float wa = 1.0f - t;
    float wb = t;
    // Nearly equal rotations: the sine below vanishes, so blend linearly.
    if (cosTheta < 0.9999f)
    {
        // acos reads the dot product as an angle, so a and b must have unit length. At 60 degrees
        // apart and t = 0.5 both weights are 0.5 / 0.866 = 0.577.
        const float theta = std::acos(cosTheta);
        const float sinTheta = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / sinTheta;
        wb = std::sin(t * theta) / sinTheta;
    }
    return {wa * a.x + wb * end.x, wa * a.y + wb * end.y, wa * a.z + wb * end.z,
            wa * a.w + wb * end.w};
}

void QuaternionToAxisAngle(const Quaternion& q, Vector3& axis, float& angle)
{
    const Quaternion n = QuaternionNormalize(q);
    // Rounding can leave w just beyond 1, where acos would return NaN.
    const float w = std::fmax(-1.0f, std::fmin(1.0f, n.w));
    angle = 2.0f * std::acos(w);
    const float s = std::sqrt(std::fmax(0.0f, 1.0f - w * w));
    // s is the sine of half the angle. Near zero the axis cannot be recovered by division, so a
    // fixed one is reported; w near -1, a full turn, ends here too.
    if (s < 1e-6f)
    {
        axis = {1.0f, 0.0f, 0.0f};
        angle = 0.0f;
        return;
    }
    axis = {n.x / s, n.y / s, n.z / s};
}

Vector3 QuaternionRotate(const Quaternion& q, const Vector3& v)
{
    return Vec3TransformNormal(v, MatrixRotationQuaternion(q));
}

} // namespace plat
