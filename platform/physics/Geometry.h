#pragma once

#include "platform/physics/PhysicsTypes.h"

#include <cstdint>

namespace plat::physics
{

// One collision primitive of a body, placed in body space. A cylinder's axis runs along the
// geometry's own Y axis. Changes take effect at the body's next UpdateBoundingInfo (or, at
// the latest, at the next step).
class Geometry
{
  public:
    enum class Kind : int32_t
    {
        None,
        Box,
        Cylinder,
    };

    explicit Geometry(Body& owner) : body(owner) {}
    Geometry(const Geometry&) = delete;
    Geometry& operator=(const Geometry&) = delete;

    // Full edge lengths along the geometry's X, Y and Z axes.
    void SetBoxSize(float x, float y, float z);
    void SetCylinder(float diameter, float height);
    void SetTransform(const Transform& transform);
    // Indices outside 0..255 are ignored.
    void SetMaterialIndex(int32_t index);

    Kind GetKind() const { return kind; }
    Vector3 GetBoxSize() const { return boxSize; }
    float GetCylinderDiameter() const { return diameter; }
    float GetCylinderHeight() const { return height; }
    const Transform& GetTransform() const { return transform; }
    int32_t GetMaterialIndex() const { return material; }
    Body& GetBody() const { return body; }

  private:
    Body& body;
    Kind kind = Kind::None;
    Vector3 boxSize;
    float diameter = 0.0f;
    float height = 0.0f;
    Transform transform;
    int32_t material = 0;
};

} // namespace plat::physics
