#pragma once

#include "platform/gfx/math/Math.h"

// Oriented box: centre and half extents in its own space, carried into world space by
// worldMatrix. Corners and world extremes are valid after BuildOriented; the face planes follow
// from the corners when asked for, as only picking reads them.
//
// Corner order (offset signs on x, y, z): 0 (-,-,-), 1 (+,-,-), 2 (+,+,-), 3 (-,+,-),
// 4 (-,-,+), 5 (+,-,+), 6 (+,+,+), 7 (-,+,+). Planes: 0 bottom (-z), 1 +x, 2 +y, 3 -x, 4 -y,
// 5 top (+z); their normals point outward unless worldMatrix mirrors, and are not normalised.
class CPBoundingBox
{
  public:
    static constexpr int kCornerCount = 8;
    static constexpr int kPlaneCount = 6;
    // Thinner boxes are widened to this so their faces keep a usable normal.
    static constexpr float kMinHalfExtent = 0.001f;

    CPBoundingBox() : CPBoundingBox({}, {}) {}
    CPBoundingBox(const plat::Vector3& centre, const plat::Vector3& halfExtents);
    virtual ~CPBoundingBox() = default;

    CPBoundingBox(const CPBoundingBox&) = default;
    CPBoundingBox& operator=(const CPBoundingBox&) = default;

    void BuildOriented();
    // The plane of face k (see above) through the built corners.
    plat::Plane FacePlane(int k) const;

    // Ray against the faces. `distance` is the limit on entry; on a hit it becomes the distance
    // of the nearest face hit and `hitPlane` that face's plane. A start inside the box (outward
    // normals) hits nothing: the faces ahead look away from the ray.
    bool RayHitOriented(const plat::Vector3& start, const plat::Vector3& direction, float& distance,
                        plat::Plane& hitPlane) const;

    plat::Vector3 centre;
    plat::Vector3 halfExtents;
    plat::Matrix nodeMatrix = plat::Matrix::Identity(); // carried along for the owner only
    plat::Vector3 corners[kCornerCount];
    plat::Vector3 min;
    plat::Vector3 max;
    plat::Matrix worldMatrix = plat::Matrix::Identity();
    plat::Matrix localMatrix = plat::Matrix::Identity();
};
