#pragma once

#include "platform/gfx/math/Vector.h"

// One straight piece of a track path's closed ring of lines. Everything that follows the
// track at run time reads these, never the curves: the 2D box, centre, heading and the
// normalised line equation are worked out once, when the line is finished.
struct CPLine
{
    plat::Vector3 start;
    plat::Vector3 end;
    plat::Vector2 boxMin;
    plat::Vector2 boxMax;
    // z is the ground height under the centre once the path is snapped to the ground.
    plat::Vector3 centre;
    // Direction from the end point to the start point, from +x towards +y, 0 to 2 pi.
    float heading = 0.0f;
    // a x + b y + c is the signed distance of (x, y) from the line.
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    CPLine* previous = nullptr; // against the path's direction
    CPLine* next = nullptr;     // along the path's direction

    // Start and end lie apart in x and y far enough for the line to have a direction.
    bool HasDirection() const;
    // Computes the equation, heading, box and centre from the start and end points.
    void Finish();
    // Both coordinates within halfSide of p (inclusive).
    static bool InSquare(const plat::Vector3& point, const plat::Vector3& p, float halfSide);
    bool IsNear(const plat::Vector3& p, float halfSide) const
    {
        return InSquare(start, p, halfSide) || InSquare(end, p, halfSide);
    }
    float CentreDistanceSq(const plat::Vector3& p) const;
    float SignedDistance(const plat::Vector3& p) const;
};
