#pragma once

#include "game/PBezierSegment.h"

#include <string>
#include <vector>

class CPFileWriter;

// Writes one track-path stream of a level file: name, closed flag, then per segment the two
// end points and the two control points. Segment lengths are not stored.
struct CPPathRecord
{
    std::string name;
    bool closed = false;
    std::vector<CPBezierSegment> segments;
};

namespace splinewriter
{
void Write(CPFileWriter& file, const CPPathRecord& path);
// A straight segment from a to b with its control points at the thirds, so that distance
// along it maps evenly onto the line.
CPBezierSegment Straight(const plat::Vector3& a, const plat::Vector3& b);
} // namespace splinewriter
