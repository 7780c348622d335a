#pragma once

#include "platform/gfx/math/Vector.h"

// Plane a x + b y + c z + d = 0; (a, b, c) is the normal.
namespace plat
{

struct Matrix;

struct Plane
{
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;
};

inline bool operator==(const Plane& p, const Plane& q)
{
    return p.a == q.a && p.b == q.b && p.c == q.c && p.d == q.d;
}

inline Vector3 PlaneNormal(const Plane& p)
{
    return {p.a, p.b, p.c};
}

// Normal is normalize((p2 - p1) x (p3 - p1)); collinear points give a zero plane.
Plane PlaneFromPoints(const Vector3& p1, const Vector3& p2, const Vector3& p3);
// Keeps the normal as given (no normalisation).
Plane PlaneFromPointNormal(const Vector3& point, const Vector3& normal);
// Scales so the normal has unit length; a zero normal gives a zero plane.
Plane PlaneNormalize(const Plane& p);
float PlaneDot(const Plane& p, const Vector4& v);
// Signed distance (for a normalised plane) of a point.
float PlaneDotCoord(const Plane& p, const Vector3& v);
float PlaneDotNormal(const Plane& p, const Vector3& v);
// Where the infinite line through p1 and p2 meets the plane; false (out untouched) when the
// line is parallel to it.
bool PlaneIntersectLine(const Plane& p, const Vector3& p1, const Vector3& p2, Vector3& out);
// Carries a plane by the inverse-transpose of a world matrix (compute it with
// MatrixInverse and MatrixTranspose).
Plane PlaneTransform(const Plane& p, const Matrix& inverseTranspose);
// Carries a plane into the space a point matrix maps to; false when it is singular.
bool PlaneTransformByWorld(const Plane& p, const Matrix& world, Plane& out);

} // namespace plat
