#pragma once

#include "Render/PQueueGroup.h"
#include "Render/PQueueNode.h"
#include "core/PObject.h"
#include "platform/gfx/math/Matrix.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

// One entry of the render queue: the camera and/or matrix filed under an order key, and the
// groups of drawables the drawing pass files there for a frame. Copies carry the groups along.
class CPQueueSlot : public CPQueueNode
{
  public:
    static constexpr size_t kGroupBuckets = 100;

    CPQueueSlot() : groups(kGroupBuckets) {}

    int32_t key = 0;
    CPRef object;
    bool hasMatrix = false;
    plat::Matrix matrix;
    std::unordered_map<int32_t, CPQueueGroup> groups;
};
