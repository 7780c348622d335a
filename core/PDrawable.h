#pragma once

#include "core/PClipRequest.h"
#include "core/PObject.h"
#include "platform/gfx/math/Matrix.h"

class CPGameObject;

// What a game object needs of the content that draws it (render object, animated
// object, light, sprite, particle system). Drawables implement it beside IPObject.
class IPDrawable
{
  public:
    virtual ~IPDrawable() = default;

    // Mesh parts draw with their owner's world matrix.
    virtual void SetWorldMatrix(const plat::Matrix& world) {}
    // A copy of this content owned by `owner`, as a deep copy of the object needs it.
    virtual CPRef CloneFor(CPGameObject* owner) const = 0;
    // The object the content belongs to (a back link, not counted).
    virtual void SetOwner(CPGameObject* owner) {}
    // The burning look; kinds without a material ignore it.
    virtual void SetMaterial(const CPRef& material) {}
    // Animated meshes start the named clip when they have it and it is not already
    // current (or restart is set); other kinds ignore it.
    virtual void PlayClip(const CPClipRequest& request, bool restart) {}
    // Meshes move their vertices by the matrix (positions with its translation, normals
    // without); content without vertices of its own ignores it.
    virtual void TransformVertices(const plat::Matrix& matrix) {}
    // Mesh parts dent around an impact point along the direction by the amount; other
    // kinds ignore it.
    virtual void Deform(const plat::Vector3& point, const plat::Vector3& direction, float amount) {}
};
