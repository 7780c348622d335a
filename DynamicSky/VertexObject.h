#pragma once

#include "Render/PDeviceObject.h"
#include "Render/PRender.h"
#include "platform/gfx/Buffer.h"
#include "platform/gfx/Effect.h"
#include "platform/gfx/Texture.h"

#include <cstdint>
#include <string>
#include <vector>

// Something the sky draws: its own geometry in memory, its own managed vertex and index
// buffers (sized once for the largest sky geometry), one texture and two effect slots. It
// is drawn at once by the vertex drawer, not through the render queue.
class CVertexObject : public IPDeviceObject
{
  public:
    static constexpr uint32_t kMaxVertices = 20000;
    static constexpr uint32_t kMaxIndices = 60000;

    CVertexObject() = default;
    ~CVertexObject() override = default;

    void OnLostDevice() override;
    void OnResetDevice() override;

    // An unreadable file fails and leaves the slot as it was; nothing is reported.
    int32_t LoadTexture(const std::string& fileName);
    // An unreadable effect file fails and empties the slot; the error log hears of it.
    int32_t LoadEffect(const std::string& fileName) { return LoadEffectInto(0, fileName); }
    int32_t LoadSecondEffect(const std::string& fileName) { return LoadEffectInto(1, fileName); }

    // Drawn positions := source positions moved by the matrix; the rest of the drawn
    // vertices stays.
    void TransformVertices(const plat::Matrix& matrix);
    // Takes the lists (the drawn list too unless keepDrawn) and refills the buffers.
    int32_t Upload(std::vector<CPVertex> vertices, std::vector<uint16_t> newIndices,
                   bool keepDrawn);
    // Refills the buffers from the lists held now; at most what the buffers hold is copied.
    int32_t Upload();
    int32_t Draw(float frameStep);

    const std::vector<CPVertex>& GetDrawnVertices() const { return drawn; }
    const std::vector<CPVertex>& GetSourceVertices() const { return source; }
    const std::vector<uint16_t>& GetIndices() const { return indices; }
    plat::Texture* GetTexture() const { return texture.get(); }
    plat::Effect* GetEffect(int32_t slot) const { return effects[slot & 1].get(); }
    plat::VertexBuffer* GetVertexBuffer() const { return vertexBuffer.get(); }
    plat::IndexBuffer* GetIndexBuffer() const { return indexBuffer.get(); }
    bool UsesSecondEffect() const { return useSecondEffect; }
    void SetUseSecondEffect(bool use) { useSecondEffect = use; }
    // Vertices and indices the buffers hold after the last upload.
    uint32_t GetUploadedVertexCount() const { return uploadedVertices; }
    uint32_t GetUploadedIndexCount() const { return uploadedIndices; }

  protected:
    std::vector<CPVertex> drawn;
    std::vector<CPVertex> source;
    std::vector<uint16_t> indices;

  private:
    int32_t LoadEffectInto(int32_t slot, const std::string& fileName);
    bool CreateBuffers();

    plat::GfxPtr<plat::Texture> texture;
    plat::GfxPtr<plat::Effect> effects[2];
    bool useSecondEffect = false;
    plat::GfxPtr<plat::VertexBuffer> vertexBuffer;
    plat::GfxPtr<plat::IndexBuffer> indexBuffer;
    uint32_t uploadedVertices = 0;
    uint32_t uploadedIndices = 0;
};
