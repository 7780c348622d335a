#pragma once

#include "Render/PDeviceObject.h"
#include "core/PObject.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class CPIVertexBuffer;
class IPRenderable;

// One batch of the render list: the parts drawn with one material this frame, and the
// geometry counts of those that are not drawn from static geometry.
class CPIVBlock : public IPObject, public IPDeviceObject
{
  public:
    explicit CPIVBlock(CPRef ring);

    int32_t GetByteSize() const override { return 72; }
    std::string GetTypeName() const override { return "CPIVBlock"; }
    void OnLostDevice() override { filled = false; }
    void OnResetDevice() override {}

    // A null part is ignored.
    void AddRenderable(CPRef part);
    // The same for a part whose renderable side the caller has at hand.
    void AddRenderable(const CPRef& part, const IPRenderable& renderable);
    // The drawing pass is done with this frame's parts.
    void ClearParts();

    // The ring's pair that was just filled, with its vertex and index counts.
    using ChunkDone = std::function<void(int32_t pair, int32_t vertexCount, int32_t indexCount)>;
    // Appends the dynamic parts to the ring from the start of a pair; when a part does not
    // fit what is left (room or 16-bit indices) the pair is unlocked and handed to `done`,
    // and the next pair is locked. A part that does not fit an empty pair is left out.
    void FillRing(const ChunkDone& done);
    // The same over the given parts, whatever they are, each filled with `fillFlag`.
    static void FillRing(CPIVertexBuffer& ring, std::span<IPRenderable* const> parts,
                         int32_t fillFlag, const ChunkDone& done);

    const std::vector<CPRef>& GetParts() const { return parts; }
    int32_t GetDynamicIndexCount() const { return dynamicIndexCount; }
    int32_t GetDynamicVertexCount() const { return dynamicVertexCount; }
    CPIVertexBuffer* GetRing() const;

    bool filled = false;
    std::vector<CPRef> buffers; // the drawing pass's

  private:
    int32_t dynamicIndexCount = 0;
    int32_t dynamicVertexCount = 0;
    CPRef ring;
    std::vector<CPRef> parts;
};
