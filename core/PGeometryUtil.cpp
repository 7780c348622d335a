#include "core/PGeometryUtil.h"

#include <cmath>

float RayPlaneDistance(const float origin[3], const float direction[3], const float plane[4])
{
    const float d = plane[0] * direction[0] + plane[1] * direction[1] + plane[2] * direction[2];
    if (!(d < 0.0f))
        return -1.0f;
    return -((plane[0] * origin[0] + plane[1] * origin[1] + plane[2] * origin[2] + plane[3]) / d);
}

namespace
{
struct Point2
{
    float u;
    float v;
};

// Whether the edge from s to e spans the point along u and passes at or above it along v.
// A vertical edge (s.u == e.u) gives a height that is not a number and never counts.
bool EdgeCounts(const Point2 s, const Point2 e, const Point2 p)
{
    const bool spans = (s.u <= p.u && p.u <= e.u) || (e.u <= p.u && p.u <= s.u);
    if (!spans)
        return false;
    const float height = s.v + (e.v - s.v) / (e.u - s.u) * (p.u - s.u);
    return p.v <= height;
}

// Which two axes to project on: 0 = (x, y), 1 = (x, z), 2 = (y, z), -1 = none.
int ProjectionPlane(const float v0[3], const float v1[3], const float v2[3])
{
    const float ax = v0[0] - v1[0], ay = v0[1] - v1[1], az = v0[2] - v1[2];
    const float bx = v2[0] - v1[0], by = v2[1] - v1[1], bz = v2[2] - v1[2];
    const float nx = std::fabs(ay * bz - by * az);
    const float ny = std::fabs(ax * bz - bx * az);
    const float nz = std::fabs(ax * by - bx * ay);
    if (nz >= nx && nz >= ny)
        return 0;
    if (ny >= nz && ny >= nx)
        return 1;
    if (nx >= nz && nx >= ny)
        return 2;
    return -1;
}
} // namespace

bool PointInTriangle(const float point[3], const float v0[3], const float v1[3], const float v2[3])
{
    static const int kAxes[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    const int plane = ProjectionPlane(v0, v1, v2);
    if (plane < 0)
        return false;
    const int u = kAxes[plane][0];
    const int v = kAxes[plane][1];
    const Point2 p{point[u], point[v]};
    const Point2 a{v0[u], v0[v]};
    const Point2 b{v1[u], v1[v]};
    const Point2 c{v2[u], v2[v]};
    const int count = EdgeCounts(a, b, p) + EdgeCounts(b, c, p) + EdgeCounts(c, a, p);
    return count == 1;
}

float ClampedAcos(float x)
{
    const double clamped = x > 1.0f ? 1.0 : (x < -1.0f ? -1.0 : static_cast<double>(x));
    return static_cast<float>(std::acos(clamped));
}

float ClampedAsin(float x)
{
    const double clamped = x > 1.0f ? 1.0 : (x < -1.0f ? -1.0 : static_cast<double>(x));
    return static_cast<float>(std::asin(clamped));
}
