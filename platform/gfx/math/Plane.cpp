/*
 * Builds and normalises planes, measures points and lines against them and carries them through
 * matrices. The three dot products differ in the fourth component they assume: the given w, 1 for
 * a point or 0 for a direction, and the line test uses the last two.
 */
#include "platform/gfx/math/Plane.h"

#include "platform/gfx/math/Matrix.h"

#include <cmath>

namespace plat
{

Plane PlaneFromPoints(const Vector3& p1, const Vector3& p2, const Vector3& p3)
{
    const Vector3 n = Vec3Normalize(Vec3Cross(p2 - p1, p3 - p1));
    if (Vec3LengthSq(n) == 0.0f)
        return {};
    return PlaneFromPointNormal(p1, n);
}

Plane PlaneFromPointNormal(const Vector3& point, const Vector3& normal)
{
    return {normal.x, normal.y, normal.z, -Vec3Dot(point, normal)};
}

Plane PlaneNormalize(const Plane& p)
{
    const float len = Vec3Length(PlaneNormal(p));
    if (len == 0.0f)
        return {};
    // d is divided too, so the same points still satisfy the equation.
    return {p.a / len, p.b / len, p.c / len, p.d / len};
}

float PlaneDot(const Plane& p, const Vector4& v)
{
    return p.a * v.x + p.b * v.y + p.c * v.z + p.d * v.w;
}
float PlaneDotCoord(const Plane& p, const Vector3& v)
{
    return p.a * v.x + p.b * v.y + p.c * v.z + p.d;
}
float PlaneDotNormal(const Plane& p, const Vector3& v)
{
    return p.a * v.x + p.b * v.y + p.c * v.z;
}

bool PlaneIntersectLine(const Plane& p, const Vector3& p1, const Vector3& p2, Vector3& out)
{
    const Vector3 dir = p2 - p1;
    const float denom = PlaneDotNormal(p, dir);
    if (denom == 0.0f)
        return false;
    // Solves for the point p1 + t dir on the plane. For y = 0 with p1 = (0, 4, 0) and p2 = (0, 2,
    // 0), denom is -2 and t is 2, beyond p2.
    const float t = -PlaneDotCoord(p, p1) / denom;
    out = p1 + dir * t;
    return true;
}

Plane PlaneTransform(const Plane& p, const Matrix& inverseTranspose)
{
    const Vector4 r = Vec4Transform({p.a, p.b, p.c, p.d}, inverseTranspose);
    return {r.x, r.y, r.z, r.w};
}

bool PlaneTransformByWorld(const Plane& p, const Matrix& world, Plane& out)
{
    Matrix inverse;
    if (!MatrixInverse(world, inverse))
        return false;
    // The inverse-transpose keeps moved points on the moved plane even under uneven scaling.
    out = PlaneTransform(p, MatrixTranspose(inverse));
    return true;
}

} // namespace plat
