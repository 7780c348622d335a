/*
 * Builds, combines and inverts 4 x 4 matrices and applies them to points. Builders start from the
 * identity or from zeros and fill in the elements that differ; compound ones multiply simpler
 * matrices from left to right in the order they act. Inverse and determinant share one cofactor
 * routine, and the shadow and reflection builders normalise their plane first.
 */
#include "platform/gfx/math/Matrix.h"

#include "platform/gfx/math/Plane.h"
#include "platform/gfx/math/Quaternion.h"

#include <cmath>

namespace plat
{

Matrix MatrixIdentity()
{
    return Matrix::Identity();
}

// Elements are compared exactly, with no tolerance, so a product that misses the identity by
// rounding alone does not count as the identity. A NaN element makes a matrix unequal even to
// itself.
bool operator==(const Matrix& a, const Matrix& b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (a.m[i][j] != b.m[i][j])
                return false;
    return true;
}

bool MatrixIsIdentity(const Matrix& m)
{
    return m == Matrix::Identity();
}

Matrix MatrixMultiply(const Matrix& a, const Matrix& b)
{
    // Each element is ((a0 b0 + a1 b1) + a2 b2) + a3 b3, summed a row at a time so that the
    // compiler works on whole rows.
    Matrix r;
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j];
        for (int k = 1; k < 4; ++k)
            for (int j = 0; j < 4; ++j)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    }
    return r;
}

Matrix operator*(const Matrix& a, const Matrix& b)
{
    return MatrixMultiply(a, b);
}
Matrix& operator*=(Matrix& a, const Matrix& b)
{
    // The product is built in a separate matrix and then assigned, so a *= a works.
    return a = MatrixMultiply(a, b);
}

Matrix MatrixTranspose(const Matrix& m)
{
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m.m[j][i];
    return r;
}

namespace
{

// Cofactor expansion on 2 x 2 sub-determinants of the lower and upper halves. Computed in
// double so nearly singular matrices keep their precision.
struct Cofactors
{
    double adj[4][4];
    double det;
};

Cofactors ComputeCofactors(const Matrix& mat)
{
    double a[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            a[i][j] = mat.m[i][j];

    // s0..s5 are the 2 x 2 determinants of rows 0 and 1, c0..c5 those of rows 2 and 3. The number
    // names the column pair: 0 is columns 0 and 1, 1 is 0 and 2, 2 is 0 and 3, 3 is 1 and 2, 4 is
    // 1 and 3, 5 is 2 and 3.
    const double s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    const double s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    const double s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    const double s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    const double s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    const double s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    const double c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    const double c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    const double c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    const double c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    const double c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    const double c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];

    Cofactors r;
    // Each upper pair multiplies the lower pair made of the other two columns, hence s0 with c5.
    // For the diagonal 2, 3, 4, 1 only s0 c5 = 6 x 4 = 24 remains.
    r.det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;

    // The cofactors are stored already transposed, so adj[i][j] / det is element (i, j) of the
    // inverse. For the diagonal 2, 3, 4, 1, adj[0][0] = 3 x 4 = 12, and 12 / 24 = 1 / 2.
    r.adj[0][0] = a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3;
    r.adj[0][1] = -a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3;
    r.adj[0][2] = a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3;
    r.adj[0][3] = -a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3;
    r.adj[1][0] = -a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1;
    r.adj[1][1] = a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1;
    r.adj[1][2] = -a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1;
    r.adj[1][3] = a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1;
    r.adj[2][0] = a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0;
    r.adj[2][1] = -a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0;
    r.adj[2][2] = a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0;
    r.adj[2][3] = -a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0;
    r.adj[3][0] = -a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0;
    r.adj[3][1] = a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0;
    r.adj[3][2] = -a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0;
    r.adj[3][3] = a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0;
    return r;
}

} // namespace

float MatrixDeterminant(const Matrix& m)
{
    return static_cast<float>(ComputeCofactors(m).det);
}

bool MatrixInverse(const Matrix& m, Matrix& out, float* determinant)
{
    const Cofactors c = ComputeCofactors(m);
    // Written before the singular test, so the caller gets the determinant even when the function
    // returns false.
    if (determinant)
        *determinant = static_cast<float>(c.det);
    // Only an exact zero, an infinity or a NaN is refused; a tiny determinant still gives an
    // inverse, with large elements.
    if (c.det == 0.0 || !std::isfinite(c.det))
        return false;

    const double inv = 1.0 / c.det;
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = static_cast<float>(c.adj[i][j] * inv);
    // m was fully read before this point, so out may be the same matrix as m.
    out = r;
    return true;
}

