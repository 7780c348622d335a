#pragma once

#include "platform/gfx/math/Matrix.h"
#include "platform/gfx/math/Vector.h"
#include "platform/physics/PhysicsTypes.h"

#include <array>
#include <cstdint>
#include <span>

class CPRenderObject;

// The level's ground as the physics world keeps it: vertex positions (x, y, z of each) and
// triangles that index them. Spans into the world's own tables.
struct CPGroundTriangles
{
    std::span<const plat::Vector4> vertices;
    std::span<const plat::physics::Triangle> triangles;
};

// A parallelogram seen from above: origin and two edges.
struct CPShadowFrame
{
    plat::Vector2 origin;
    plat::Vector2 edge1;
    plat::Vector2 edge2;
};

// The rectangle under an object of the given half extents, widened by 0.1 on every side, as
// the world matrix places it on the ground plane.
CPShadowFrame ShadowFrame(const plat::Vector3& halfExtents, const plat::Matrix& world);

// Widens the frame (o, e1, e2) so that it also takes in q.
CPShadowFrame AdjustShadowFrame(const CPShadowFrame& frame, const plat::Vector2& q);

// Rebuilds `mesh` as the touched ground triangles lifted 0.03, textured by where they lie in
// the frame. Each triangle is taken once whatever the order of its vertices; indices outside
// the tables are skipped, and no more triangles are taken than 16-bit indices can number.
// False, leaving the mesh as it was, when the frame has no inverse.
bool BuildShadowDecal(CPRenderObject& mesh, const CPShadowFrame& frame,
                      std::span<const int32_t> touched, const CPGroundTriangles& ground);
