/*
 * Draws one frame from what the render list, the render queue and the line list hold, and counts
 * the work in the frame's statistics. DrawFrame sets up the camera, sky and shared effect
 * parameters, then draws the batches, shadows, lines and screen effects in that order. Each batch
 * passes through WithMaterial, which binds the textures and repeats a draw callback for every
 * effect pass. The world matrix rests at identity between steps, and a step that changes it must
 * put it back.
 */
#include "Render/PDrawPass.h"

#include "Render/PEffect.h"
#include "Render/PEffectManager.h"
#include "Render/PIVBlock.h"
#include "Render/PIVertexBuffer.h"
#include "Render/PMaterial.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "Render/PRenderList.h"
#include "Render/PRenderObject.h"
#include "Render/PShadowPass.h"
#include "Render/PStaticGeometry.h"
#include "Render/PTexture.h"
#include "Render/PTextureBlock.h"
#include "core/PExactCast.h"
#include "core/PGameObject.h"
#include "core/PTime.h"
#include "platform/gfx/Buffer.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Effect.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr uint32_t kStride = sizeof(CPVertex);

plat::Texture* DeviceTexture(const CPTexture* texture)
{
    if (!texture)
        return nullptr;
    return texture->IsCube() ? texture->GetCubeTexture() : texture->GetTexture();
}

// Writes the camera, sun and ambient values once per frame through the shared effect. The handle
// indexes follow the manager's name order, so reordering those names means changing the indexes
// here. Without a shared effect nothing is written.
void SetSharedParameters(const CPRender& render, const CPPerspectiveCamera* camera)
{
    CPEffectManager* effects = GetEffectManager();
    const CPEffect* shared = effects ? effects->GetSharedEffect() : nullptr;
    plat::Effect* effect = shared ? shared->GetEffect() : nullptr;
    if (!effect)
        return;
    // In the order of the manager's shared names.
    const auto& handles = effects->GetSharedHandles();
    const plat::Light& sun = render.GetLastDirectionalLight();
    const plat::Matrix view = camera ? camera->view : plat::Matrix::Identity();
    // With no camera this falls back to the matrix that ApplyCamera last stored in the renderer.
    const plat::Matrix viewProjection = camera ? camera->viewProjection : render.viewProjection;
    if (camera)
        effect->SetMatrix(handles[0], camera->inverseView);
    // The fourth component is 0 for a direction and 1 for the eye position below, so a matrix
    // translation would move only the position.
    effect->SetVector(handles[1], {sun.direction.x, sun.direction.y, sun.direction.z, 0.0f});
    effect->SetVector(handles[2], {sun.diffuse.r, sun.diffuse.g, sun.diffuse.b, sun.diffuse.a});
    effect->SetMatrix(handles[3], viewProjection); // scene vertices are in world space
    effect->SetMatrix(handles[4], viewProjection);
    effect->SetMatrix(handles[5], view);
    effect->SetVector(handles[6],
                      {render.ambient[0], render.ambient[1], render.ambient[2], render.ambient[3]});
    if (camera)
    {
        const plat::Vector3& eye = camera->GetEye();
        effect->SetVector(handles[7], {eye.x, eye.y, eye.z, 1.0f});
    }
}
} // namespace

// The device is bound as a reference, so it must exist before the pass is built and must outlive
// it.
CPDrawPass::CPDrawPass(CPRender& render)
    : render(render), device(*render.GetDevice()), screenEffects(render)
{
}

// The current camera wins; otherwise the first perspective camera in queue order is used. The
// result may be null, and DrawFrame then leaves the device's view and projection as they are.
CPPerspectiveCamera* CPDrawPass::SceneCamera() const
{
    if (CurrentCamera)
        return CurrentCamera;
    for (const auto& [key, slot] : render.GetRenderQueue())
        if (auto* camera = dynamic_cast<CPPerspectiveCamera*>(slot.object.Get()))
            return camera;
    return nullptr;
}

void CPDrawPass::ApplyCamera(const CPPerspectiveCamera& camera)
{
    device.SetTransform(plat::TransformKind::View, camera.view);
    device.SetTransform(plat::TransformKind::Projection, camera.projection);
    render.viewProjection = camera.viewProjection;
}

