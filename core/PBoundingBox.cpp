#include "core/PBoundingBox.h"

#include "core/PGeometryUtil.h"

#include <array>
#include <cmath>

namespace
{

// Corner offset signs, in corner order.
constexpr float kCornerSigns[CPBoundingBox::kCornerCount][3] = {
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
    {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1},
};

// Where each corner, in corner order, stands among Vec3TransformBoxCorners' sums: bit 0 of a
// sum's index is set for +x, bit 1 for +y and bit 2 for +z.
constexpr std::array<int, CPBoundingBox::kCornerCount> kCornerSums = []
{
    std::array<int, CPBoundingBox::kCornerCount> sums{};
    for (int i = 0; i < CPBoundingBox::kCornerCount; ++i)
        sums[i] = (kCornerSigns[i][0] > 0) | (kCornerSigns[i][1] > 0) << 1 |
                  (kCornerSigns[i][2] > 0) << 2;
    return sums;
}();

// Corners A, B, C of each plane: normal (C - A) x (B - A), outward for a non-mirroring matrix.
constexpr int kPlaneCorners[CPBoundingBox::kPlaneCount][3] = {
    {0, 1, 2}, {1, 5, 6}, {2, 6, 7}, {3, 7, 4}, {0, 4, 5}, {5, 4, 7},
};

// The two triangles that make up each face.
constexpr int kFaceTriangles[CPBoundingBox::kPlaneCount][2][3] = {
    {{0, 1, 2}, {0, 2, 3}}, {{1, 5, 6}, {1, 2, 6}}, {{2, 6, 7}, {2, 7, 3}},
    {{3, 4, 7}, {3, 4, 0}}, {{0, 4, 5}, {0, 5, 1}}, {{4, 5, 6}, {4, 6, 7}},
};

float WidenedHalfExtent(float h)
{
    // Written so that NaN also takes the minimum.
    return h >= CPBoundingBox::kMinHalfExtent ? h : CPBoundingBox::kMinHalfExtent;
}

bool IsFinite(const plat::Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// With a fourth column of (0, 0, 0, 1) every finite point comes out with w exactly 1, so the
// division by w changes nothing and can be skipped. Points with an infinite or NaN coordinate
// would get a NaN w and must still go through the division.
bool IsAffineOver(const plat::Matrix& m, const plat::Vector3& lo, const plat::Vector3& hi)
{
    return m.m[0][3] == 0.0f && m.m[1][3] == 0.0f && m.m[2][3] == 0.0f && m.m[3][3] == 1.0f &&
           IsFinite(lo) && IsFinite(hi);
}

// The corners through an affine matrix, without the division: the same bits as Vec3Transform.
void AffineCorners(const plat::Vector3& lo, const plat::Vector3& hi, const plat::Matrix& m,
                   plat::Vector3 corners[])
{
    plat::Vector4 sums[8];
    plat::Vec3TransformBoxCorners(lo, hi, m, sums);
    for (int i = 0; i < CPBoundingBox::kCornerCount; ++i)
    {
        const plat::Vector4& sum = sums[kCornerSums[i]];
        corners[i] = {sum.x, sum.y, sum.z};
    }
}

plat::Plane PlaneFromCorners(const plat::Vector3& a, const plat::Vector3& b, const plat::Vector3& c)
{
    const plat::Vector3 n = plat::Vec3Cross(c - a, b - a);
    return {n.x, n.y, n.z, -plat::Vec3Dot(n, a)};
}

bool PointInFace(const plat::Vector3 corners[], int face, const plat::Vector3& p)
{
    const float point[3] = {p.x, p.y, p.z};
    for (const auto& tri : kFaceTriangles[face])
    {
        const plat::Vector3& a = corners[tri[0]];
        const plat::Vector3& b = corners[tri[1]];
        const plat::Vector3& c = corners[tri[2]];
        const float v0[3] = {a.x, a.y, a.z};
        const float v1[3] = {b.x, b.y, b.z};
        const float v2[3] = {c.x, c.y, c.z};
        if (PointInTriangle(point, v0, v1, v2))
            return true;
    }
    return false;
}

} // namespace

CPBoundingBox::CPBoundingBox(const plat::Vector3& centre, const plat::Vector3& halfExtents)
    : centre(centre), halfExtents(halfExtents), min(centre - halfExtents), max(centre + halfExtents)
{
}

void CPBoundingBox::BuildOriented()
{
    halfExtents = {WidenedHalfExtent(halfExtents.x), WidenedHalfExtent(halfExtents.y),
                   WidenedHalfExtent(halfExtents.z)};

    const plat::Vector3 lo = centre - halfExtents;
    const plat::Vector3 hi = centre + halfExtents;
    if (IsAffineOver(worldMatrix, lo, hi))
        AffineCorners(lo, hi, worldMatrix, corners);
    else
        for (int i = 0; i < kCornerCount; ++i)
        {
            const plat::Vector3 local{kCornerSigns[i][0] > 0 ? hi.x : lo.x,
                                      kCornerSigns[i][1] > 0 ? hi.y : lo.y,
                                      kCornerSigns[i][2] > 0 ? hi.z : lo.z};
            corners[i] = plat::Vec3TransformCoord(local, worldMatrix);
        }

    min = corners[0];
    max = corners[0];
    for (int i = 1; i < kCornerCount; ++i)
    {
        min = plat::Vec3Minimize(min, corners[i]);
        max = plat::Vec3Maximize(max, corners[i]);
    }
}

plat::Plane CPBoundingBox::FacePlane(int k) const
{
    const int* abc = kPlaneCorners[k];
    return PlaneFromCorners(corners[abc[0]], corners[abc[1]], corners[abc[2]]);
}

bool CPBoundingBox::RayHitOriented(const plat::Vector3& start, const plat::Vector3& direction,
                                   float& distance, plat::Plane& hitPlane) const
{
    plat::Plane planes[kPlaneCount];
    for (int k = 0; k < kPlaneCount; ++k)
        planes[k] = FacePlane(k);
    bool inFrontOfAll = true;
    for (const plat::Plane& plane : planes)
        inFrontOfAll = inFrontOfAll && plat::PlaneDotCoord(plane, start) > 0.0f;
    if (inFrontOfAll)
    {
        distance = 0.0f;
        return true;
    }

    const float origin[3] = {start.x, start.y, start.z};
    const float dir[3] = {direction.x, direction.y, direction.z};
    bool hit = false;
    for (int k = 0; k < kPlaneCount; ++k)
    {
        const float plane[4] = {planes[k].a, planes[k].b, planes[k].c, planes[k].d};
        const float t = RayPlaneDistance(origin, dir, plane);
        if (!(t < distance && t >= 0.0f))
            continue;
        if (PointInFace(corners, k, start + direction * t))
        {
            hitPlane = planes[k];
            distance = t;
            hit = true;
        }
    }
    return hit;
}
