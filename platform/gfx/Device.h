#pragma once

#include "platform/gfx/GfxTypes.h"
#include "platform/gfx/math/Matrix.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace plat
{

class GfxResource;
class Texture;
class VertexBuffer;
class IndexBuffer;

// Operations whose failure tests can inject.
enum class GfxOp
{
    CreateVertexBuffer,
    CreateIndexBuffer,
    CreateTexture,
    CreateCubeTexture,
    CreateEffect,
    LockVertexBuffer,
    LockIndexBuffer,
    LockTexture,
};

enum class CallKind
{
    RenderState,
    Transform,
    Light,
    LightEnable,
    Material,
    StageState,
    SamplerState,
    Texture,
    Fvf,
    StreamSource,
    Indices,
    Clear,
    BeginScene,
    EndScene,
    Present,
    Draw,
    Reset,
};

// One accepted call, in the order the device was given them. `index` is the stage, sampler,
// light, stream or transform; `state` the state; `value` its value (enable flag, FVF, stride,
// clear flags). Payloads sit in the field of their kind.
struct DeviceCall
{
    CallKind kind = CallKind::RenderState;
    uint32_t index = 0;
    uint32_t state = 0;
    uint32_t value = 0;
    Matrix matrix;
    Light light;
    Material material;
    const void* object = nullptr; // texture or buffer bound; null unbinds
    uint32_t color = 0;           // clear colour
    float z = 0.0f;               // clear depth
    size_t draw = 0;              // index into Draws() for a draw
};

// A draw: what it drew and where its data came from. A draw from buffers names them, with the
// byte offset of its first vertex and its first index; its data is copied into `vertices` and
// `indices` only while the device captures draw data (a buffer is refilled after the draw, the
// copy keeps what was drawn). A draw from the caller's memory is always copied. Indexed draws
// keep the raw indices; vertex i of the draw is vertices[(index - minIndex) * stride].
struct DrawRecord
{
    PrimitiveType type = PrimitiveType::TriangleList;
    uint32_t primitiveCount = 0;
    uint32_t stride = 0;
    uint32_t fvf = 0;
    uint32_t vertexCount = 0;
    uint32_t minIndex = 0;
    uint32_t indexCount = 0;
    bool indexed = false;
    const VertexBuffer* vertexBuffer = nullptr;
    uint32_t vertexOffset = 0;
    const IndexBuffer* indexBuffer = nullptr;
    uint32_t startIndex = 0;
    std::vector<uint8_t> vertices;
    std::vector<uint32_t> indices;
    const Texture* texture0 = nullptr;
};

struct StreamBinding
{
    VertexBuffer* buffer = nullptr;
    uint32_t offset = 0;
    uint32_t stride = 0;
};

// The 3D device. Draws nothing: it keeps every state, transform, light, material, binding and
// draw it is given, both as current state and as an ordered call log.
class Device
{
  public:
    Device();
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Failure injection: the next `times` calls of the operation fail (creations answer
    // kOutOfMemory, locks kGfxInvalidCall).
    void FailNext(GfxOp op, uint32_t times = 1);
    // Used by resources and creation functions: true when this call must fail.
    bool ConsumeFailure(GfxOp op);

    // Lost device: default-pool contents are gone and Reset succeeds only once every
    // default-pool resource was released and every effect told of the loss.
    void MarkLost();
    bool IsLost() const { return lost; }
    GfxResult TestCooperativeLevel() const;
    GfxResult Reset();
    uint32_t GetResetCount() const { return resetCount; }

    uint32_t GetMaxAnisotropy() const { return maxAnisotropy; }
    void SetMaxAnisotropy(uint32_t value) { maxAnisotropy = value; }

    // A zero length fails with kGfxInvalidCall.
    GfxResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                 VertexBuffer** buffer);
    GfxResult CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                IndexBuffer** buffer);
    GfxResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                            Format format, Pool pool, Texture** texture);

    GfxResult SetRenderState(RenderState state, uint32_t value);
    // 0 for a state never set.
    uint32_t GetRenderState(RenderState state) const;
    GfxResult SetTransform(TransformKind kind, const Matrix& matrix);
    // Identity for a transform never set.
    Matrix GetTransform(TransformKind kind) const;
    GfxResult SetLight(uint32_t index, const Light& light);
    GfxResult GetLight(uint32_t index, Light& light) const;
    GfxResult LightEnable(uint32_t index, bool enable);
    bool IsLightEnabled(uint32_t index) const;
    GfxResult SetMaterial(const Material& material);
    const Material& GetMaterial() const { return material; }
    GfxResult SetTextureStageState(uint32_t stage, StageState state, uint32_t value);
    uint32_t GetTextureStageState(uint32_t stage, StageState state) const;
    GfxResult SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value);
    uint32_t GetSamplerState(uint32_t sampler, SamplerState state) const;
    GfxResult SetTexture(uint32_t stage, Texture* texture);
    Texture* GetTexture(uint32_t stage) const;
    GfxResult SetFVF(uint32_t fvf);
    uint32_t GetFVF() const { return fvf; }
    GfxResult SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset,
                              uint32_t stride);
    StreamBinding GetStreamSource(uint32_t stream) const;
    GfxResult SetIndices(IndexBuffer* buffer);
    IndexBuffer* GetIndices() const { return indices; }

    GfxResult Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil);
    GfxResult BeginScene();
    GfxResult EndScene();
    GfxResult Present();
    bool InScene() const { return inScene; }
    uint32_t GetPresentCount() const { return presentCount; }

    // Draws need an open scene and data inside the bound buffers; else kGfxInvalidCall.
    GfxResult DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount);
    GfxResult DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                   uint32_t vertexCount, uint32_t startIndex,
                                   uint32_t primitiveCount);
    GfxResult DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                              uint32_t stride);
    GfxResult DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                     uint32_t primitiveCount, const void* indexData,
                                     Format indexFormat, const void* vertices, uint32_t stride);

    // Whether draws from buffers copy the data they drew into their records (off at first).
    void CaptureDrawData(bool capture) { capturesDrawData = capture; }
    bool CapturesDrawData() const { return capturesDrawData; }

    const std::vector<DeviceCall>& Calls() const { return calls; }
    const std::vector<DrawRecord>& Draws() const { return draws; }
    void ClearLog();

    size_t LiveResourceCount() const { return resources.size(); }
    size_t LiveResourceCount(Pool pool) const;

    // Resource bookkeeping (called by GfxResource).
    void Track(GfxResource* resource);
    void Forget(GfxResource* resource);

  private:
    static constexpr uint32_t kStages = 8;

    DeviceCall& Log(CallKind kind, uint32_t index = 0, uint32_t state = 0, uint32_t value = 0);
    GfxResult RecordDraw(DrawRecord draw);
    void ResetState();

    std::unordered_map<GfxOp, uint32_t> failures;
    std::unordered_set<GfxResource*> resources;
    std::vector<DeviceCall> calls;
    std::vector<DrawRecord> draws;

    std::unordered_map<uint32_t, uint32_t> renderStates;
    std::map<uint32_t, Matrix> transforms;
    std::map<uint32_t, Light> lights;
    std::map<uint32_t, bool> lightEnabled;
    Material material;
    std::map<uint64_t, uint32_t> stageStates;
    std::map<uint64_t, uint32_t> samplerStates;
    Texture* textures[kStages] = {};
    uint32_t fvf = 0;
    std::map<uint32_t, StreamBinding> streams;
    IndexBuffer* indices = nullptr;

    uint32_t maxAnisotropy = 16;
    bool lost = false;
    bool inScene = false;
    bool capturesDrawData = false;
    uint32_t presentCount = 0;
    uint32_t resetCount = 0;
};

// Number of vertices a primitive count of the type uses.
uint32_t VertexCountFor(PrimitiveType type, uint32_t primitiveCount);

} // namespace plat
