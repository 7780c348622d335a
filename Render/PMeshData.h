#pragma once

#include "Render/PVertex.h"

#include <cstdint>
#include <vector>

class CPFileReader;

// Reading the shared pieces of the binary mesh and clip formats. Every count is checked
// against the bytes left before anything is allocated; a count that does not fit fails
// the read and leaves the cursor at the end of the data.
namespace meshdata
{
constexpr int32_t kVertexBytes = 48;

// Whether `count` records of `recordBytes` each fit in what is left of the reader.
bool Fits(const CPFileReader& reader, int32_t count, int32_t recordBytes);
// Skips `bytes` bytes; false (cursor at the end) when fewer are left.
bool Skip(CPFileReader& reader, int64_t bytes);

// Reads a vertex count and that many vertices; every diffuse colour becomes `colour`.
bool ReadVertices(CPFileReader& reader, std::vector<CPVertex>& vertices, uint32_t colour);
// Reads an index count and that many 16-bit indices.
bool ReadIndices(CPFileReader& reader, std::vector<uint16_t>& indices);
} // namespace meshdata
