#pragma once

#include "Render/PVertex.h"
#include "platform/gfx/math/Matrix.h"
#include "platform/gfx/math/Quaternion.h"

#include <cstdint>
#include <string>
#include <vector>

class CPFileWriter;

// Writes the binary mesh formats the engine reads from "Data\Meshes": p3d and plain
// mesh files and animated mesh files with their clip blocks. The records describe what
// the engine should get back; the writer puts them in file form.

// A collision or physics primitive (also the layout of the body and box records).
struct CPMeshPrimitive
{
    int32_t kind = 0; // 0 box, 1 cylinder
    float width = 0.0f;
    float height = 0.0f;
    float depth = 0.0f;
    plat::Vector3 position;
    plat::Quaternion rotation; // as the file stores it
    float diameter = 0.0f;
    float mass = 0.0f;
};

// A box of a plain mesh node.
struct CPMeshBox
{
    plat::Vector3 centre;
    plat::Vector3 halfExtents;
};

struct CPClipFrameData
{
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;
};

struct CPClipData
{
    float frameTime = 240.0f; // in 1/2400 s, as stored
    std::vector<CPClipFrameData> frames;
};

struct CPMeshNodeData
{
    std::string name;
    plat::Vector3 position;     // p3d
    plat::Quaternion rotation;  // p3d: the node's rotation; the file stores its opposite
    CPMeshPrimitive body;       // p3d and animated
    CPMeshPrimitive box;        // animated: the local box when its mass is above 0
    std::vector<CPVertex> vertices;         // p3d and plain
    std::vector<uint16_t> indices;          // p3d and plain
    std::vector<CPMeshPrimitive> primitives; // p3d and animated
    std::vector<CPMeshBox> boxes;           // plain
    CPClipData clip;                        // animated
    std::vector<CPMeshNodeData> children;
};

struct CPNamedMatrix
{
    std::string name;
    plat::Matrix matrix; // only the first three columns are stored
};

namespace meshwriter
{
// The 260-byte name field.
void WriteName(CPFileWriter& file, const std::string& name);
void WriteVertex(CPFileWriter& file, const CPVertex& vertex);
void WritePrimitive(CPFileWriter& file, const CPMeshPrimitive& primitive);
// The first three columns in the order _11, _21, _31, _41, _12, ... _43.
void WriteMatrixColumns(CPFileWriter& file, const plat::Matrix& matrix);
void WriteClipBlock(CPFileWriter& file, const CPClipData& clip);

void WriteP3d(CPFileWriter& file, const std::vector<CPMeshNodeData>& nodes,
              const std::vector<CPNamedMatrix>* trailer = nullptr);
void WritePlain(CPFileWriter& file, const std::vector<CPMeshNodeData>& nodes,
                const std::vector<CPNamedMatrix>* trailer = nullptr);
void WriteAnimated(CPFileWriter& file, const CPMeshNodeData& root);
} // namespace meshwriter
