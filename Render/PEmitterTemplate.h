#pragma once

#include "platform/gfx/math/Vector.h"

#include <cstdint>
#include <string>

// How a particle system emits one kind of particle; kept by the particle manager by
// name and copied into each system.
struct CPEmitterTemplate
{
    int32_t param3Source = 0;
    float param2Source = 0.0f;
    plat::Vector3 direction{0.0f, 0.0f, 1.0f}; // the cone axis in the owner's model space
    float speed = 0.0f;
    plat::Vector3 acceleration;
    float param1Source = 0.0f;
    uint8_t flag1Source = 0;
    std::string typeName;
    int32_t coneAngle = 0; // degrees; 0 emits straight along the direction
    plat::Vector3 box;      // half extents of the random start box
};
