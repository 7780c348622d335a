/*
 * Decodes counted vertex and index lists from a byte reader. Each read takes the count, checks it
 * against the bytes left, sizes the output, fills it and moves the cursor past the data. Where the
 * memory layout equals the file's, the fill is one block copy; otherwise it assembles values byte
 * by byte.
 */
#include "Render/PMeshData.h"

#include "core/PFileReader.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace
{
// Builds the value from its lowest byte up, so the result is the same on any machine: 78 56 34 12
// gives 0x12345678. Each byte is widened to unsigned first, because shifting a promoted int by 24
// could reach its sign bit.
uint32_t Word(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

float Real(const uint8_t* p)
{
    return std::bit_cast<float>(Word(p));
}

// A little-endian machine whose vertex lays its fields out as the file's record does.
constexpr bool kVertexIsFileRecord =
    std::endian::native == std::endian::little && sizeof(CPVertex) == meshdata::kVertexBytes &&
    offsetof(CPVertex, normal) == 12 && offsetof(CPVertex, diffuse) == 24 &&
    offsetof(CPVertex, specular) == 28 && offsetof(CPVertex, uv0) == 32 &&
    offsetof(CPVertex, uv1) == 40 && std::is_trivially_copyable_v<CPVertex>;

// Leaves no bytes to read, so a caller that carries on after a failure cannot take the middle of a
// broken record for data.
void GiveUp(CPFileReader& reader)
{
    reader.SetCursor(reader.GetLength());
}
} // namespace

namespace meshdata
{
bool Fits(const CPFileReader& reader, int32_t count, int32_t recordBytes)
{
    const int64_t left = reader.GetLength() - reader.GetCursor();
    // The product is taken in 64 bits: 100,000,000 records of 48 bytes are 4,800,000,000 bytes,
    // which would overflow 32 bits and could pass as a small size.
    return count >= 0 && static_cast<int64_t>(count) * recordBytes <= left;
}

bool Skip(CPFileReader& reader, int64_t bytes)
{
    const int64_t left = reader.GetLength() - reader.GetCursor();
    if (bytes < 0 || bytes > left)
    {
        GiveUp(reader);
        return false;
    }
    reader.SetCursor(reader.GetCursor() + static_cast<int32_t>(bytes));
    return true;
}

bool ReadVertices(CPFileReader& reader, std::vector<CPVertex>& vertices, uint32_t colour)
{
    const int32_t count = reader.ReadInt();
    // The count means something only if its own four bytes were there, so that is tested first. A
    // failure returns before the resize and leaves the caller's list as it was.
    if (reader.ReadPastEnd() || !Fits(reader, count, kVertexBytes))
    {
        GiveUp(reader);
        return false;
    }
    vertices.resize(static_cast<size_t>(count));
    const uint8_t* p = reader.GetBytes() + reader.GetCursor();
    if constexpr (kVertexIsFileRecord)
    {
        // The record is the vertex, byte for byte: one copy for the whole list.
        if (count > 0)
            std::memcpy(vertices.data(), p, static_cast<size_t>(count) * kVertexBytes);
        for (CPVertex& v : vertices)
            v.diffuse = colour; // the file's colour gives way to the loader's
    }
    else
        for (CPVertex& v : vertices)
        {
            v.position = {Real(p), Real(p + 4), Real(p + 8)};
            v.normal = {Real(p + 12), Real(p + 16), Real(p + 20)};
            v.diffuse = colour;
            v.specular = Word(p + 28);
            v.uv0 = {Real(p + 32), Real(p + 36)};
            v.uv1 = {Real(p + 40), Real(p + 44)};
            p += kVertexBytes;
        }
    reader.SetCursor(reader.GetCursor() + count * kVertexBytes);
    return true;
}

bool ReadIndices(CPFileReader& reader, std::vector<uint16_t>& indices)
{
    const int32_t count = reader.ReadInt();
    if (reader.ReadPastEnd() || !Fits(reader, count, 2))
    {
        GiveUp(reader);
        return false;
    }
    indices.resize(static_cast<size_t>(count));
    const uint8_t* p = reader.GetBytes() + reader.GetCursor();
    if constexpr (std::endian::native == std::endian::little)
    {
        // An empty list skips the copy, since its data pointer may be null.
        if (count > 0)
            std::memcpy(indices.data(), p, static_cast<size_t>(count) * 2);
    }
    else
        for (uint16_t& index : indices)
        {
            // The low byte comes first: 34 12 gives 0x1234.
            index = static_cast<uint16_t>(p[0] | p[1] << 8);
            p += 2;
        }
    reader.SetCursor(reader.GetCursor() + count * 2);
    return true;
}
} // namespace meshdata
