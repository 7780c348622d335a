/*
 * Collects the parts of one batch and writes geometry into a ring of buffer pairs, chunk by chunk.
 * Both FillRing forms share AppendInChunks, which locks a pair, adds parts until one does not fit,
 * unlocks, reports the pair and goes on with the next. The member form takes the batch's dynamic
 * parts, the static form the parts it is given.
 */
#include "Render/PIVBlock.h"

#include "Render/PIVertexBuffer.h"
#include "Render/PRenderObject.h"
#include "Render/PRenderable.h"

#include <typeinfo>

CPIVBlock::CPIVBlock(CPRef ring) : ring(ring) {}

void CPIVBlock::AddRenderable(CPRef part)
{
    if (const auto* renderable = dynamic_cast<const IPRenderable*>(part.Get()))
        AddRenderable(part, *renderable);
}

// Static parts are kept in the list too but leave the counts alone, so a batch of static parts
// alone has a dynamic count of zero and FillRing locks nothing for it.
void CPIVBlock::AddRenderable(const CPRef& part, const IPRenderable& renderable)
{
    parts.push_back(part);
    if (renderable.IsStatic())
        return;
    dynamicIndexCount += renderable.GetIndexCount();
    dynamicVertexCount += renderable.GetVertexCount();
}

void CPIVBlock::ClearParts()
{
    parts.clear();
    dynamicIndexCount = 0;
    dynamicVertexCount = 0;
}

namespace
{
IPRenderable* PartAt(const std::vector<CPRef>& parts, size_t i)
{
    return static_cast<IPRenderable*>(parts[i].Get());
}

IPRenderable* PartAt(std::span<IPRenderable* const> parts, size_t i)
{
    return parts[i];
}

// The fill asks ahead for the part kObjectAhead places on, and for what a render object's fill
// reads kDataAhead places on, once its own fields have arrived.
constexpr size_t kObjectAhead = 8;
// At part 0 the object of part 8 and the data of part 4 are requested, so an object is asked for
// four steps before its fields are read.
constexpr size_t kDataAhead = 4;

void PrefetchFillData(const IPRenderable* part, int32_t fillFlag)
{
    // The exact type is compared, so classes derived from CPRenderObject are passed over. The part
    // must not be null.
    if (typeid(*part) == typeid(CPRenderObject))
        static_cast<const CPRenderObject*>(part)->PrefetchFill(fillFlag);
}

// Appends `parts` (those `takes` accepts) to the ring from the start of a pair, handing each
// filled pair to `done` before the next is locked.
template <class Parts, class Takes>
void AppendInChunks(CPIVertexBuffer& buffer, int32_t fillFlag, const CPIVBlock::ChunkDone& done,
                    const Parts& parts, Takes takes)
{
    auto open = [&buffer]
    {
        // Numbering restarts with the pair, so its first part begins at vertex 0. The zero counts
        // in the lock ask for the full capacity, and -1 takes the pair the ring stands at.
        buffer.Restart();
        return buffer.Lock(0, 0, true, -1);
    };
    auto close = [&buffer, &done]
    {
        // Unlock moves the ring on, so the pair is asked for by its last lock. The placements
        // still describe this pair while `done` runs, as the next open clears them.
        const int32_t pair = buffer.GetLastLockedPair();
        const int32_t vertexCount = buffer.GetNextVertex();
        const int32_t indexCount = buffer.GetNextIndex();
        buffer.Unlock(true);
        if (vertexCount > 0)
            done(pair, vertexCount, indexCount);
    };

    if (!open())
        return;
    const size_t count = parts.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (i + kObjectAhead < count)
            CPRenderObject::PrefetchObject(PartAt(parts, i + kObjectAhead));
        if (i + kDataAhead < count)
        {
            const IPRenderable* soon = PartAt(parts, i + kDataAhead);
            PrefetchFillData(soon, fillFlag);
            buffer.PrefetchPlacement(soon);
        }
        IPRenderable* part = PartAt(parts, i);
        if (!takes(*part))
            continue;
        // With room for 1000 vertices and 900 written, a part of 200 closes the pair and starts
        // the next. On an empty pair a new one would not help, so AddGeometry is left to refuse
        // the part.
        if (!buffer.HasRoom(part->GetVertexCount(), part->GetIndexCount()) &&
            buffer.GetNextVertex() > 0)
        {
            close();
            if (!open())
                return;
        }
        buffer.AddGeometry(part, fillFlag);
    }
    close();
}
} // namespace

void CPIVBlock::FillRing(const ChunkDone& done)
{
    CPIVertexBuffer* buffer = GetRing();
    if (!buffer || dynamicVertexCount == 0)
        return;
    AppendInChunks(*buffer, IPRenderable::kFillFrame, done, parts,
                   [](const IPRenderable& part) { return !part.IsStatic(); });
}

void CPIVBlock::FillRing(CPIVertexBuffer& ring, std::span<IPRenderable* const> parts,
                         int32_t fillFlag, const ChunkDone& done)
{
    if (parts.empty())
        return;
    AppendInChunks(ring, fillFlag, done, parts, [](const IPRenderable&) { return true; });
}

CPIVertexBuffer* CPIVBlock::GetRing() const
{
    return ring.As<CPIVertexBuffer>();
}
