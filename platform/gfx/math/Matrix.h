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

    static Matrix Identity();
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

// (x, y, z, 1) x M divided by the resulting w (a zero w leaves the undivided result).
Vector3 Vec3TransformCoord(const Vector3& v, const Matrix& m);
// (x, y, z, 0) x M: directions and normals, no translation.
Vector3 Vec3TransformNormal(const Vector3& v, const Matrix& m);
// (x, y, z, 1) x M without the division.
Vector4 Vec3Transform(const Vector3& v, const Matrix& m);
Vector4 Vec4Transform(const Vector4& v, const Matrix& m);
void Vec3TransformCoordArray(const Vector3* in, Vector3* out, size_t count, const Matrix& m);
Vector2 Vec2TransformCoord(const Vector2& v, const Matrix& m);

} // namespace plat