CPDrawStats CPDrawPass::DrawFrame()
{
    stats = {};
    device.Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF000000, 1.0f, 0);
    device.BeginScene();

    const CPPerspectiveCamera* camera = SceneCamera();
    if (camera)
        ApplyCamera(*camera);
    // The sky first, behind everything: it sets the fog and the sun light the shared
    // parameters carry, and clears the depth buffer after itself.
    const size_t drawnBeforeSky = device.Draws().size();
    render.UpdateSky(FrameStep);
    // The sky draws are measured as the growth of the device's own draw record and kept apart from
    // stats.draws, which the helpers below count up.
    stats.skyDraws = int64_t(device.Draws().size() - drawnBeforeSky);
    SetSharedParameters(render, camera);
    device.SetTransform(plat::TransformKind::World, plat::Matrix::Identity());
    device.SetFVF(plat::kFvfVertex48);

    if (auto* list = render.GetRenderList().As<CPRenderList>())
    {
        for (const CPRenderList::FrameBatch& entry : list->GetFrameBatches())
            DrawBatch(*entry.material, *entry.batch.As<CPIVBlock>());
        DrawShadows(*list, camera);
        // The list is cleared only now because the shadow pass still gathers its casters from it.
        list->ClearFrame();
    }
    DrawLines();
    stats.draws += screenEffects.Draw();

    device.EndScene();
    device.Present();
    return stats;
}

// Runs the callback under a material: once per effect pass, or once in all when there is no effect
// or it cannot begin. The callback must therefore be repeatable and must not refill the buffers it
// draws from. A material with a two-pass effect adds two draws to the statistics for each
// DrawIndexed call that succeeds.
template <class Draw> void CPDrawPass::WithMaterial(const CPMaterial& material, Draw draw)
{
    const CPEffect* effect = material.GetEffect();
    plat::Effect* fx = effect ? effect->GetEffect() : nullptr;
    if (const CPTextureBlock* block = material.GetTextureBlock())
        for (int32_t i = 0; i < block->GetCount(); ++i)
        {
            plat::Texture* texture = DeviceTexture(block->GetTexture(i));
            device.SetTexture(uint32_t(i), texture);
            // A block may hold more textures than the effect has handles; the extra ones are set
            // on the device stage only.
            if (fx && size_t(i) < effect->GetTextureHandles().size())
                fx->SetTexture(effect->GetTextureHandles()[size_t(i)], texture);
        }
    uint32_t passes = 1;
    if (!fx || plat::Failed(fx->Begin(&passes)))
    {
        draw();
        return;
    }
    // The time is set before the first pass, so every pass of this draw works with the same value.
    if (effect->GetTimeHandle())
        fx->SetFloat(effect->GetTimeHandle(), float(TotalTime));
    for (uint32_t pass = 0; pass < passes; ++pass)
    {
        fx->BeginPass(pass);
        draw();
        fx->EndPass();
    }
    fx->End();
}

void CPDrawPass::DrawIndexed(plat::VertexBuffer* vertices, plat::IndexBuffer* indices,
                             int32_t firstVertex, int32_t vertexCount, int32_t firstIndex,
                             int32_t indexCount)
{
    if (!vertices || !indices || vertexCount <= 0 || indexCount < 3)
        return;
    device.SetStreamSource(0, vertices, 0, kStride);
    device.SetIndices(indices);
    // Whole triangles only: 7 indices give 2 triangles and the last index is left out. Fewer than
    // 3 indices were already turned away above.
    const uint32_t triangles = uint32_t(indexCount / 3);
    if (plat::Failed(device.DrawIndexedPrimitive(plat::PrimitiveType::TriangleList, 0,
                                                 uint32_t(firstVertex), uint32_t(vertexCount),
                                                 uint32_t(firstIndex), triangles)))
        return;
    // Counted after the call succeeded, so refused draws do not show in the statistics.
    ++stats.draws;
    stats.triangles += triangles;
    stats.vertices += vertexCount;
}

void CPDrawPass::DrawBatch(const CPMaterial& material, CPIVBlock& batch)
{
    const int64_t drawsBefore = stats.draws;
    DrawDynamicParts(material, batch);
    DrawStaticParts(material, batch);
    // A batch counts once however many draws it took, and not at all when nothing was drawn.
    if (stats.draws > drawsBefore)
        ++stats.batches;
}

void CPDrawPass::DrawDynamicParts(const CPMaterial& material, CPIVBlock& batch)
{
    CPIVertexBuffer* ring = batch.GetRing();
    // Each chunk is drawn before the next lock reuses a pair.
    batch.FillRing(
        [&](int32_t pair, int32_t vertexCount, int32_t indexCount)
        {
            // The material is applied inside the fill callback, so all effect passes run over a
            // chunk while its pair still holds it. Wrapped around the fill instead, every pass
            // would have to fill the ring again.
            WithMaterial(material,
                         [&]
                         {
                             DrawIndexed(ring->GetVertexBuffer(pair), ring->GetIndexBuffer(pair), 0,
                                         vertexCount, 0, indexCount);
                         });
        });
}

