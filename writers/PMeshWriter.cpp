/*
 * Serialises mesh nodes into three binary layouts: p3d, plain and animated. Each public entry
 * point writes a short file header and hands over to its own recursive node writer, which puts a
 * node's fields, its child count and then the children, depth first. The layouts take different
 * fields from the same CPMeshNodeData and share the helpers for names, vertices, indices and
 * primitives. The fields carry no tags, so the order and size of the writes is the format itself.
 */
#include "writers/PMeshWriter.h"

#include "core/PFileWriter.h"

#include <algorithm>
#include <array>

namespace
{
// Size of the fixed name field, its terminating zero included.
constexpr size_t kNameBytes = 260;

void WriteVector(CPFileWriter& file, const plat::Vector3& v)
{
    file.WriteFloat(v.x);
    file.WriteFloat(v.y);
    file.WriteFloat(v.z);
}

void WriteVertices(CPFileWriter& file, const std::vector<CPVertex>& vertices)
{
    file.WriteInt(static_cast<int32_t>(vertices.size()));
    for (const CPVertex& v : vertices)
        meshwriter::WriteVertex(file, v);
}

void WriteIndices(CPFileWriter& file, const std::vector<uint16_t>& indices)
{
    file.WriteInt(static_cast<int32_t>(indices.size()));
    for (uint16_t index : indices)
    {
        // Split by hand, low byte first, so the result does not depend on the machine's byte
        // order: 0x1234 is stored as 34 12.
        const uint8_t bytes[2] = {static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8)};
        file.Write(bytes, 2);
    }
}

void WritePrimitives(CPFileWriter& file, const std::vector<CPMeshPrimitive>& primitives)
{
    file.WriteInt(static_cast<int32_t>(primitives.size()));
    for (const CPMeshPrimitive& primitive : primitives)
        meshwriter::WritePrimitive(file, primitive);
}

void WriteTrailer(CPFileWriter& file, const std::vector<CPNamedMatrix>* trailer)
{
    // A null trailer leaves no trace in the file, while an empty one still writes a count of 0.
    if (!trailer)
        return;
    file.WriteInt(static_cast<int32_t>(trailer->size()));
    for (const CPNamedMatrix& entry : *trailer)
    {
        file.WriteString(entry.name);
        meshwriter::WriteMatrixColumns(file, entry.matrix);
    }
}

void WriteP3dNode(CPFileWriter& file, const CPMeshNodeData& node)
{
    file.WriteInt(0);
    meshwriter::WriteName(file, node.name);
    WriteVector(file, node.position);
    // Stored with the opposite sense.
    file.WriteFloat(-node.rotation.x);
    file.WriteFloat(-node.rotation.y);
    file.WriteFloat(-node.rotation.z);
    // w keeps its sign, so the stored value is the conjugate, which for a unit quaternion is the
    // inverse rotation. WritePrimitive stores its rotations unchanged.
    file.WriteFloat(node.rotation.w);
    meshwriter::WritePrimitive(file, node.body);
    WriteVertices(file, node.vertices);
    WriteIndices(file, node.indices);
    WritePrimitives(file, node.primitives);
    file.WriteInt(static_cast<int32_t>(node.children.size()));
    for (const CPMeshNodeData& child : node.children)
        WriteP3dNode(file, child);
}

// This layout has no place for a node's position, rotation, body or primitives; values set there
// are not written. Collision shapes come from `boxes` instead.
void WritePlainNode(CPFileWriter& file, const CPMeshNodeData& node)
{
    file.WriteInt(0);
    meshwriter::WriteName(file, node.name);
    WriteVertices(file, node.vertices);
    WriteIndices(file, node.indices);
    file.WriteInt(static_cast<int32_t>(node.boxes.size()));
    for (const CPMeshBox& box : node.boxes)
    {
        WriteVector(file, box.centre);
        file.WriteInt(0);
        WriteVector(file, box.halfExtents);
        // Fills the box record up to 96 bytes: 12 for the centre, 4 for the zero, 12 for the half
        // extents and these 68.
        const std::array<uint8_t, 68> reserved{};
        file.Write(reserved.data(), static_cast<int32_t>(reserved.size()));
    }
    file.WriteInt(static_cast<int32_t>(node.children.size()));
    for (const CPMeshNodeData& child : node.children)
        WritePlainNode(file, child);
}

