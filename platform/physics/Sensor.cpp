/*
 * Stores a body's sensor line with its unit direction, and the result of the latest cast, which
 * SetDetection replaces as a whole.
 */
#include "platform/physics/Sensor.h"

namespace plat::physics
{

void Sensor::SetLineSensor(const Vector3& lineStart, const Vector3& lineVector)
{
    start = lineStart;
    line = lineVector;
    unitLine = Vec3Normalize(lineVector);
}

void Sensor::SetDetection(float detectDepth, const Vector3& point, const Vector3& hitNormal,
                          Body* hit)
{
    depth = detectDepth;
    contactPoint = point;
    normal = hitNormal;
    hitBody = hit;
}

} // namespace plat::physics
