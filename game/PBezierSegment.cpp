/*
 * Evaluates a cubic Bezier from its Bernstein weights and estimates its length by chords.
 */
#include "game/PBezierSegment.h"

plat::Vector3 CPBezierSegment::GetPoint(float t) const
{
    const float u = 1.0f - t;
    return p0 * (u * u * u) + p1 * (3.0f * t * u * u) + p2 * (3.0f * t * t * u) + p3 * (t * t * t);
}

plat::Vector3 CPBezierSegment::GetPointAtDistance(float s) const
{
    // 0 / 0 would make every coordinate NaN.
    if (!(length > 0.0f))
        return p0;
    // With length 20, s = 5 gives t = 0.25; s is not clamped, so larger distances run on past p3.
    return GetPoint(s / length);
}

float CPBezierSegment::MeasureLength() const
{
    float sum = 0.0f;
    plat::Vector3 previous = GetPoint(0.0f);
    for (int i = 1; i <= 10; ++i)
    {
        const plat::Vector3 next = GetPoint(static_cast<float>(i) * 0.1f);
        sum += plat::Vec3Length(next - previous);
        previous = next;
    }
    return sum;
}
