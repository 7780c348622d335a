#pragma once

#include "Render/PVertex.h"

#include <cstdint>
#include <vector>

namespace plat
{
class VertexBuffer;
class IndexBuffer;
} // namespace plat

// One shared pair of managed buffers per static mesh name, with CPU copies of the data.
// Render objects share the record; when the cache lets the buffers go the record stays
// with them, its buffers null.
struct StaticGeometry
{
    plat::VertexBuffer* vertexBuffer = nullptr;
    plat::IndexBuffer* indexBuffer = nullptr;
    int32_t vertexCount = 0;
    int32_t triangleCount = 0;
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;
};
