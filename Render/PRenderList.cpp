/*
 * Sorts the visible parts of game objects into one batch per material and passes lights on to the
 * renderer; a separate path copies static meshes into the ring buffer. A batch is made once and
 * stays in batchCache across frames. The first time a frame meets its material, the batch also
 * joins frameBatches, and frameIndex notes its position there. ClearFrame ends the cycle by
 * emptying the batches and both frame tables.
 */
#include "Render/PRenderList.h"

#include "Render/PIVBlock.h"
#include "Render/PIVertexBuffer.h"
#include "Render/PLight.h"
#include "Render/PMaterial.h"
#include "Render/PRender.h"
#include "Render/PRenderObject.h"
#include "Render/PRenderable.h"
#include "core/PExactCast.h"
#include "core/PGameObject.h"

namespace
{
CPGameObject* AsGameObject(const CPRef& object)
{
    return ExactFirstCast<CPGameObject>(object.Get());
}
} // namespace

CPRenderList::CPRenderList(CPRef ring) : ring(ring) {}

CPRenderList::~CPRenderList()
{
    // The frame entries refer to the same batches as the cache, so they go before the batches are
    // deleted.
    frameBatches.clear();
    for (auto& [material, batch] : batchCache)
        DeleteHeld(batch);
}

// Called for every drawable part of every frame: the frame's own index is asked first, so a
// material met before this frame costs one lookup.
CPIVBlock* CPRenderList::BatchFor(CPMaterial* material)
{
    if (const auto found = frameIndex.find(material); found != frameIndex.end())
        return frameBatches[found->second].batch.As<CPIVBlock>();
    CPRef& cached = batchCache[material];
    if (!cached.IsValid())
    {
        cached = new CPIVBlock(ring);
        // The cache is keyed by raw pointer. The reference keeps the material alive, or a new one
        // at the same address could be given the old batch.
        material->AddRef();
    }
    // The size is read before the push, so it is the new entry's position: the third material of a
    // frame gets 2.
    frameIndex.emplace(material, frameBatches.size());
    frameBatches.push_back({material, cached});
    return cached.As<CPIVBlock>();
}

void CPRenderList::AddObject(CPRef object)
{
    if (const CPGameObject* node = AsGameObject(object))
        AddNode(*node);
}

void CPRenderList::AddNode(const CPGameObject& node)
{
    if (!node.IsVisible())
        return;
    const CPRef content = node.GetDrawable();
    switch (node.GetDrawableKind())
    {
    case CPGameObject::kMeshNode:
    case CPGameObject::kAnimatedMesh:
    case CPGameObject::kSprite:
        if (const IPRenderable* part =
                ExactFirstCast<const IPRenderable, CPRenderObject>(content.Get()))
        {
            // A part without material has no batch to be drawn with.
            const CPRef material = part->GetMaterial();
            if (auto* key = ExactFirstCast<CPMaterial>(material.Get()))
                BatchFor(key)->AddRenderable(content, *part);
        }
        break;
    case CPGameObject::kLight:
        // AddLight's answer is ignored: once the renderer's table is full, further lights are
        // dropped for the frame.
        if (auto* light = dynamic_cast<CPLight*>(content.Get()))
            if (const plat::Light* record = light->GetLight())
                if (CPRender* render = GetRenderer())
                    render->AddLight(*record);
        break;
    default:
        break;
    }
}

void CPRenderList::AddSubtree(CPRef object)
{
    if (const CPGameObject* node = AsGameObject(object))
        AddSubtree(*node);
}

void CPRenderList::AddSubtree(const CPGameObject& node)
{
    // A node that is not static cuts off its whole branch, static children included.
    if (staticOnly && !node.IsStatic())
        return;
    AddNode(node);
    if (!node.IsVisible())
        return;
    for (const CPRef& child : node.GetChildren())
        if (const CPGameObject* childNode = AsGameObject(child))
            AddSubtree(*childNode);
}

void CPRenderList::AddStaticObject(CPRef object)
{
    const CPGameObject* node = AsGameObject(object);
    CPIVertexBuffer* buffer = GetRing();
    if (!node || !buffer || !node->IsVisible() || !node->IsStatic() ||
        node->GetDrawableKind() != CPGameObject::kMeshNode)
        return;
    if (auto* part = dynamic_cast<IPRenderable*>(node->GetDrawable().Get()))
        buffer->AddGeometry(part, IPRenderable::kFillStaticCopy);
}

void CPRenderList::AddStaticSubtree(CPRef object)
{
    const CPGameObject* node = AsGameObject(object);
    if (!node)
        return;
    AddStaticObject(object);
    if (!node->IsVisible())
        return;
    for (const CPRef& child : node->GetChildren())
        AddStaticSubtree(child);
    const auto& lods = node->GetLods();
    // The loop starts at level 1, and a level that refers back to this node is skipped, or the
    // recursion would never end.
    for (size_t i = 1; i < lods.size(); ++i)
        if (lods[i].object.Get() != node)
            AddStaticSubtree(lods[i].object);
}

CPIVertexBuffer* CPRenderList::GetRing() const
{
    return ring.As<CPIVertexBuffer>();
}

bool CPRenderList::LockBuffer()
{
    CPIVertexBuffer* buffer = GetRing();
    return buffer && buffer->Lock(0, 0, true, -1);
}

bool CPRenderList::UnlockBuffer()
{
    CPIVertexBuffer* buffer = GetRing();
    return buffer && buffer->Unlock(true);
}

CPIVBlock* CPRenderList::FindFrameBatch(const CPMaterial* material) const
{
    auto found = frameIndex.find(material);
    return found == frameIndex.end() ? nullptr : frameBatches[found->second].batch.As<CPIVBlock>();
}

CPIVBlock* CPRenderList::FindCachedBatch(const CPMaterial* material) const
{
    auto found = batchCache.find(material);
    return found == batchCache.end() ? nullptr : found->second.As<CPIVBlock>();
}

// The batches live on in batchCache, so their parts must be emptied before the frame tables are
// dropped; otherwise the next frame would draw the old parts again.
void CPRenderList::ClearFrame()
{
    for (FrameBatch& entry : frameBatches)
        entry.batch.As<CPIVBlock>()->ClearParts();
    frameBatches.clear();
    frameIndex.clear();
}
