#pragma once

#include "platform/gfx/math/Vector.h"

#include <cstdint>

// The 48-byte vertex of the whole system (vertex format 0x2D2). Indices into vertices are
// unsigned 16-bit, so one draw reaches at most kMaxIndexedVertices of them.
struct CPVertex
{
    plat::Vector3 position;
    plat::Vector3 normal;
    uint32_t diffuse = 0;
    uint32_t specular = 0;
    plat::Vector2 uv0;
    plat::Vector2 uv1;
};
static_assert(sizeof(CPVertex) == 48);

constexpr int32_t kMaxIndexedVertices = 65536;
