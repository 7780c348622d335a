#pragma once

#include "Render/PVertex.h"
#include "core/PObject.h"

#include <cstdint>
#include <vector>

class IPRenderable;

namespace plat
{
class Device;
class VertexBuffer;
class IndexBuffer;
} // namespace plat

// Where one appended renderable sits in the locked pair.
struct CPPlacement
{
    const IPRenderable* part = nullptr;
    CPRef material;
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
    int32_t firstIndex = 0;
    int32_t indexCount = 0;
};

// Which parts a ring holds since it last started over, by address: an open-addressed table
// whose slots filed before the last Clear count as empty, so starting over touches no slot.
class CPPlacementIndex
{
  public:
    // The placement number filed for `part`, or -1.
    int32_t Find(const IPRenderable* part) const;
    // Files `part` under `number`; false, filing nothing, for a part filed already.
    bool Insert(const IPRenderable* part, int32_t number);
    void Clear();
    // Asks the memory ahead for the slot a Find or Insert of `part` starts at.
    void Prefetch(const IPRenderable* part) const;

  private:
    struct Slot
    {
        const IPRenderable* part = nullptr;
        uint32_t generation = 0;
        int32_t number = 0;
    };
    size_t Home(const IPRenderable* part) const;
    // The slot holding `part`, else the empty slot where probing for it stops.
    size_t Probe(const IPRenderable* part) const;
    void Grow();

    std::vector<Slot> slots;
    uint32_t generation = 1;
    uint32_t shift = 64;
    size_t count = 0;
};

// A ring of vertex/index buffer pairs that renderables append their geometry to. Each
// Unlock moves on to the next pair, so consecutive locks use the pairs in turn.
class CPIVertexBuffer : public IPObject
{
  public:
    // `pairCount` pairs of managed buffers, each of `vertexCapacity` 48-byte vertices and
    // `indexCapacity` 16-bit indices. A pair count or capacity below 1, or a buffer the
    // device cannot make, leaves a ring that refuses every lock.
    CPIVertexBuffer(plat::Device* device, int32_t pairCount, int32_t vertexCapacity,
                    int32_t indexCapacity, bool appendMode = false);
    ~CPIVertexBuffer() override;

    int32_t GetByteSize() const override { return 112; }
    std::string GetTypeName() const override { return "CPIVertexBuffer"; }

    // Locks `vertexCount` vertices and `indexCount` indices of the pair (0 = the whole
    // buffer; pair -1 keeps the current one). False while locked, for a pair or size
    // outside the ring, or when the device refuses; then nothing stays locked.
    bool Lock(int32_t vertexCount, int32_t indexCount, bool lockVertices, int32_t pair);
    // False when nothing was locked; else unlocks and moves on to the next pair.
    bool Unlock(bool unlockVertices);

    // Appends the part's geometry at the cursors with its indices based on the next vertex.
    // False, writing nothing, when not locked, for a part without vertices, one already
    // placed, or one that does not fit the locked room or the 16-bit index range.
    // The flag tells the part what the fill is for (IPRenderable::kFillFrame or
    // kFillStaticCopy).
    bool AddGeometry(IPRenderable* part, int32_t fillFlag = 1);
    // Whether that much more geometry fits the current lock and the 16-bit index range.
    bool HasRoom(int32_t vertexCount, int32_t indexCount) const;
    // A hint that `part` is appended soon: its place in the index is asked for ahead.
    void PrefetchPlacement(const IPRenderable* part) const { placementIndex.Prefetch(part); }
    // The driver starts over: no placements, next vertex 0.
    void Restart();

    bool IsValid() const { return pairCount > 0; }
    bool IsLocked() const { return locked; }
    bool IsAppendMode() const { return appendMode; }
    int32_t GetCurrentPair() const { return currentPair; }
    // The pair the last successful Lock wrote to (-1 before any).
    int32_t GetLastLockedPair() const { return lastLockedPair; }
    int32_t GetPairCount() const { return pairCount; }
    int32_t GetVertexCapacity() const { return vertexCapacity; }
    int32_t GetIndexCapacity() const { return indexCapacity; }
    int32_t GetNextVertex() const { return nextVertex; }
    int32_t GetVerticesWritten() const { return verticesWritten; }
    int32_t GetIndicesWritten() const { return indicesWritten; }
    // Index count of everything appended since the last Restart.
    int32_t GetNextIndex() const { return nextIndex; }
    // Null for a part not appended since the last Restart.
    const CPPlacement* FindPlacement(const IPRenderable* part) const;
    const std::vector<CPPlacement>& GetPlacements() const { return placements; }
    plat::VertexBuffer* GetVertexBuffer(int32_t pair) const;
    plat::IndexBuffer* GetIndexBuffer(int32_t pair) const;

  private:
    void ReleaseBuffers();

    // Refilled for every part every frame.
    CPPlacementIndex placementIndex;
    std::vector<CPPlacement> placements;
    int32_t nextVertex = 0;
    int32_t nextIndex = 0;
    std::vector<plat::VertexBuffer*> vertexBuffers;
    std::vector<plat::IndexBuffer*> indexBuffers;
    int32_t currentPair = 0;
    int32_t lastLockedPair = -1;
    int32_t pairCount = 0;
    int32_t vertexCapacity = 0;
    int32_t indexCapacity = 0;
    bool appendMode = false;
    bool locked = false;
    bool verticesLocked = false;
    CPVertex* vertexCursor = nullptr;
    uint16_t* indexCursor = nullptr;
    CPVertex* lockedVertexStart = nullptr;
    uint16_t* lockedIndexStart = nullptr;
    int32_t lockedVertexRoom = 0;
    int32_t lockedIndexRoom = 0;
    int32_t indicesWritten = 0;
    int32_t verticesWritten = 0;
};
