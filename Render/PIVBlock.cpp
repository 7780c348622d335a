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

void CPIVBlock::FillRing(const ChunkDone& done)
{
    CPIVertexBuffer* buffer = GetRing();
    if (!buffer || dynamicVertexCount == 0)
        return;
    auto open = [buffer]
    {
        buffer->Restart();
        return buffer->Lock(0, 0, true, -1);
    };
    auto close = [buffer, &done]
    {
        const int32_t pair = buffer->GetLastLockedPair();
        const int32_t vertexCount = buffer->GetNextVertex();
        const int32_t indexCount = buffer->GetNextIndex();
        buffer->Unlock(true);
        if (vertexCount > 0)
            done(pair, vertexCount, indexCount);
    };

    if (!open())
        return;
    for (const CPRef& entry : parts)
    {
        auto* part = static_cast<IPRenderable*>(entry.Get());
        if (part->IsStatic())
            continue;
        if (!buffer->HasRoom(part->GetVertexCount(), part->GetIndexCount()) &&
            buffer->GetNextVertex() > 0)
        {
            close();
            if (!open())
                return;
        }
        buffer->AddGeometry(part, IPRenderable::kFillFrame);
    }
    close();
}

CPIVertexBuffer* CPIVBlock::GetRing() const
{
    return ring.As<CPIVertexBuffer>();
}
