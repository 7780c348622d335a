#pragma once

#include "core/PObject.h"

#include <cstdint>
#include <string>

// A request to play a clip of an animated object.
struct CPClipRequest
{
    std::string name;
    float speed = 1.0f;
    int32_t loopLimit = 0; // 0 or less: endless
    CPRef notifyTarget;    // gets the stop and report events
    int32_t reportFrame = -1;
    float startOffset = 0.0f; // seconds added to the engine's total time
};
