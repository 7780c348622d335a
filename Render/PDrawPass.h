#pragma once

#include "Render/PScreenEffects.h"

#include <cstdint>
#include <vector>

class CPRenderList;
class CPIVBlock;
class CPIVertexBuffer;
class CPMaterial;
class CPPerspectiveCamera;
class IPRenderable;
struct CPPlacement;

namespace plat
{
class Device;
class VertexBuffer;
class IndexBuffer;
} // namespace plat

// What one frame's drawing cost.
struct CPDrawStats
{
    int64_t batches = 0;
    int64_t draws = 0;
    int64_t triangles = 0;
    int64_t vertices = 0;
    int64_t skyDraws = 0; // the sky's own draws, apart from the counts above
};

// The driver's drawing pass over the render manager's sky, queue, render lists and lines on its
// device, one scene a frame: the scene camera's transforms, the sky's update and drawing (counted
// apart), then per batch the material's textures and effect passes with one
// indexed draw of the batch's geometry from the render list's ring (more only when the batch
// outgrows the 16-bit indices or a ring pair). Static parts are drawn from the static render
// list's buffer when it holds them, one draw per run of them lying next to each other there,
// else copied in world space into the batch's ring like the dynamic parts. Then the planar shadows
// of every render-queue slot that holds the scene camera and a matrix, the lines, and the
// screen effects (blurs and fade). The pass empties the frame's batches and lines.
class CPDrawPass
{
  public:
    explicit CPDrawPass(CPRender& render);

    CPDrawStats DrawFrame();

    // The camera the scene is drawn with: the current camera, else the first perspective
    // camera of the render queue in key order; null when there is none.
    CPPerspectiveCamera* SceneCamera() const;

  private:
    void ApplyCamera(const CPPerspectiveCamera& camera);
    void DrawBatch(const CPMaterial& material, CPIVBlock& batch);
    void DrawDynamicParts(const CPMaterial& material, CPIVBlock& batch);
    void DrawStaticParts(const CPMaterial& material, CPIVBlock& batch);
    void DrawPlacedRuns(const CPIVertexBuffer& ring);
    void DrawWorldCopies(const CPMaterial& material, CPIVertexBuffer& ring);
    static bool HasSharedGeometry(const IPRenderable& part);
    void DrawSharedGeometry(IPRenderable* part);
    void DrawShadows(const CPRenderList& list, const CPPerspectiveCamera* camera);
    void DrawLines();
    // Binds the material and runs its effect's passes around `draw`.
    template <class Draw> void WithMaterial(const CPMaterial& material, Draw draw);
    void DrawIndexed(plat::VertexBuffer* vertices, plat::IndexBuffer* indices, int32_t firstVertex,
                     int32_t vertexCount, int32_t firstIndex, int32_t indexCount);
    void DrawIndexedUP(const std::vector<CPVertex>& vertices, const std::vector<uint16_t>& indices);

    CPRender& render;
    plat::Device& device;
    CPDrawStats stats;
    CPScreenEffects screenEffects;
    // A batch's static parts, reused batch after batch: those in the static render list's
    // buffer (sorted by where they lie there), those copied into the batch's ring and those
    // drawn from their shared geometry.
    std::vector<const CPPlacement*> placedScratch;
    std::vector<IPRenderable*> copiedScratch;
    std::vector<IPRenderable*> sharedScratch;
};
