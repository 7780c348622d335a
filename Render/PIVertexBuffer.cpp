/*
 * Owns a ring of vertex and index buffer pairs and records where each part was placed in them. A
 * fill runs Restart, Lock, AddGeometry for the parts, then Unlock, which steps to the next pair.
 * Cursors and room belong to one lock, while the next vertex and index numbers run on until
 * Restart. The placement index maps a part to its number in the placement list, so the two are
 * cleared and extended together.
 */
#include "Render/PIVertexBuffer.h"

#include "Render/PDeviceErrors.h"
#include "Render/PRenderable.h"
#include "platform/gfx/Buffer.h"
#include "platform/gfx/Device.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{
constexpr uint32_t kVertexBytes = sizeof(CPVertex);
constexpr uint32_t kIndexBytes = sizeof(uint16_t);
constexpr const char* kSourceName = "Render/PIVertexBuffer";

// Byte lengths must fit the device's 32-bit sizes.
bool FitsBytes(int32_t count, uint32_t size)
{
    // Multiplied in 64 bits, since a 32-bit product could wrap and pass: 300,000,000 items of 16
    // bytes need 4,800,000,000 bytes and are refused.
    return count > 0 && uint64_t(count) * size <= UINT32_MAX;
}
} // namespace

size_t CPPlacementIndex::Home(const IPRenderable* part) const
{
    // Fibonacci hashing: the multiply spreads the address's middle bits over the top ones.
    return size_t((uint64_t(reinterpret_cast<uintptr_t>(part)) * 0x9E3779B97F4A7C15ull) >> shift);
}

// Gives the slot that holds the part, or else the first slot not of the current generation,
// wrapping at the end. The table must have slots and a free one among them, or the loop would not
// end.
size_t CPPlacementIndex::Probe(const IPRenderable* part) const
{
    const size_t mask = slots.size() - 1;
    size_t at = Home(part);
    while (slots[at].generation == generation && slots[at].part != part)
        at = (at + 1) & mask;
    return at;
}

int32_t CPPlacementIndex::Find(const IPRenderable* part) const
{
    // Also covers the table that has no slots yet, which Probe cannot handle.
    if (count == 0)
        return -1;
    const Slot& slot = slots[Probe(part)];
    return slot.generation == generation ? slot.number : -1;
}

bool CPPlacementIndex::Insert(const IPRenderable* part, int32_t number)
{
    // At most half full, so that probing stays short.
    if (2 * (count + 1) > slots.size())
        Grow();
    Slot& slot = slots[Probe(part)];
    // Probe stops at a current slot only when it holds this very part, so this is a duplicate and
    // its first number stays.
    if (slot.generation == generation)
        return false;
    slot = {part, generation, number};
    ++count;
    return true;
}

void CPPlacementIndex::Prefetch(const IPRenderable* part) const
{
    if (!slots.empty())
        __builtin_prefetch(&slots[Home(part)]);
}

void CPPlacementIndex::Clear()
{
    // Raising the generation frees the slots without touching them, so a clear costs the same for
    // a large table.
    count = 0;
    if (++generation != 0)
        return;
    // The generations went round: slots of long ago would count as filed again.
    slots.assign(slots.size(), Slot{});
    generation = 1;
}

void CPPlacementIndex::Grow()
{
    std::vector<Slot> old(std::max<size_t>(64, 2 * slots.size()));
    old.swap(slots);
    // The slot count stays a power of two, as Probe's mask needs. 64 slots have 6 trailing zeros,
    // so the shift is 58 and Home gives 0 to 63. It must be set before entries are filed again.
    shift = 64 - uint32_t(std::countr_zero(slots.size()));
    for (const Slot& slot : old)
        if (slot.generation == generation)
            slots[Probe(slot.part)] = slot;
}

CPIVertexBuffer::CPIVertexBuffer(plat::Device* device, int32_t pairs, int32_t vertices,
                                 int32_t indices, bool append)
    : appendMode(append)
{
    if (!device || pairs < 1 || !FitsBytes(vertices, kVertexBytes) ||
        !FitsBytes(indices, kIndexBytes))
        return;
    for (int32_t i = 0; i < pairs; ++i)
    {
        plat::VertexBuffer* vb = nullptr;
        plat::IndexBuffer* ib = nullptr;
        const uint32_t usage = plat::kUsageWriteOnly;
        plat::GfxResult result = device->CreateVertexBuffer(
            vertices * kVertexBytes, usage, plat::kFvfVertex48, plat::Pool::Managed, &vb);
        if (plat::Failed(result))
            ReportGfxError(kSourceName, __LINE__, result);
        else if (result = device->CreateIndexBuffer(
                     indices * kIndexBytes, usage, plat::Format::Index16, plat::Pool::Managed, &ib);
                 plat::Failed(result))
            ReportGfxError(kSourceName, __LINE__, result);
        // Both are filed even when one is null, so that ReleaseBuffers also frees the half that
        // was created.
        vertexBuffers.push_back(vb);
        indexBuffers.push_back(ib);
        if (!vb || !ib)
        {
            ReleaseBuffers();
            return;
        }
    }
    // Set only once each pair exists; Lock refuses while there is no pair.
    pairCount = pairs;
    vertexCapacity = vertices;
    indexCapacity = indices;
}

CPIVertexBuffer::~CPIVertexBuffer()
{
    if (locked)
        Unlock(verticesLocked);
    ReleaseBuffers();
}

void CPIVertexBuffer::ReleaseBuffers()
{
    for (plat::VertexBuffer* vb : vertexBuffers)
        if (vb)
            vb->Release();
    for (plat::IndexBuffer* ib : indexBuffers)
        if (ib)
            ib->Release();
    vertexBuffers.clear();
    indexBuffers.clear();
    pairCount = 0;
}

