/*
 * Turns a collision record into the shape, placement and material of a kit geometry.
 */
#include "game/PGeometryDesc.h"

plat::physics::Transform CPGeometryDesc::LocalTransform() const
{
    const plat::Quaternion unit = plat::physics::NormalizeRotation(rotation);
    // Negating x, y and z inverts only a unit quaternion, hence the normalizing first.
    const plat::Quaternion inverse{-unit.x, -unit.y, -unit.z, unit.w};
    return plat::physics::TransformFromRotation(inverse, position);
}

void CPGeometryDesc::ApplyTo(plat::physics::Geometry& target, int32_t material) const
{
    if (kind == 0)
        target.SetBoxSize(sizeA, sizeC, sizeB);
    else if (kind == 1)
        target.SetCylinder(diameter, sizeB);
    else
        return;
    target.SetTransform(LocalTransform());
    target.SetMaterialIndex(material);
}
