#pragma once

#include "platform/gfx/math/Quaternion.h"
#include "platform/gfx/math/Vector.h"
#include "platform/physics/Geometry.h"

#include <cstdint>

// One collision primitive of a scene object's physics description, in the object's frame.
struct CPGeometryDesc
{
    int32_t kind = 0;                            // 0 box, 1 cylinder
    plat::physics::Geometry* geometry = nullptr; // made by the physics world
    plat::Vector3 position;
    plat::Quaternion rotation;
    float sizeA = 0.0f;    // box: first edge; cylinder: 5
    float sizeB = 0.0f;    // box: second edge; cylinder: height
    float sizeC = 0.0f;    // box: third edge; cylinder: 5
    float diameter = 0.0f; // cylinder only
    float mass = 0.0f;

    // The primitive's placement in its body: at its position, turned by the inverse of its
    // rotation (the mesh files store the rotation the other way round).
    plat::physics::Transform LocalTransform() const;
    // Shape, placement and material onto a kit geometry. A box's edges go over as
    // (a, c, b); a record of another kind gets nothing.
    void ApplyTo(plat::physics::Geometry& target, int32_t material) const;
};
