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
        if (empty)
        {
            min = max = point;
            empty = false;
            return;
        }
        // Meshes run this for every vertex: compared here rather than through the
        // library minimum, which is a call per component. Same answers, NaN included.
        min = {Lesser(min.x, point.x), Lesser(min.y, point.y), Lesser(min.z, point.z)};
        max = {Greater(max.x, point.x), Greater(max.y, point.y), Greater(max.z, point.z)};
    }

    CPBoundingBox ToBox() const
    {
        // Extremes that no point lowered or raised would give an inverted box millions of
        // units away, which would stretch every bound it is merged into: a node or clip
        // without vertices gets an empty box at the origin.
        if (empty)
            return CPBoundingBox({}, {});
        return CPBoundingBox((min + max) * 0.5f, (max - min) * 0.5f);
    }

  private:
    // As std::fmin and std::fmax: a NaN on either side gives way to the other value. The
    // NaN test comes first so that the comparison compiles to one min/max instruction: a
    // branch on the comparison itself mispredicts on every zig-zag of a mesh's vertices.
    static float Lesser(float a, float b)
    {
        a = a != a ? b : a;
        return b < a ? b : a;
    }
    static float Greater(float a, float b)
    {
        a = a != a ? b : a;
        return b > a ? b : a;
    }
};
