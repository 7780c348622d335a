#pragma once

#include "core/PBoundingBox.h"
#include "platform/gfx/math/Vector.h"

// The running minimum and maximum of a set of points, as the mesh and clip readers
// gather them. Without points the box is empty: centre 0, half extents 0.
struct CPPointBounds
{
    plat::Vector3 min;
    plat::Vector3 max;
    bool empty = true;

    void Add(const plat::Vector3& point)
    {
        min = empty ? point : plat::Vec3Minimize(min, point);
        max = empty ? point : plat::Vec3Maximize(max, point);
        empty = false;
    }

    CPBoundingBox ToBox() const
    {
        if (empty)
            return CPBoundingBox({}, {});
        return CPBoundingBox((min + max) * 0.5f, (max - min) * 0.5f);
    }
};