// Static parts copied into the static render list are drawn from its buffer, where the level
// load appended them one after another: the visible parts of a batch that lie next to each
// other there make one run, drawn at once. The others are appended to the batch's ring in world
// space, as the static copy holds them, and drawn with it a ring pair at a time; only a part
// too large for a pair draws alone from its shared geometry.
void CPDrawPass::DrawStaticParts(const CPMaterial& material, CPIVBlock& batch)
{
    const auto* staticList = render.GetStaticRenderList().As<CPRenderList>();
    const CPIVertexBuffer* staticRing = staticList ? staticList->GetRing() : nullptr;
    const CPIVertexBuffer* ring = batch.GetRing();
    // The scratch lists are members so that their storage can be reused from batch to batch. They
    // hold plain pointers that are meaningful only while this batch is being drawn.
    placedScratch.clear();
    copiedScratch.clear();
    sharedScratch.clear();
    for (const CPRef& entry : batch.GetParts())
    {
        auto* part = static_cast<IPRenderable*>(entry.Get());
        if (!part->IsStatic())
            continue;
        // The order of these tests decides the path. A placed part uses the static buffer; one
        // without a placement or shared geometry is skipped; one that fits a ring pair is copied;
        // the rest draw alone. Both limits must hold: with room for 4000 vertices and 6000
        // indices, a part of 3000 vertices and 9000 indices goes to the shared list.
        if (const CPPlacement* placement = staticRing ? staticRing->FindPlacement(part) : nullptr)
            placedScratch.push_back(placement);
        else if (!HasSharedGeometry(*part))
            continue;
        else if (ring && part->GetVertexCount() <= ring->GetVertexCapacity() &&
                 part->GetIndexCount() <= ring->GetIndexCapacity())
            copiedScratch.push_back(part);
        else
            sharedScratch.push_back(part);
    }
    if (!placedScratch.empty() || !sharedScratch.empty())
    {
        // Parts arrive in batch order. DrawPlacedRuns compares only neighbours in this list, so
        // without the sort parts that touch in the buffer would be drawn separately.
        std::sort(placedScratch.begin(), placedScratch.end(),
                  [](const CPPlacement* a, const CPPlacement* b)
                  { return a->firstIndex < b->firstIndex; });
        // Placed and shared parts can share one material setup because neither refills a buffer,
        // so the callback can be repeated for each pass.
        WithMaterial(material,
                     [&]
                     {
                         if (!placedScratch.empty())
                             DrawPlacedRuns(*staticRing);
                         for (IPRenderable* part : sharedScratch)
                             DrawSharedGeometry(part);
                     });
    }
    // The ring is certain to exist here, since a part enters the copied list only when there is
    // one.
    if (!copiedScratch.empty())
        DrawWorldCopies(material, *batch.GetRing());
}

void CPDrawPass::DrawWorldCopies(const CPMaterial& material, CPIVertexBuffer& ring)
{
    // Works like the dynamic path, but fills from the copied list and asks each part for its
    // static copy, so no world matrix is needed per part.
    CPIVBlock::FillRing(ring, copiedScratch, IPRenderable::kFillStaticCopy,
                        [&](int32_t pair, int32_t vertexCount, int32_t indexCount)
                        {
                            WithMaterial(material,
                                         [&]
                                         {
                                             DrawIndexed(ring.GetVertexBuffer(pair),
                                                         ring.GetIndexBuffer(pair), 0, vertexCount,
                                                         0, indexCount);
                                         });
                        });
}

// Expects placedScratch sorted by first index. The outer loop has no step of its own: the inner
// one moves i past every part it merges, and past at least one.
void CPDrawPass::DrawPlacedRuns(const CPIVertexBuffer& ring)
{
    // The offsets of all placements are applied to this one pair, the last that was locked.
    const int32_t pair = ring.GetLastLockedPair();
    plat::VertexBuffer* vertices = ring.GetVertexBuffer(pair);
    plat::IndexBuffer* indices = ring.GetIndexBuffer(pair);
    for (size_t i = 0; i < placedScratch.size();)
    {
        // This is a copy because the run grows as parts join it, while the ring's own placement
        // must stay unchanged.
        CPPlacement run = *placedScratch[i];
        for (++i; i < placedScratch.size(); ++i)
        {
            const CPPlacement& next = *placedScratch[i];
            // Both ranges must continue without a gap, since one draw covers a single span of
            // each. A run of 36 indices and 24 vertices from 0 takes in a part that starts at
            // index 36 and vertex 24; with 6 indices and 4 vertices more it becomes 42 and 28. A
            // part starting at index 60 would then begin a new run.
            if (next.firstIndex != run.firstIndex + run.indexCount ||
                next.firstVertex != run.firstVertex + run.vertexCount)
                break;
            run.indexCount += next.indexCount;
            run.vertexCount += next.vertexCount;
        }
        DrawIndexed(vertices, indices, run.firstVertex, run.vertexCount, run.firstIndex,
                    run.indexCount);
    }
}

