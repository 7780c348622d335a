#pragma once

#include "platform/gfx/math/Vector.h"

// One cubic Bezier piece of a track path: end points P0 and P3 with their control points P1
// and P2. The length is measured once, when the path is loaded.
struct CPBezierSegment
{
    plat::Vector3 p0;
    plat::Vector3 p1;
    plat::Vector3 p2;
    plat::Vector3 p3;
    float length = 0.0f;

    plat::Vector3 GetPoint(float t) const;
    // Distance maps linearly onto the curve parameter. A segment of no length answers P0.
    plat::Vector3 GetPointAtDistance(float s) const;
    // The sum of the ten chords between the points at t = 0, 0.1, ..., 1.
    float MeasureLength() const;
};
