#pragma once

#include "platform/gfx/math/Math.h"

#include <span>

class CPBoundingBox;

// Axis-aligned bounds used by game objects, the level tree and the quadtree.
// Plain record: callers keep centre and half extents in step through UpdateCentre.
struct CPAxisBox
{
    // What FromBoxes gives for no boxes: inverted, so that merging a real box yields that box.
    static constexpr float kEmptyExtent = 1000000.0f;

    plat::Vector3 min;
    plat::Vector3 max;
    plat::Vector3 halfExtents;
    plat::Vector3 centre;

    void FromBoxes(std::span<const CPBoundingBox> boxes);
    void FromBoxes(std::span<const CPBoundingBox* const> boxes);
    void FromOrientedBox(const CPBoundingBox& box);
    void Merge(const CPAxisBox& other);
    // Merge without UpdateCentre, for callers that merge several boxes and update once.
    // Inline with UpdateCentre: every transform update of a moving object runs both.
    void MergeExtremes(const CPAxisBox& other)
    {
        min = plat::Vec3Minimize(min, other.min);
        max = plat::Vec3Maximize(max, other.max);
    }
    void UpdateCentre()
    {
        halfExtents = (max - min) * 0.5f;
        centre = (max + min) * 0.5f;
    }
    // Widens min and max to hold the box's corners as projected by the shadow matrix; centre
    // and half extents are left for the caller to update.
    void ExtendByShadow(const plat::Matrix& shadowMatrix);

    // Segment from start along the unit direction for length.
    bool IntersectsSegment(const plat::Vector3& start, const plat::Vector3& direction,
                           float length) const;
    // Strictly inside on every axis: a point on the surface is outside.
    bool ContainsPoint(const plat::Vector3& p) const;
    // A sphere that touches the box counts.
    bool IntersectsSphere(const plat::Vector3& sphereCentre, float radius) const;
};
