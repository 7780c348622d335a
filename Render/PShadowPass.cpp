#include "Render/PShadowPass.h"

#include "Render/PIVBlock.h"
#include "Render/PMaterial.h"
#include "Render/PQueueSlot.h"
#include "Render/PRenderList.h"
#include "Render/PRenderObject.h"
#include "core/PExactCast.h"
#include "core/PGameObject.h"

#include <algorithm>

namespace
{

CPMaterial* ShadowMaterialOf(const CPRenderObject& mesh)
{
    const CPGameObject* owner = mesh.GetOwner();
    if (!owner || !owner->CastsShadow())
        return nullptr;
    return ExactFirstCast<CPMaterial>(owner->GetShadowMaterial().Get());
}

// The group of the material: found among the slot's groups while the material is queued,
// else made, and the material marked queued.
CPQueueGroup& GroupFor(CPQueueSlot& slot, CPMaterial* material)
{
    if (material->queued)
        for (auto& [key, group] : slot.groups)
            if (group.object.Get() == material)
                return group;
    CPQueueGroup& group = slot.groups[int32_t(slot.groups.size())];
    group.object = material;
    ++group.useCount;
    material->queued = true;
    return group;
}

bool IndicesInside(const CPRenderObject& mesh)
{
    const std::vector<uint16_t>& indices = mesh.GetIndices();
    return !indices.empty() &&
           *std::max_element(indices.begin(), indices.end()) < mesh.GetSourceVertices().size();
}

// A mesh's vertices in world space (as the frame sees them, static meshes too) with their
// texture coordinates kept: a shadow material may cut holes by its texture.
void AppendWorldMesh(const CPRenderObject& mesh, std::vector<CPVertex>& vertices,
                     std::vector<uint16_t>& indices)
{
    const plat::Matrix world =
        mesh.GetOwner() ? mesh.GetOwner()->GetWorldMatrix() : plat::Matrix::Identity();
    const auto base = uint16_t(vertices.size());
    for (const CPVertex& source : mesh.GetSourceVertices())
    {
        CPVertex vertex = source;
        vertex.position = plat::Vec3TransformCoord(source.position, world);
        vertex.normal = plat::Vec3TransformNormal(source.normal, world);
        vertices.push_back(vertex);
    }
    for (uint16_t index : mesh.GetIndices())
        indices.push_back(uint16_t(base + index));
}

} // namespace

int32_t CPShadowPass::Gather(CPQueueSlot& slot, const CPRenderList& list)
{
    int32_t filed = 0;
    for (const CPRenderList::FrameBatch& entry : list.GetFrameBatches())
        for (const CPRef& part : entry.batch.As<CPIVBlock>()->GetParts())
        {
            const auto* mesh = ExactFirstCast<const CPRenderObject>(part.Get());
            CPMaterial* material = mesh ? ShadowMaterialOf(*mesh) : nullptr;
            if (!material)
                continue;
            CPQueueGroup& group = GroupFor(slot, material);
            CPQueueItem& item = group.items[int32_t(group.items.size())];
            item.object = part;
            item.material = material;
            ++item.useCount;
            ++filed;
        }
    return filed;
}

std::vector<CPShadowPass::Chunk> CPShadowPass::BuildGeometry(const CPQueueGroup& group)
{
    std::vector<Chunk> chunks;
    // Items in filing order, so the draws come out the same every run.
    for (int32_t key = 0; key < int32_t(group.items.size()); ++key)
    {
        const auto found = group.items.find(key);
        const auto* mesh = found == group.items.end()
                               ? nullptr
                               : ExactFirstCast<const CPRenderObject>(found->second.object.Get());
        if (!mesh || !IndicesInside(*mesh))
            continue;
        // A mesh's own indices are 16-bit: it always fits an empty chunk.
        const size_t count = mesh->GetSourceVertices().size();
        if (chunks.empty() || chunks.back().vertices.size() + count > size_t(kMaxIndexedVertices))
            chunks.emplace_back();
        AppendWorldMesh(*mesh, chunks.back().vertices, chunks.back().indices);
    }
    return chunks;
}

void CPShadowPass::Release(CPQueueSlot& slot)
{
    for (auto& [groupKey, group] : slot.groups)
        for (auto& [itemKey, item] : group.items)
            item.Finish();
    slot.groups.clear();
}
