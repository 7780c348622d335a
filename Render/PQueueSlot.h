#pragma once

#include "core/PObject.h"
#include "platform/gfx/math/Matrix.h"

#include <cstdint>

// One entry of the render queue: the camera and/or matrix filed under an order key.
struct CPQueueSlot
{
    int32_t useCount = 0;
    int32_t key = 0;
    CPRef object;
    bool hasMatrix = false;
    plat::Matrix matrix;
};
