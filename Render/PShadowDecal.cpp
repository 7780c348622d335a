/*
 * Turns an object's box into a ground shadow: a parallelogram in the xy plane, then a mesh of
 * ground triangles textured through it. ShadowFrame projects the box's underside and relies on
 * AdjustShadowFrame to stretch the frame to full size. BuildShadowDecal then uses each ground
 * vertex's coordinates in that frame, 0 to 1 along each edge, as its texture coordinates.
 */
#include "Render/PShadowDecal.h"

#include "Render/PRenderObject.h"

#include <algorithm>
#include <set>
#include <vector>

namespace
{
constexpr float kMargin = 0.1f;
constexpr float kLift = 0.03f;
constexpr float kTiny = 1e-30f;

float Cross(const plat::Vector2& a, const plat::Vector2& b)
{
    return a.x * b.y - a.y * b.x;
}

float Dot(const plat::Vector2& a, const plat::Vector2& b)
{
    return a.x * b.x + a.y * b.y;
}

// (u, v) with p = o + u e1 + v e2; the caller checked that the edges are not parallel.
plat::Vector2 FrameCoordinates(const CPShadowFrame& frame, const plat::Vector2& p)
{
    // Cramer's rule. With origin (0, 0), edges (2, 0) and (0, 4) and p = (1, 1), det is 8, u is 4
    // / 8 = 0.5 and v is 2 / 8 = 0.25.
    const float det = Cross(frame.edge1, frame.edge2);
    const plat::Vector2 d = p - frame.origin;
    return {Cross(d, frame.edge2) / det, Cross(frame.edge1, d) / det};
}

plat::Vector2 FramePoint(const CPShadowFrame& frame, float u, float v)
{
    return frame.origin + frame.edge1 * u + frame.edge2 * v;
}

plat::Vector2 Flat(const plat::Vector3& p)
{
    return {p.x, p.y};
}
} // namespace

CPShadowFrame ShadowFrame(const plat::Vector3& h, const plat::Matrix& world)
{
    const float x = h.x + kMargin;
    const float y = h.y + kMargin;
    const float z = -h.z;
    auto place = [&](float px, float py) {
        return Flat(plat::Vec3TransformCoord({px, py, z}, world));
    };
    const plat::Vector2 c0 = place(-x, -y);
    const plat::Vector2 c1 = place(x, -y);
    // Edge 2 starts as a strip only 0.2 wide, and c3 is where the same strip begins at the far
    // side. For half extents of 1 and an identity matrix, c3 lies at v = 10 and the adjustment
    // stretches v to 11, giving the full 2.2.
    const plat::Vector2 c2 = place(-x, kMargin - h.y);
    const plat::Vector2 c3 = place(-x, h.y - kMargin);
    return AdjustShadowFrame({c0, c1 - c0, c2 - c0}, c3);
}

CPShadowFrame AdjustShadowFrame(const CPShadowFrame& frame, const plat::Vector2& q)
{
    if (Cross(frame.edge1, frame.edge2) != 0.0f)
    {
        float uMin = 0.0f, uMax = 1.0f, vMin = 0.0f, vMax = 1.0f;
        // Takes in the whole frame moved to q, not just the point. Its fourth corner needs no
        // test, since its u and v already occur in these.
        for (const plat::Vector2& p : {q, q + frame.edge1, q + frame.edge2})
        {
            const plat::Vector2 uv = FrameCoordinates(frame, p);
            uMin = std::min(uMin, uv.x);
            uMax = std::max(uMax, uv.x);
            vMin = std::min(vMin, uv.y);
            vMax = std::max(vMax, uv.y);
        }
        const plat::Vector2 origin = FramePoint(frame, uMin, vMin);
        return {origin, FramePoint(frame, uMax, vMin) - origin,
                FramePoint(frame, uMin, vMax) - origin};
    }

    CPShadowFrame out = frame;
    if (Dot(out.edge1, out.edge1) <= kTiny)
        out.edge1 = q - out.origin;
    else if (Dot(out.edge2, out.edge2) <= kTiny)
        out.edge2 = q - out.origin;
    else
    {
        // Parallel edges.
        plat::Vector2 shiftedQ = q;
        // Where edge 2 ends, measured along edge 1, which is made to span both: (2, 0) and (-1, 0)
        // give t = -0.5, so the origin moves back by 1 and edge 1 becomes (3, 0).
        const float t = Dot(out.edge1, out.edge2) / Dot(out.edge1, out.edge1);
        if (t < 0.0f)
        {
            out.origin += out.edge1 * t;
            shiftedQ += out.edge1 * t;
            out.edge1 = out.edge1 * (1.0f - t);
        }
        else if (t > 1.0f)
            out.edge1 = out.edge2;
        out.edge2 = shiftedQ - out.origin;
    }
    return out;
}

bool BuildShadowDecal(CPRenderObject& mesh, const CPShadowFrame& frame,
                      std::span<const int32_t> touched, const CPGroundTriangles& ground)
{
    // FrameCoordinates divides by this, and AdjustShadowFrame can still answer a flat frame when q
    // is in line with parallel edges.
    if (Cross(frame.edge1, frame.edge2) == 0.0f)
        return false;

    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;
    std::set<std::array<int32_t, 3>> met;
    const auto vertexCount = int64_t(ground.vertices.size());
    for (const int32_t triangle : touched)
    {
        if (triangle < 0 || size_t(triangle) >= ground.triangles.size())
            continue;
        const int32_t* named = ground.triangles[size_t(triangle)].indices;
        const std::array<int32_t, 3> corners = {named[0], named[1], named[2]};
        if (std::any_of(corners.begin(), corners.end(),
                        [&](int32_t i) { return i < 0 || i >= vertexCount; }))
            continue;
        // Only this key is sorted; the corners keep their order, and so the triangle its winding.
        std::array<int32_t, 3> identity = corners;
        std::sort(identity.begin(), identity.end());
        if (!met.insert(identity).second)
            continue;
        // The running index is 16-bit: no triangle past it.
        if (vertices.size() + 3 > size_t(kMaxIndexedVertices))
            break;
        for (const int32_t corner : corners)
        {
            const plat::Vector4& q = ground.vertices[size_t(corner)];
            const plat::Vector3 p = {q.x, q.y, q.z};
            CPVertex vertex;
            vertex.position = {p.x, p.y, p.z + kLift};
            vertex.normal = {0.0f, 0.0f, 1.0f};
            vertex.diffuse = 0xFFFFFFFF;
            vertex.uv0 = FrameCoordinates(frame, Flat(p));
            indices.push_back(uint16_t(vertices.size()));
            vertices.push_back(vertex);
        }
    }
    // Reached even when no triangle was taken: the lists are then empty and the answer is still
    // true.
    mesh.SetGeometry(std::move(vertices), std::move(indices));
    return true;
}