// A static part is drawn while its shared geometry is: the level's end lets the buffers go.
bool CPDrawPass::HasSharedGeometry(const IPRenderable& part)
{
    const auto* object = ExactFirstCast<const CPRenderObject>(&part);
    const StaticGeometry* geometry = object ? object->GetStaticGeometry().get() : nullptr;
    return geometry && geometry->vertexBuffer && geometry->indexBuffer;
}

// Shared static geometry is in model space: drawn under its object's world matrix.
void CPDrawPass::DrawSharedGeometry(IPRenderable* part)
{
    // The plain cast relies on HasSharedGeometry, which DrawStaticParts has already asked about
    // each part that reaches this point.
    const auto* object = static_cast<const CPRenderObject*>(part);
    const StaticGeometry* geometry = object->GetStaticGeometry().get();
    const CPGameObject* owner = object->GetOwner();
    device.SetTransform(plat::TransformKind::World,
                        owner ? owner->GetWorldMatrix() : plat::Matrix::Identity());
    DrawIndexed(geometry->vertexBuffer, geometry->indexBuffer, 0, geometry->vertexCount, 0,
                int32_t(geometry->indices.size()));
    // The batches that follow hold world-space vertices and would be moved by this object's matrix
    // if it stayed set.
    device.SetTransform(plat::TransformKind::World, plat::Matrix::Identity());
}

// The level files its shadow projection beside its main view: the casters are drawn again,
// flattened by that matrix, with their shadow materials.
void CPDrawPass::DrawShadows(const CPRenderList& list, const CPPerspectiveCamera* camera)
{
    if (!camera)
        return;
    for (auto& [key, slot] : render.GetRenderQueue())
    {
        // The tests run from left to right, so casters are gathered only for a slot that has a
        // matrix and belongs to the camera in use. A slot that gathers nothing needs no release
        // here.
        if (!slot.hasMatrix || slot.object.Get() != camera || CPShadowPass::Gather(slot, list) == 0)
            continue;
        // The flattening matrix takes the place of the world matrix, so it acts on the casters'
        // vertices before the view and projection do.
        device.SetTransform(plat::TransformKind::World, slot.matrix);
        for (int32_t group = 0; group < int32_t(slot.groups.size()); ++group)
        {
            const CPQueueGroup& filed = slot.groups.at(group);
            // The chunks are built before the material is applied, so the geometry is made once
            // and each effect pass draws the same chunks.
            const std::vector<CPShadowPass::Chunk> chunks = CPShadowPass::BuildGeometry(filed);
            WithMaterial(*filed.object.As<CPMaterial>(),
                         [&]
                         {
                             for (const CPShadowPass::Chunk& chunk : chunks)
                                 DrawIndexedUP(chunk.vertices, chunk.indices);
                         });
        }
        device.SetTransform(plat::TransformKind::World, plat::Matrix::Identity());
        // Undoes the gathering once all groups are drawn; the groups must not be used after this.
        CPShadowPass::Release(slot);
    }
}

void CPDrawPass::DrawIndexedUP(const std::vector<CPVertex>& vertices,
                               const std::vector<uint16_t>& indices)
{
    const auto triangles = uint32_t(indices.size() / 3);
    // An empty chunk is left out before the device is called, and a refused call leaves the
    // statistics alone.
    if (triangles == 0 ||
        plat::Failed(device.DrawIndexedPrimitiveUP(
            plat::PrimitiveType::TriangleList, 0, uint32_t(vertices.size()), triangles,
            indices.data(), plat::Format::Index16, vertices.data(), kStride)))
        return;
    ++stats.draws;
    stats.triangles += triangles;
    stats.vertices += int64_t(vertices.size());
}

// Draws the collected lines as vertex pairs and empties the list on both paths, so lines last for
// one frame and must be added again for the next.
void CPDrawPass::DrawLines()
{
    const std::vector<CPVertex>& lines = render.GetLines();
    if (!render.HasLines() || lines.size() < 2)
    {
        render.ClearLines();
        return;
    }
    // Two vertices make a line: 5 vertices give 2 lines and the last vertex is ignored. Lines add
    // one draw to the statistics but no triangles or vertices.
    const auto count = uint32_t(lines.size() / 2);
    if (plat::Succeeded(
            device.DrawPrimitiveUP(plat::PrimitiveType::LineList, count, lines.data(), kStride)))
        ++stats.draws;
    render.ClearLines();
}