// Geometry comes from the clip's frames here; the node's own vertices and indices are not written.
// Unlike the other two layouts, a node starts straight with its name.
void WriteAnimatedNode(CPFileWriter& file, const CPMeshNodeData& node)
{
    meshwriter::WriteName(file, node.name);
    const std::array<uint8_t, 28> reserved{};
    file.Write(reserved.data(), static_cast<int32_t>(reserved.size()));
    meshwriter::WritePrimitive(file, node.body);
    meshwriter::WritePrimitive(file, node.box);
    meshwriter::WriteClipBlock(file, node.clip);
    WritePrimitives(file, node.primitives);
    file.WriteInt(static_cast<int32_t>(node.children.size()));
    for (const CPMeshNodeData& child : node.children)
        WriteAnimatedNode(file, child);
}
} // namespace

namespace meshwriter
{
void WriteName(CPFileWriter& file, const std::string& name)
{
    std::array<char, kNameBytes> field{};
    // Copies at most 259 characters into a zero-filled field, so a terminating zero is left even
    // when a longer name is cut.
    std::copy_n(name.begin(), std::min(name.size(), kNameBytes - 1), field.begin());
    file.Write(field.data(), static_cast<int32_t>(field.size()));
}

// A vertex takes 48 bytes: two vectors of 12, two colours of 4 and two coordinate pairs of 8.
void WriteVertex(CPFileWriter& file, const CPVertex& v)
{
    WriteVector(file, v.position);
    WriteVector(file, v.normal);
    file.WriteInt(static_cast<int32_t>(v.diffuse));
    file.WriteInt(static_cast<int32_t>(v.specular));
    file.WriteFloat(v.uv0.x);
    file.WriteFloat(v.uv0.y);
    file.WriteFloat(v.uv1.x);
    file.WriteFloat(v.uv1.y);
}

void WritePrimitive(CPFileWriter& file, const CPMeshPrimitive& p)
{
    file.WriteInt(p.kind);
    file.WriteFloat(p.width);
    file.WriteFloat(p.height);
    file.WriteFloat(p.depth);
    WriteVector(file, p.position);
    file.WriteFloat(p.rotation.x);
    file.WriteFloat(p.rotation.y);
    file.WriteFloat(p.rotation.z);
    file.WriteFloat(p.rotation.w);
    file.WriteFloat(p.diameter);
    file.WriteFloat(p.mass);
}

// Stores 12 floats, column by column, with four rows each. The fourth column is left out.
void WriteMatrixColumns(CPFileWriter& file, const plat::Matrix& matrix)
{
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 4; ++row)
            file.WriteFloat(matrix.m[row][column]);
}

// Each frame carries a full set of vertices and indices, so frames may differ in their counts.
void WriteClipBlock(CPFileWriter& file, const CPClipData& clip)
{
    file.WriteInt(static_cast<int32_t>(clip.frames.size()));
    file.WriteFloat(clip.frameTime);
    for (const CPClipFrameData& frame : clip.frames)
    {
        WriteVertices(file, frame.vertices);
        WriteIndices(file, frame.indices);
    }
}

void WriteP3d(CPFileWriter& file, const std::vector<CPMeshNodeData>& nodes,
              const std::vector<CPNamedMatrix>* trailer)
{
    file.WriteInt(0);
    file.WriteInt(static_cast<int32_t>(nodes.size()));
    for (const CPMeshNodeData& node : nodes)
        WriteP3dNode(file, node);
    WriteTrailer(file, trailer);
}

void WritePlain(CPFileWriter& file, const std::vector<CPMeshNodeData>& nodes,
                const std::vector<CPNamedMatrix>* trailer)
{
    file.WriteInt(0);
    file.WriteInt(static_cast<int32_t>(nodes.size()));
    for (const CPMeshNodeData& node : nodes)
        WritePlainNode(file, node);
    WriteTrailer(file, trailer);
}

// Takes exactly one root, so no node count is written, and this layout has no trailer.
void WriteAnimated(CPFileWriter& file, const CPMeshNodeData& root)
{
    file.WriteInt(0);
    file.WriteInt(0);
    WriteAnimatedNode(file, root);
}
} // namespace meshwriter
