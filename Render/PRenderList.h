#pragma once

#include "core/PObject.h"

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

class CPIVBlock;
class CPIVertexBuffer;
class CPMaterial;
class CPGameObject;

// Gathers the visible game objects of a frame: drawable parts into one batch per material,
// lights into the render manager's light table. The static render list instead copies the
// geometry of static meshes once into its ring while a level loads.
class CPRenderList : public IPObject
{
  public:
    // A batch that received parts since the drawing pass last emptied the list.
    struct FrameBatch
    {
        CPMaterial* material = nullptr;
        CPRef batch;
    };

    explicit CPRenderList(CPRef ring);
    ~CPRenderList() override;

    int32_t GetByteSize() const override { return 64; }
    std::string GetTypeName() const override { return "CPRenderList"; }

    void AddObject(CPRef object);
    void AddSubtree(CPRef object);
    // The same for a game object the caller already knows as one.
    void AddSubtree(const CPGameObject& node);
    void AddStaticObject(CPRef object);
    void AddStaticSubtree(CPRef object);

    // The whole current pair of the ring, for the static copy at level load.
    bool LockBuffer();
    bool UnlockBuffer();

    // Frame batches in the order their material was first met this frame.
    const std::vector<FrameBatch>& GetFrameBatches() const { return frameBatches; }
    CPIVBlock* FindFrameBatch(const CPMaterial* material) const;
    CPIVBlock* FindCachedBatch(const CPMaterial* material) const;
    size_t GetCachedBatchCount() const { return batchCache.size(); }
    // The drawing pass is done with the frame: no frame batches, every batch empty.
    void ClearFrame();

    CPIVertexBuffer* GetRing() const;

    bool staticOnly = false;

  private:
    CPIVBlock* BatchFor(CPMaterial* material);
    void AddNode(const CPGameObject& node);

    CPRef ring;
    std::vector<FrameBatch> frameBatches;
    std::unordered_map<const CPMaterial*, size_t> frameIndex;
    std::unordered_map<const CPMaterial*, CPRef> batchCache;
};
