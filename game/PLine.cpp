/*
 * Derives a track line's equation, heading, box and centre from its end points in x and y. Finish
 * divides by the length, so HasDirection must hold first; the distance methods read what Finish
 * stored.
 */
#include "game/PLine.h"

#include "core/PGeometryUtil.h"

#include <algorithm>
#include <cmath>
#include <numbers>

bool CPLine::HasDirection() const
{
    const float dx = end.x - start.x;
    const float dy = end.y - start.y;
    // Points a hair apart square to 0, and the equation would divide by that.
    const float lengthSq = dx * dx + dy * dy;
    return lengthSq > 0.0f && std::isfinite(lengthSq);
}

void CPLine::Finish()
{
    const float dx = end.x - start.x;
    const float dy = end.y - start.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // From (0, 0) to (10, 0) b is -1, so (5, 2), left of travel, lies at -2.
    a = dy / length;
    b = -dx / length;
    c = (dx * start.y - dy * start.x) / length;

    const float ndy = dy / length;
    const float pi = std::numbers::pi_v<float>;
    // The arc cosine loses the sign of dy, so the branch restores it: travel along +y gives 3 pi /
    // 2.
    heading = ndy > 0.0f ? pi + ClampedAcos(dx / length) : pi - ClampedAcos(dx / length);

    boxMin = {std::min(start.x, end.x), std::min(start.y, end.y)};
    boxMax = {std::max(start.x, end.x), std::max(start.y, end.y)};
    centre.x = (boxMin.x + boxMax.x) * 0.5f;
    // centre.z keeps its earlier value.
    centre.y = (boxMin.y + boxMax.y) * 0.5f;
}

bool CPLine::InSquare(const plat::Vector3& point, const plat::Vector3& p, float halfSide)
{
    return std::fabs(point.x - p.x) <= halfSide && std::fabs(point.y - p.y) <= halfSide;
}

float CPLine::CentreDistanceSq(const plat::Vector3& p) const
{
    const float dx = centre.x - p.x;
    const float dy = centre.y - p.y;
    return dx * dx + dy * dy;
}

float CPLine::SignedDistance(const plat::Vector3& p) const
{
    return a * p.x + b * p.y + c;
}