Matrix MatrixTranslation(float x, float y, float z)
{
    Matrix r = Matrix::Identity();
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Matrix MatrixTranslation(const Vector3& v)
{
    return MatrixTranslation(v.x, v.y, v.z);
}

Matrix MatrixScaling(float sx, float sy, float sz)
{
    Matrix r;
    r.m[0][0] = sx;
    r.m[1][1] = sy;
    r.m[2][2] = sz;
    // The matrix starts as all zeros, so the corner must be set for w to pass through unchanged.
    r.m[3][3] = 1.0f;
    return r;
}

Matrix MatrixRotationX(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix r = Matrix::Identity();
    // A positive angle turns +y towards +z: at 90 degrees row 1, the image of the y axis, is (0,
    // 0, 1).
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

Matrix MatrixRotationY(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix r = Matrix::Identity();
    r.m[0][0] = c;
    // The minus sign sits above the diagonal here, unlike for x and z, because a positive angle
    // turns +z towards +x: at 90 degrees row 2 is (1, 0, 0).
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

Matrix MatrixRotationZ(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix r = Matrix::Identity();
    r.m[0][0] = c;
    // A positive angle turns +x towards +y.
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

Matrix MatrixRotationAxis(const Vector3& axis, float angle)
{
    // The formula below needs a unit axis, so the caller may pass one of another length.
    const Vector3 n = Vec3Normalize(axis);
    if (Vec3LengthSq(n) == 0.0f)
        return Matrix::Identity();

    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    Matrix r = Matrix::Identity();
    // Rodrigues' formula laid out for row vectors. With n = (0, 0, 1) it reduces to
    // MatrixRotationZ, a handy check on the signs of the sine terms.
    r.m[0][0] = t * n.x * n.x + c;
    r.m[0][1] = t * n.x * n.y + s * n.z;
    r.m[0][2] = t * n.x * n.z - s * n.y;
    r.m[1][0] = t * n.x * n.y - s * n.z;
    r.m[1][1] = t * n.y * n.y + c;
    r.m[1][2] = t * n.y * n.z + s * n.x;
    r.m[2][0] = t * n.x * n.z + s * n.y;
    r.m[2][1] = t * n.y * n.z - s * n.x;
    r.m[2][2] = t * n.z * n.z + c;
    return r;
}

Matrix MatrixRotationQuaternion(const Quaternion& q)
{
    // The formula holds for a unit quaternion, and q is not normalised here. For q = (0, 0,
    // 0.7071, 0.7071), zz and wz are 0.5, so row 0 is (0, 1, 0): a quarter turn from x to y.
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix r = Matrix::Identity();
    r.m[0][0] = 1.0f - 2.0f * (yy + zz);
    r.m[0][1] = 2.0f * (xy + wz);
    r.m[0][2] = 2.0f * (xz - wy);
    r.m[1][0] = 2.0f * (xy - wz);
    r.m[1][1] = 1.0f - 2.0f * (xx + zz);
    r.m[1][2] = 2.0f * (yz + wx);
    r.m[2][0] = 2.0f * (xz + wy);
    r.m[2][1] = 2.0f * (yz - wx);
    r.m[2][2] = 1.0f - 2.0f * (xx + yy);
    return r;
}

Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll)
{
    // The leftmost factor acts first, so the product runs opposite to the parameter order.
    // QuaternionRotationYawPitchRoll composes in the same order, and the two must stay in step.
    return MatrixRotationZ(roll) * MatrixRotationX(pitch) * MatrixRotationY(yaw);
}

Matrix MatrixTransformation(const Vector3& scale, const Quaternion& rotation,
                            const Vector3& translation)
{
    return MatrixScaling(scale.x, scale.y, scale.z) * MatrixRotationQuaternion(rotation) *
           MatrixTranslation(translation);
}

Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up)
{
    // z points from the eye to the target, and x is perpendicular to it and to up. y needs no
    // normalising, being the cross product of two perpendicular unit vectors. up must not be
    // parallel to the view direction, or the first cross product vanishes and leaves no x axis.
    const Vector3 zAxis = Vec3Normalize(at - eye);
    const Vector3 xAxis = Vec3Normalize(Vec3Cross(up, zAxis));
    const Vector3 yAxis = Vec3Cross(zAxis, xAxis);
    Matrix r = Matrix::Identity();
    // The axes fill columns, not rows, because a view matrix undoes the camera's rotation, and the
    // inverse of a rotation is its transpose. The fourth row then brings the eye to the origin:
    // from (0, 0, -5) looking along +z, m[3][2] is 5, so the world origin lies at depth 5.
    r.m[0][0] = xAxis.x;
    r.m[1][0] = xAxis.y;
    r.m[2][0] = xAxis.z;
    r.m[0][1] = yAxis.x;
    r.m[1][1] = yAxis.y;
    r.m[2][1] = yAxis.z;
    r.m[0][2] = zAxis.x;
    r.m[1][2] = zAxis.y;
    r.m[2][2] = zAxis.z;
    r.m[3][0] = -Vec3Dot(xAxis, eye);
    r.m[3][1] = -Vec3Dot(yAxis, eye);
    r.m[3][2] = -Vec3Dot(zAxis, eye);
    return r;
}

namespace
{

Matrix PerspectiveFromScales(float xScale, float yScale, float zNear, float zFar)
{
    Matrix r;
    r.m[0][0] = xScale;
    r.m[1][1] = yScale;
    // After the division by w, zNear maps to 0 and zFar to 1, so the two must differ. With 1 and
    // 101 the terms are 1.01 and -1.01: z = 101 gives (102.01 - 1.01) / 101 = 1.
    r.m[2][2] = zFar / (zFar - zNear);
    // Copies view z into w, which makes the later division shrink distant points; m[3][3] stays
    // zero for the same reason.
    r.m[2][3] = 1.0f;
    r.m[3][2] = -zNear * zFar / (zFar - zNear);
    return r;
}

} // namespace

Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar)
{
    // The cotangent of half the vertical angle: 90 degrees gives 1. aspect is width over height,
    // so an aspect of 2 halves the x scale.
    const float yScale = 1.0f / std::tan(fovY * 0.5f);
    return PerspectiveFromScales(yScale / aspect, yScale, zNear, zFar);
}

Matrix MatrixPerspectiveLH(float width, float height, float zNear, float zFar)
{
    // width and height are measured on the near plane: x = width / 2 at z = zNear comes out as 1.
    return PerspectiveFromScales(2.0f * zNear / width, 2.0f * zNear / height, zNear, zFar);
}

Matrix MatrixOrthoLH(float width, float height, float zNear, float zFar)
{
    return MatrixOrthoOffCenterLH(-width * 0.5f, width * 0.5f, -height * 0.5f, height * 0.5f, zNear,
                                  zFar);
}

Matrix MatrixOrthoOffCenterLH(float left, float right, float bottom, float top, float zNear,
                              float zFar)
{
    Matrix r = Matrix::Identity();
    r.m[0][0] = 2.0f / (right - left);
    r.m[1][1] = 2.0f / (top - bottom);
    r.m[2][2] = 1.0f / (zFar - zNear);
    // Shifts the middle of the range to 0. With left = 0 and right = 800 the scale is 0.0025 and
    // the shift -1, so 0 maps to -1 and 800 to 1. Passing bottom greater than top flips y.
    r.m[3][0] = (left + right) / (left - right);
    r.m[3][1] = (top + bottom) / (bottom - top);
    r.m[3][2] = zNear / (zNear - zFar);
    return r;
}

Matrix MatrixShadow(const Vector4& light, const Plane& plane)
{
    const Plane p = PlaneNormalize(plane);
    const float pv[4] = {p.a, p.b, p.c, p.d};
    const float lv[4] = {light.x, light.y, light.z, light.w};
    const float dot = p.a * light.x + p.b * light.y + p.c * light.z + p.d * light.w;
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = (i == j ? dot : 0.0f) - pv[i] * lv[j];
    return r;
}

Matrix MatrixReflect(const Plane& plane)
{
    const Plane p = PlaneNormalize(plane);
    const float pv[4] = {p.a, p.b, p.c, p.d};
    Matrix r = Matrix::Identity();
    // Subtracts twice the signed distance along the normal, with row 3 bringing in the plane's d.
    // Column 3 is skipped so that w is kept. A zero normal normalises to a zero plane and so
    // leaves the identity.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] -= 2.0f * pv[i] * pv[j];
    return r;
}

Vector3 Vec3TransformCoord(const Vector3& v, const Matrix& m)
{
    const Vector4 r = Vec3Transform(v, m);
    if (r.w == 0.0f)
        return {r.x, r.y, r.z};
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}

void Vec3TransformCoordArray(const Vector3* in, Vector3* out, size_t count, const Matrix& m)
{
    // Each point is computed in full before it is stored, so in and out may be the same array.
    for (size_t i = 0; i < count; ++i)
        out[i] = Vec3TransformCoord(in[i], m);
}

void Vec3TransformBoxCorners(const Vector3& lo, const Vector3& hi, const Matrix& m,
                             Vector4 corners[8])
{
    const float xs[2] = {lo.x, hi.x};
    const float ys[2] = {lo.y, hi.y};
    const float zs[2] = {lo.z, hi.z};
    float xy[2][2][4];
    float z[2][4];
    for (int j = 0; j < 4; ++j)
    {
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b)
                xy[a][b][j] = xs[a] * m.m[0][j] + ys[b] * m.m[1][j];
        for (int c = 0; c < 2; ++c)
            z[c][j] = zs[c] * m.m[2][j];
    }
    for (int i = 0; i < 8; ++i)
    {
        const float* s = xy[i & 1][(i >> 1) & 1];
        const float* t = z[(i >> 2) & 1];
        // The order of these additions must match Vec4Transform, or the last bits differ. Row 3 is
        // added without a product because w is 1. For i = 5, s is the hi.x, lo.y sum and t the
        // hi.z products.
        corners[i] = {s[0] + t[0] + m.m[3][0], s[1] + t[1] + m.m[3][1], s[2] + t[2] + m.m[3][2],
                      s[3] + t[3] + m.m[3][3]};
    }
}

Vector2 Vec2TransformCoord(const Vector2& v, const Matrix& m)
{
    const Vector3 r = Vec3TransformCoord({v.x, v.y, 0.0f}, m);
    return {r.x, r.y};
}

} // namespace plat