bool CPIVertexBuffer::Lock(int32_t vertexCount, int32_t indexCount, bool lockVertices, int32_t pair)
{
    if (locked || pairCount < 1 || pair < -1 || pair >= pairCount)
        return false;
    // A count of zero is valid and stands for the whole buffer, as the room set below shows.
    if (vertexCount < 0 || vertexCount > vertexCapacity || indexCount < 0 ||
        indexCount > indexCapacity)
        return false;
    if (pair != -1)
        currentPair = pair;
    // Discarding lets the driver give up the old contents, so append mode goes without it.
    const uint32_t flags = plat::kLockNoSysLock | (appendMode ? 0 : plat::kLockDiscard);
    indicesWritten = 0;
    verticesWritten = 0;

    void* vertexData = nullptr;
    if (lockVertices)
    {
        const plat::GfxResult result = vertexBuffers[currentPair]->Lock(
            0, uint32_t(vertexCount) * kVertexBytes, &vertexData, flags);
        if (plat::Failed(result))
        {
            ReportGfxError(kSourceName, __LINE__, result);
            return false;
        }
    }
    void* indexData = nullptr;
    const plat::GfxResult result =
        indexBuffers[currentPair]->Lock(0, uint32_t(indexCount) * kIndexBytes, &indexData, flags);
    if (plat::Failed(result))
    {
        ReportGfxError(kSourceName, __LINE__, result);
        // Undoes the first lock, so a failed call leaves neither buffer locked.
        if (lockVertices)
            vertexBuffers[currentPair]->Unlock();
        return false;
    }

    lockedVertexStart = static_cast<CPVertex*>(vertexData);
    lockedIndexStart = static_cast<uint16_t*>(indexData);
    vertexCursor = lockedVertexStart;
    indexCursor = lockedIndexStart;
    lockedVertexRoom = lockVertices ? (vertexCount == 0 ? vertexCapacity : vertexCount) : 0;
    lockedIndexRoom = indexCount == 0 ? indexCapacity : indexCount;
    verticesLocked = lockVertices;
    lastLockedPair = currentPair;
    locked = true;
    return true;
}

bool CPIVertexBuffer::Unlock(bool unlockVertices)
{
    if (!locked)
        return false;
    if (unlockVertices && verticesLocked)
        vertexBuffers[currentPair]->Unlock();
    indexBuffers[currentPair]->Unlock();
    // Three pairs are used in the order 0, 1, 2, 0, which leaves the pair just filled alone for
    // longest.
    currentPair = (currentPair + 1) % pairCount;
    locked = false;
    verticesLocked = false;
    vertexCursor = nullptr;
    indexCursor = nullptr;
    lockedVertexStart = nullptr;
    lockedIndexStart = nullptr;
    return true;
}

bool CPIVertexBuffer::HasRoom(int32_t vertexCount, int32_t indexCount) const
{
    if (!locked || !verticesLocked || vertexCount < 0 || indexCount < 0)
        return false;
    // The first two tests guard this lock's room, the third the vertex numbers that 16-bit indices
    // can reach. With room for 4000 and 3900 written, 100 more vertices fit and 101 do not.
    return int64_t(verticesWritten) + vertexCount <= lockedVertexRoom &&
           int64_t(indicesWritten) + indexCount <= lockedIndexRoom &&
           int64_t(nextVertex) + vertexCount <= kMaxIndexedVertices;
}

bool CPIVertexBuffer::AddGeometry(IPRenderable* part, int32_t flag)
{
    if (!part || !locked)
        return false;
    const int32_t vertexCount = part->GetVertexCount();
    const int32_t indexCount = part->GetIndexCount();
    if (vertexCount <= 0 || !HasRoom(vertexCount, indexCount))
        return false;
    // One lookup both refuses a part placed before and places a new one.
    if (!placementIndex.Insert(part, int32_t(placements.size())))
        return false;
    // Must follow the insertion directly: the number filed there is this entry's position in the
    // list.
    placements.push_back(
        {part, part->GetMaterial(), nextVertex, vertexCount, nextIndex, indexCount});
    part->FillGeometry(vertexCursor, indexCursor, static_cast<uint16_t>(nextVertex), flag);

    // After a first part of 24 vertices and 36 indices, the next is placed at vertex 24 and index
    // 36.
    vertexCursor += vertexCount;
    indexCursor += indexCount;
    indicesWritten += indexCount;
    verticesWritten += vertexCount;
    nextVertex += vertexCount;
    nextIndex += indexCount;
    return true;
}

void CPIVertexBuffer::Restart()
{
    // An index kept past its list would give numbers that point nowhere. The lock and its cursors
    // are not touched, so this belongs before Lock.
    placementIndex.Clear();
    placements.clear();
    nextVertex = 0;
    nextIndex = 0;
}

const CPPlacement* CPIVertexBuffer::FindPlacement(const IPRenderable* part) const
{
    const int32_t number = placementIndex.Find(part);
    // Points into the list, so it holds only until the next AddGeometry or Restart.
    return number < 0 ? nullptr : &placements[size_t(number)];
}

plat::VertexBuffer* CPIVertexBuffer::GetVertexBuffer(int32_t pair) const
{
    return pair >= 0 && pair < pairCount ? vertexBuffers[pair] : nullptr;
}

plat::IndexBuffer* CPIVertexBuffer::GetIndexBuffer(int32_t pair) const
{
    return pair >= 0 && pair < pairCount ? indexBuffers[pair] : nullptr;
}
