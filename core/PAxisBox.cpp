#include "core/PAxisBox.h"

#include "core/PBoundingBox.h"

#include <cmath>

namespace
{

void SetEmpty(CPAxisBox& box)
{
    const float e = CPAxisBox::kEmptyExtent;
    box.min = {e, e, e};
    box.max = {-e, -e, -e};
}

// Distance from c to the slab [lo, hi] along one axis, squared.
float AxisGapSquared(float c, float lo, float hi)
{
    if (c < lo)
        return (c - lo) * (c - lo);
    if (c > hi)
        return (c - hi) * (c - hi);
    return 0.0f;
}

} // namespace

// Starting from the first box rather than the empty sentinel keeps boxes that lie beyond the
// sentinel's range correct.
void CPAxisBox::FromBoxes(std::span<const CPBoundingBox> boxes)
{
    if (boxes.empty())
    {
        SetEmpty(*this);
        return;
    }
    min = boxes.front().min;
    max = boxes.front().max;
    for (const CPBoundingBox& box : boxes.subspan(1))
    {
        min = plat::Vec3Minimize(min, box.min);
        max = plat::Vec3Maximize(max, box.max);
    }
    UpdateCentre();
}

void CPAxisBox::FromBoxes(std::span<const CPBoundingBox* const> boxes)
{
    bool any = false;
    for (const CPBoundingBox* box : boxes)
    {
        if (!box)
            continue;
        min = any ? plat::Vec3Minimize(min, box->min) : box->min;
        max = any ? plat::Vec3Maximize(max, box->max) : box->max;
        any = true;
    }
    if (!any)
    {
        SetEmpty(*this);
        return;
    }
    UpdateCentre();
}

void CPAxisBox::FromOrientedBox(const CPBoundingBox& box)
{
    min = box.min;
    max = box.max;
    halfExtents = (max - min) * 0.5f;
    centre = min + halfExtents;
}

void CPAxisBox::Merge(const CPAxisBox& other)
{
    MergeExtremes(other);
    UpdateCentre();
}

void CPAxisBox::ExtendByShadow(const plat::Matrix& shadowMatrix)
{
    // Each corner is what Vec3TransformCoord gives, to the bit.
    plat::Vector4 corners[8];
    plat::Vec3TransformBoxCorners(min, max, shadowMatrix, corners);
    for (const plat::Vector4& r : corners)
    {
        plat::Vector3 p{r.x, r.y, r.z};
        if (r.w != 0.0f)
            p = {p.x / r.w, p.y / r.w, p.z / r.w};
        min = plat::Vec3Minimize(min, p);
        max = plat::Vec3Maximize(max, p);
    }
}

// Separating-axis test of the segment (as a box of half length h around its middle) against
// the box: the three box axes, then the three cross products of the segment with them.
bool CPAxisBox::IntersectsSegment(const plat::Vector3& start, const plat::Vector3& direction,
                                  float length) const
{
    const float h = length * 0.5f;
    const plat::Vector3 mid = start + direction * h;
    const plat::Vector3 d = centre - mid;
    const plat::Vector3& e = halfExtents;
    const plat::Vector3 a{std::fabs(direction.x), std::fabs(direction.y), std::fabs(direction.z)};
    const plat::Vector3& v = direction;

    if (!(std::fabs(d.x) <= e.x + h * a.x))
        return false;
    if (!(std::fabs(d.y) <= e.y + h * a.y))
        return false;
    if (!(std::fabs(d.z) <= e.z + h * a.z))
        return false;
    if (!(std::fabs(d.y * v.z - d.z * v.y) <= e.y * a.z + e.z * a.y))
        return false;
    if (!(std::fabs(d.z * v.x - d.x * v.z) <= e.x * a.z + e.z * a.x))
        return false;
    return std::fabs(d.x * v.y - d.y * v.x) <= e.x * a.y + e.y * a.x;
}

bool CPAxisBox::ContainsPoint(const plat::Vector3& p) const
{
    return std::fabs(centre.x - p.x) < halfExtents.x && std::fabs(centre.y - p.y) < halfExtents.y &&
           std::fabs(centre.z - p.z) < halfExtents.z;
}

bool CPAxisBox::IntersectsSphere(const plat::Vector3& c, float radius) const
{
    const float gap = AxisGapSquared(c.x, min.x, max.x) + AxisGapSquared(c.y, min.y, max.y) +
                      AxisGapSquared(c.z, min.z, max.z);
    return gap <= radius * radius;
}
