/*
 * Converts vectors between world and frame coordinates and rebuilds the axes when the direction
 * changes. Going to local takes dot products and going back sums scaled axes, so the two undo each
 * other only while the axes are perpendicular and of unit length.
 */
#include "core/PFrame.h"

using plat::Vector3;

void CPFrame::Reset()
{
    axisZ = {0.0f, 1.0f, 0.0f};
    // During construction this virtual call reaches CPFrame's own IsRightHanded; a derived answer
    // counts only from a later Reset.
    axisX = SwapAxes(axisZ);
    axisY = {0.0f, 0.0f, 1.0f};
    origin = {};
}

Vector3 CPFrame::DirectionToLocal(Vector3 v) const
{
    return {plat::Vec3Dot(v, axisX), plat::Vec3Dot(v, axisZ), plat::Vec3Dot(v, axisY)};
}

Vector3 CPFrame::PointToLocal(Vector3 p) const
{
    return DirectionToLocal(p - origin);
}

Vector3 CPFrame::PointToWorld(Vector3 p) const
{
    return DirectionToWorld(p) + origin;
}

Vector3 CPFrame::DirectionToWorld(Vector3 v) const
{
    return axisX * v.x + axisZ * v.y + axisY * v.z;
}

void CPFrame::RebuildAxisX()
{
    axisX = IsRightHanded() ? plat::Vec3Cross(axisZ, axisY) : plat::Vec3Cross(axisY, axisZ);
    // The cross product is shorter than a unit when the two axes are not perpendicular.
    axisX = plat::Vec3Normalize(axisX);
}

void CPFrame::SetDirectionOrthogonal(Vector3 v)
{
    axisZ = v;
    RebuildAxisX();
    // Computed last, from two axes already perpendicular, so the old up axis serves only as a
    // hint.
    axisY = IsRightHanded() ? plat::Vec3Cross(axisX, axisZ) : plat::Vec3Cross(axisZ, axisX);
}

void CPFrame::SetDirectionAndUp(Vector3 direction, Vector3 up)
{
    // Must be stored first, because SetDirection derives axisX from it.
    axisY = up;
    SetDirection(direction);
}

void CPFrame::SetDirection(Vector3 v)
{
    SetDirectionOrthogonal(plat::Vec3Normalize(v));
}

Vector3 CPFrame::SwapAxes(Vector3 v) const
{
    return {IsRightHanded() ? -v.y : v.y, v.x, v.z};
}

Vector3 CPFrame::TurnDirection(Vector3 v) const
{
    return DirectionToWorld(SwapAxes(DirectionToLocal(v)));
}
