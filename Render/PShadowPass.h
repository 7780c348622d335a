#pragma once

#include "Render/PVertex.h"

#include <cstdint>
#include <vector>

class CPQueueGroup;
class CPQueueSlot;
class CPRenderList;

// The frame's planar shadows, filed in a render-queue slot that holds a matrix (the level's
// shadow projection). Every batched mesh whose game object casts a shadow and has a shadow
// material becomes an item of that material's group; the drawing pass draws each group's
// meshes, in world space, under the slot's matrix with the group's material, then lets them go.
class CPShadowPass
{
  public:
    // One piece of a group's geometry: world-space vertices and their 16-bit indices.
    struct Chunk
    {
        std::vector<CPVertex> vertices;
        std::vector<uint16_t> indices;
    };

    // Files the casters of the list's frame batches into the slot's groups, group keys in the
    // order their material was first met, item keys in filing order. Answers the items filed.
    static int32_t Gather(CPQueueSlot& slot, const CPRenderList& list);
    // The group's meshes in world space, in as few chunks as 16-bit indices allow.
    static std::vector<Chunk> BuildGeometry(const CPQueueGroup& group);
    // Finishes every item (its material is no longer queued) and empties the slot's groups.
    static void Release(CPQueueSlot& slot);
};
