#pragma once

#include "platform/gfx/math/Vector.h"

#include <cstddef>

// 4 x 4 matrices in row-vector convention: a point is (x, y, z, 1) x M, the translation sits in
// the fourth row, and A x B applies A first. View and projection are left-handed with depth 0..1.
namespace plat
{

struct Quaternion;
struct Plane;

struct Matrix
{
    float m[4][4] = {};

    static Matrix Identity()
    {
        Matrix r;
        r.m[0][0] = r.m[1][1] = r.m[2][2] = r.m[3][3] = 1.0f;
        return r;
    }
    float& operator()(int row, int col) { return m[row][col]; }
    float operator()(int row, int col) const { return m[row][col]; }
};

bool operator==(const Matrix& a, const Matrix& b);
Matrix operator*(const Matrix& a, const Matrix& b); // same as MatrixMultiply
Matrix& operator*=(Matrix& a, const Matrix& b);

Matrix MatrixIdentity();
bool MatrixIsIdentity(const Matrix& m);
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
Matrix MatrixTranspose(const Matrix& m);
float MatrixDeterminant(const Matrix& m);
// Leaves `out` untouched and returns false when the matrix is singular.
bool MatrixInverse(const Matrix& m, Matrix& out, float* determinant = nullptr);

Matrix MatrixTranslation(float x, float y, float z);
Matrix MatrixTranslation(const Vector3& v);
Matrix MatrixScaling(float sx, float sy, float sz);
Matrix MatrixRotationX(float angle);
Matrix MatrixRotationY(float angle);
Matrix MatrixRotationZ(float angle);
// A zero axis gives the identity.
Matrix MatrixRotationAxis(const Vector3& axis, float angle);
Matrix MatrixRotationQuaternion(const Quaternion& q);
// Roll about z, then pitch about x, then yaw about y.
Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll);
// Scale, then rotate, then translate.
Matrix MatrixTransformation(const Vector3& scale, const Quaternion& rotation,
                            const Vector3& translation);

Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up);
Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
Matrix MatrixPerspectiveLH(float width, float height, float zNear, float zFar);
Matrix MatrixOrthoLH(float width, float height, float zNear, float zFar);
Matrix MatrixOrthoOffCenterLH(float left, float right, float bottom, float top, float zNear,
                              float zFar);

// Flattens geometry onto `plane` as seen from `light` (w = 0: directional, w = 1: point).
Matrix MatrixShadow(const Vector4& light, const Plane& plane);
// Mirrors about `plane`.
Matrix MatrixReflect(const Plane& plane);

// Transforms are inline: every camera, shot and car does several a frame.
inline Vector4 Vec4Transform(const Vector4& v, const Matrix& m)
{
    Vector4 r;
    r.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0];
    r.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1];
    r.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2];
    r.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3];
    return r;
}
// (x, y, z, 1) x M without the division.
inline Vector4 Vec3Transform(const Vector3& v, const Matrix& m)
{
    return Vec4Transform({v.x, v.y, v.z, 1.0f}, m);
}
// (x, y, z, 0) x M: directions and normals, no translation.
inline Vector3 Vec3TransformNormal(const Vector3& v, const Matrix& m)
{
    const Vector4 r = Vec4Transform({v.x, v.y, v.z, 0.0f}, m);
    return {r.x, r.y, r.z};
}
// (x, y, z, 1) x M divided by the resulting w (a zero w leaves the undivided result).
Vector3 Vec3TransformCoord(const Vector3& v, const Matrix& m);
void Vec3TransformCoordArray(const Vector3* in, Vector3* out, size_t count, const Matrix& m);
// The eight corners of the box from lo to hi as Vec3Transform gives each, to the bit: every
// coordinate is ((x m0 + y m1) + z m2) + m3, with the products and the first sums shared between
// the corners that share a coordinate. Corner i takes hi.x when bit 0 of i is set, hi.y for
// bit 1 and hi.z for bit 2.
void Vec3TransformBoxCorners(const Vector3& lo, const Vector3& hi, const Matrix& m,
                             Vector4 corners[8]);
Vector2 Vec2TransformCoord(const Vector2& v, const Matrix& m);

} // namespace plat
