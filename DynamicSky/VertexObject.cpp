/*
 * Keeps a sky object's geometry in memory and copies it to device buffers for drawing. Textures
 * and effects are read into memory first and then created from those bytes. TransformVertices
 * rewrites the drawn positions from the source list, and Upload creates the buffers on first use
 * and refills them from the drawn list and the indices. Moved vertices therefore reach the device
 * only after another Upload, which must come before Draw.
 */
#include "DynamicSky/VertexObject.h"

#include "DynamicSky/PVertexDrawer.h"
#include "Render/PDeviceErrors.h"
#include "core/PErrorLog.h"
#include "core/PFileReader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
constexpr const char* kVertexObjectSource = "DynamicSky/VertexObject";
// The lines under which this file's device failures have always been reported.
constexpr int32_t kTextureReportLine = 50;
// Indexed by effect slot.
constexpr int32_t kEffectReportLine[2] = {114, 149};

// The device on which textures, effects and buffers are made, or null without a renderer. Drawing
// takes its device from the vertex drawer instead.
plat::Device* SkyRenderDevice()
{
    CPRender* renderer = GetRenderer();
    return renderer ? renderer->GetDevice() : nullptr;
}

// Copies up to `capacity` items into the buffer; a failed lock skips the copy.
template <class T>
uint32_t FillBuffer(plat::Buffer& buffer, const std::vector<T>& items, uint32_t capacity)
{
    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(items.size(), capacity));
    // An empty list leaves the buffer as it is and avoids a lock of zero bytes.
    if (count == 0)
        return 0;
    void* bytes = nullptr;
    const uint32_t size = count * static_cast<uint32_t>(sizeof(T));
    if (buffer.Lock(0, size, &bytes, 0) < 0 || !bytes)
        return 0;
    std::memcpy(bytes, items.data(), size);
    buffer.Unlock();
    return count;
}
} // namespace

// Only the effects are told of the loss. The buffers are in the managed pool, whose contents the
// graphics library restores by itself.
void CVertexObject::OnLostDevice()
{
    for (const plat::GfxPtr<plat::Effect>& effect : effects)
        if (effect)
            effect->OnLostDevice();
}

void CVertexObject::OnResetDevice()
{
    for (const plat::GfxPtr<plat::Effect>& effect : effects)
        if (effect)
            effect->OnResetDevice();
}

int32_t CVertexObject::LoadTexture(const std::string& fileName)
{
    CPFileReader reader(fileName);
    // Answering success here would report a texture that was never read as loaded.
    if (reader.Load() < 0)
        return plat::kFail;
    plat::Device* device = SkyRenderDevice();
    if (!device)
        return plat::kFail;

    plat::TextureLoadDesc desc;
    desc.mipFilter = plat::kFilterTriangle | plat::kFilterDither;
    plat::Texture* made = nullptr;
    const int32_t result = plat::CreateTextureFromFileInMemory(
        *device, reader.GetData(), static_cast<size_t>(reader.GetLength()), desc, &made);
    if (result < 0 || !made)
    {
        ReportGfxError(kVertexObjectSource, kTextureReportLine, result);
        // A call that reports success but made no texture must still come back as a failure.
        return result < 0 ? result : plat::kFail;
    }
    // Replaced only here, after everything has succeeded, so a failed creation keeps the previous
    // texture as well.
    texture.reset(made);
    return plat::kOk;
}

int32_t CVertexObject::LoadEffectInto(int32_t slot, const std::string& fileName)
{
    // Emptied before the read, so each failure below leaves the slot empty and the previous effect
    // is not drawn by mistake.
    effects[slot].reset();
    CPFileReader reader(fileName);
    const int32_t read = reader.Load();
    if (read < 0)
    {
        // Drawn without it, but a strict run must hear of it.
        GetErrorLog()->Write(0, "Could not read the sky effect " + fileName);
        return read;
    }
    plat::Device* device = SkyRenderDevice();
    if (!device)
        return plat::kFail;

    plat::Effect* made = nullptr;
    const int32_t result = plat::CreateEffect(
        *device, reader.GetData(), static_cast<size_t>(reader.GetLength()), nullptr, &made);
    if (result < 0 || !made)
    {
        ReportGfxError(kVertexObjectSource, kEffectReportLine[slot], result);
        return result < 0 ? result : plat::kFail;
    }
    effects[slot].reset(made);
    plat::EffectHandle technique = nullptr;
    // A search that starts from null finds the first technique the device can run.
    made->FindNextValidTechnique(nullptr, &technique);
    made->SetTechnique(technique);
    return plat::kOk;
}

void CVertexObject::TransformVertices(const plat::Matrix& matrix)
{
    // The two lists can differ in length after an upload with keepDrawn; only the part they share
    // is moved.
    const size_t count = std::min(source.size(), drawn.size());
    // Starting from the source position each time keeps successive moves from adding up.
    for (size_t i = 0; i < count; ++i)
        drawn[i].position = plat::Vec3TransformCoord(source[i].position, matrix);
}

bool CVertexObject::CreateBuffers()
{
    if (vertexBuffer && indexBuffer)
        return true;
    plat::Device* device = SkyRenderDevice();
    if (!device)
        return false;
    plat::VertexBuffer* vertices = nullptr;
    plat::IndexBuffer* newIndices = nullptr;
    device->CreateVertexBuffer(kMaxVertices * sizeof(CPVertex), plat::kUsageWriteOnly,
                               plat::kFvfVertex48, plat::Pool::Managed, &vertices);
    device->CreateIndexBuffer(kMaxIndices * sizeof(uint16_t), plat::kUsageWriteOnly,
                              plat::Format::Index16, plat::Pool::Managed, &newIndices);
    vertexBuffer.reset(vertices);
    indexBuffer.reset(newIndices);
    if (vertexBuffer && indexBuffer)
        return true;
    // Half a pair is of no use. Dropping both makes the next call start again from nothing.
    vertexBuffer.reset();
    indexBuffer.reset();
    return false;
}

int32_t CVertexObject::Upload(std::vector<CPVertex> vertices, std::vector<uint16_t> newIndices,
                              bool keepDrawn)
{
    // The copy has to be taken before the move below empties the argument.
    if (!keepDrawn)
        drawn = vertices;
    source = std::move(vertices);
    indices = std::move(newIndices);
    return Upload();
}

int32_t CVertexObject::Upload()
{
    if (!CreateBuffers())
        return plat::kFail;
    uploadedVertices = FillBuffer(*vertexBuffer, drawn, kMaxVertices);
    uploadedIndices = FillBuffer(*indexBuffer, indices, kMaxIndices);
    return plat::kOk;
}

int32_t CVertexObject::Draw(float /*frameStep*/)
{
    return GetVertexDrawer().Draw(*this);
}
