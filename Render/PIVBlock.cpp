#include "Render/PIVBlock.h"

#include "Render/PIVertexBuffer.h"
#include "Render/PRenderable.h"

CPIVBlock::CPIVBlock(CPRef ring) : ring(ring) {}

void CPIVBlock::AddRenderable(CPRef part)
{
    if (const auto* renderable = dynamic_cast<const IPRenderable*>(part.Get()))
        AddRenderable(part, *renderable);
}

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
// Appends what `forEachPart` hands over to the ring from the start of a pair, handing each
// filled pair to `done` before the next is locked.
template <class ForEachPart>
void AppendInChunks(CPIVertexBuffer& buffer, int32_t fillFlag, const CPIVBlock::ChunkDone& done,
                    ForEachPart forEachPart)
{
    auto open = [&buffer]
    {
        buffer.Restart();
        return buffer.Lock(0, 0, true, -1);
    };
    auto close = [&buffer, &done]
    {
        const int32_t pair = buffer.GetLastLockedPair();
        const int32_t vertexCount = buffer.GetNextVertex();
        const int32_t indexCount = buffer.GetNextIndex();
        buffer.Unlock(true);
        if (vertexCount > 0)
            done(pair, vertexCount, indexCount);
    };

    if (!open())
        return;
    bool locked = true;
    forEachPart(
        [&](IPRenderable* part)
        {
            if (!locked)
                return;
            if (!buffer.HasRoom(part->GetVertexCount(), part->GetIndexCount()) &&
                buffer.GetNextVertex() > 0)
            {
                close();
                locked = open();
                if (!locked)
                    return;
            }
            buffer.AddGeometry(part, fillFlag);
        });
    if (locked)
        close();
}
} // namespace

void CPIVBlock::FillRing(const ChunkDone& done)
{
    CPIVertexBuffer* buffer = GetRing();
    if (!buffer || dynamicVertexCount == 0)
        return;
    AppendInChunks(*buffer, IPRenderable::kFillFrame, done,
                   [this](const auto& visit)
                   {
                       for (const CPRef& entry : parts)
                           if (auto* part = static_cast<IPRenderable*>(entry.Get());
                               !part->IsStatic())
                               visit(part);
                   });
}

void CPIVBlock::FillRing(CPIVertexBuffer& ring, std::span<IPRenderable* const> parts,
                         int32_t fillFlag, const ChunkDone& done)
{
    if (parts.empty())
        return;
    AppendInChunks(ring, fillFlag, done,
                   [parts](const auto& visit)
                   {
                       for (IPRenderable* part : parts)
                           visit(part);
                   });
}

CPIVertexBuffer* CPIVBlock::GetRing() const
{
    return ring.As<CPIVertexBuffer>();
}
