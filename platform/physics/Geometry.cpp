#include "platform/physics/Geometry.h"

#include "platform/physics/Body.h"

#include <cmath>

namespace plat::physics
{

namespace
{

// Sizes come from description files: a negative edge is taken by its length, junk as 0.
float CleanSize(float size)
{
    return std::isfinite(size) ? std::fabs(size) : 0.0f;
}

} // namespace

void Geometry::SetBoxSize(float x, float y, float z)
{
    kind = Kind::Box;
    boxSize = {CleanSize(x), CleanSize(y), CleanSize(z)};
    body.MarkShapeDirty();
}

void Geometry::SetCylinder(float cylinderDiameter, float cylinderHeight)
{
    kind = Kind::Cylinder;
    diameter = CleanSize(cylinderDiameter);
    height = CleanSize(cylinderHeight);
    body.MarkShapeDirty();
}

void Geometry::SetTransform(const Transform& newTransform)
{
    transform = newTransform;
    body.MarkShapeDirty();
}

void Geometry::SetMaterialIndex(int32_t index)
{
    if (index >= 0 && index < kMaterialCount)
        material = index;
}

} // namespace plat::physics
