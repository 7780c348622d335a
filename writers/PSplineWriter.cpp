/*
 * Flattens a path into a counted run of segments, twelve floats apiece, and makes straight
 * segments from two end points.
 */
#include "writers/PSplineWriter.h"

#include "core/PFileWriter.h"

namespace splinewriter
{
namespace
{
void WritePoint(CPFileWriter& file, const plat::Vector3& p)
{
    file.WriteFloat(p.x);
    file.WriteFloat(p.y);
    file.WriteFloat(p.z);
}
} // namespace

void Write(CPFileWriter& file, const CPPathRecord& path)
{
    file.WriteString(path.name);
    file.WriteInt(path.closed ? 1 : 0);
    file.WriteInt(static_cast<int32_t>(path.segments.size()));
    for (const CPBezierSegment& segment : path.segments)
    {
        // The end points go ahead of the control points, so p3 comes second in the file.
        WritePoint(file, segment.p0);
        WritePoint(file, segment.p3);
        WritePoint(file, segment.p1);
        WritePoint(file, segment.p2);
    }
}

CPBezierSegment Straight(const plat::Vector3& a, const plat::Vector3& b)
{
    CPBezierSegment segment;
    segment.p0 = a;
    // From 0 to 9 the control points fall at 3 and 6.
    segment.p1 = a + (b - a) * (1.0f / 3.0f);
    segment.p2 = a + (b - a) * (2.0f / 3.0f);
    segment.p3 = b;
    return segment;
}
} // namespace splinewriter
