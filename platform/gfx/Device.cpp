/*
 * Models a device in the manner of Direct3D 9 that records what it is told instead of drawing.
 * Setters store the current state and append an entry to calls; draws are checked against the
 * bound buffers and go through RecordDraw into draws, with a call entry pointing at them. Draws
 * need an open scene, between BeginScene and EndScene. Resources are held in a set, so the device
 * can tell them of its loss, clear bindings to those that go away and refuse a Reset while some
 * still stand in the way.
 */
#include "platform/gfx/Device.h"

#include "platform/gfx/Buffer.h"
#include "platform/gfx/Effect.h"
#include "platform/gfx/Texture.h"

#include <cstring>
#include <span>

namespace plat
{

namespace
{

constexpr uint32_t kSamplers = 16;
constexpr size_t kLogRoom = 4096;

// Puts the stage in the upper half so that pairs cannot collide: stage 1, state 7 becomes
// 0x100000007.
uint64_t StageKey(uint32_t stage, uint32_t state)
{
    return uint64_t{stage} << 32 | state;
}

// A state kept per stage or sampler; unset states read as 0.
uint32_t LookUpState(const std::map<uint64_t, uint32_t>& states, uint32_t stage, uint32_t state)
{
    auto found = states.find(StageKey(stage, state));
    return found == states.end() ? 0 : found->second;
}

// Gives recorded indices one width whatever the source had. The bytes are copied with memcpy
// because the source address need not be aligned for 16-bit or 32-bit reads.
std::vector<uint32_t> WidenIndices(const uint8_t* raw, uint32_t count, uint32_t indexSize)
{
    std::vector<uint32_t> widened(count);
    if (indexSize == 4)
    {
        std::memcpy(widened.data(), raw, size_t{count} * 4);
        return widened;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        uint16_t value = 0;
        std::memcpy(&value, raw + size_t{i} * 2, 2);
        widened[i] = value;
    }
    return widened;
}

} // namespace

// Also gives the index count for indexed draws. Four triangles need 12 vertices as a list and 6 as
// a strip or fan. No primitives give 0, not 1 or 2, and the draw methods refuse on that 0.
uint32_t VertexCountFor(PrimitiveType type, uint32_t count)
{
    switch (type)
    {
    case PrimitiveType::PointList:
        return count;
    case PrimitiveType::LineList:
        return count * 2;
    case PrimitiveType::LineStrip:
        return count ? count + 1 : 0;
    case PrimitiveType::TriangleList:
        return count * 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan:
        return count ? count + 2 : 0;
    }
    return 0;
}

// Room for a busy frame's log from the start: the host clears the log every frame and keeps
// its room, and growing it in the first frame drawn would make that frame the slowest.
Device::Device()
{
    calls.reserve(kLogRoom);
    draws.reserve(kLogRoom / 4);
}

// Resources may outlive the device. Clearing their pointer lets them notice: Buffer::Lock, for
// one, refuses once its device is null.
Device::~Device()
{
    for (GfxResource* resource : resources)
        resource->device = nullptr;
}

// Adds to failures still pending, so two calls with 1 make the next two operations of that kind
// fail.
void Device::FailNext(GfxOp op, uint32_t times)
{
    failures[op] += times;
}

// Asking uses up one failure, so callers ask once per operation and after their argument checks; a
// create call refused for its arguments leaves the injected failure for the next valid one.
bool Device::ConsumeFailure(GfxOp op)
{
    auto found = failures.find(op);
    if (found == failures.end() || found->second == 0)
        return false;
    --found->second;
    return true;
}

void Device::Track(GfxResource* resource)
{
    resources.insert(resource);
}

// The bindings are plain pointers, so a resource that goes away must be taken out of each of them,
// or a later draw would read freed memory. A texture may sit in several stages and a buffer in
// several streams, so the loops do not stop at the first match.
void Device::Forget(GfxResource* resource)
{
    resources.erase(resource);
    for (Texture*& texture : textures)
        if (texture == resource)
            texture = nullptr;
    for (auto& [stream, binding] : streams)
        if (binding.buffer == resource)
            binding = {};
    if (indices == resource)
        indices = nullptr;
}

// Effects are left out whatever their pool, since Reset judges them by IsLost instead.
size_t Device::LiveResourceCount(Pool pool) const
{
    size_t count = 0;
    for (const GfxResource* resource : resources)
        count += resource->GetPool() == pool && resource->GetKind() != GfxResource::Kind::Effect;
    return count;
}

// A second call before Reset does nothing, so resources hear of a loss once. An OnDeviceLost
// override must not create or destroy resources, because the loop is walking the set that Track
// and Forget change.
void Device::MarkLost()
{
    if (lost)
        return;
    lost = true;
    for (GfxResource* resource : resources)
        resource->OnDeviceLost();
}

// A lost device is reported as ready for Reset straight away, while Present answers kGfxDeviceLost
// for the same state.
GfxResult Device::TestCooperativeLevel() const
{
    return lost ? kGfxDeviceNotReset : kOk;
}

// Before calling this, default-pool resources must be gone and effects must have been told of the
// loss. The checks finish before anything changes, so a refused Reset leaves the device lost and
// its state as it was. It also works on a device that is not lost.
GfxResult Device::Reset()
{
    for (const GfxResource* resource : resources)
    {
        if (resource->GetPool() == Pool::Default)
            return kGfxInvalidCall;
        if (resource->GetKind() == GfxResource::Kind::Effect &&
            !static_cast<const Effect*>(resource)->IsLost())
            return kGfxInvalidCall;
    }
    lost = false;
    inScene = false;
    ++resetCount;
    // Bindings go too, so textures, streams and indices have to be set again before drawing.
    ResetState();
    Log(CallKind::Reset);
    return kOk;
}

// Empties the stored state without log entries of its own; a reader of the log must take the Reset
// entry as the point where states return to 0, transforms to identity and lights to off.
void Device::ResetState()
{
    renderStates.clear();
    transforms.clear();
    lights.clear();
    lightEnabled.clear();
    material = {};
    stageStates.clear();
    samplerStates.clear();
    for (Texture*& texture : textures)
        texture = nullptr;
    fvf = 0;
    streams.clear();
    indices = nullptr;
}

// The out pointer is cleared first, so the caller holds null after a later refusal. Bad arguments
// answer kGfxInvalidCall and an injected failure answers kOutOfMemory, which lets callers tell the
// two apart.
GfxResult Device::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t vertexFvf, Pool pool,
                                     VertexBuffer** buffer)
{
    if (!buffer)
        return kGfxInvalidCall;
    *buffer = nullptr;
    if (length == 0)
        return kGfxInvalidCall;
    if (ConsumeFailure(GfxOp::CreateVertexBuffer))
        return kOutOfMemory;
    *buffer = new VertexBuffer(this, length, usage, vertexFvf, pool);
    return kOk;
}

GfxResult Device::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                    IndexBuffer** buffer)
{
    if (!buffer)
        return kGfxInvalidCall;
    *buffer = nullptr;
    // Other formats have to stop here: GetIndexSize would treat them as 16-bit.
    if (length == 0 || (format != Format::Index16 && format != Format::Index32))
        return kGfxInvalidCall;
    if (ConsumeFailure(GfxOp::CreateIndexBuffer))
        return kOutOfMemory;
    *buffer = new IndexBuffer(this, length, usage, format, pool);
    return kOk;
}

GfxResult Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                Format format, Pool pool, Texture** texture)
{
    if (!texture)
        return kGfxInvalidCall;
    *texture = nullptr;
    if (width == 0 || height == 0 || width > kMaxImageEdge || height > kMaxImageEdge)
        return kGfxInvalidCall;
    if (ConsumeFailure(GfxOp::CreateTexture))
        return kOutOfMemory;
    const uint32_t full = FullMipChain(width, height);
    // Zero levels asks for the full chain, and a count beyond it is cut to it instead of being
    // refused.
    const uint32_t count = levels == 0 || levels > full ? full : levels;
    *texture = new Texture(this, width, height, count, usage, format, pool, false);
    return kOk;
}

// The reference points into calls and holds until the next entry is added, so callers fill in
// extra fields at once and do not keep it.
DeviceCall& Device::Log(CallKind kind, uint32_t index, uint32_t state, uint32_t value)
{
    DeviceCall& call = calls.emplace_back();
    call.kind = kind;
    call.index = index;
    call.state = state;
    call.value = value;
    return call;
}

// Both lists must be cleared together, because a Draw entry stores its position in draws.
void Device::ClearLog()
{
    calls.clear();
    draws.clear();
}

// Setting the value a state already has is logged again, so the log shows the calls made and not
// just the changes.
GfxResult Device::SetRenderState(RenderState state, uint32_t value)
{
    renderStates[static_cast<uint32_t>(state)] = value;
    Log(CallKind::RenderState, 0, static_cast<uint32_t>(state), value);
    return kOk;
}

uint32_t Device::GetRenderState(RenderState state) const
{
    auto found = renderStates.find(static_cast<uint32_t>(state));
    return found == renderStates.end() ? 0 : found->second;
}

GfxResult Device::SetTransform(TransformKind kind, const Matrix& matrix)
{
    transforms[static_cast<uint32_t>(kind)] = matrix;
    Log(CallKind::Transform, static_cast<uint32_t>(kind)).matrix = matrix;
    return kOk;
}

// A transform that was never set, or was dropped by Reset, reads as identity.
Matrix Device::GetTransform(TransformKind kind) const
{
    auto found = transforms.find(static_cast<uint32_t>(kind));
    return found == transforms.end() ? Matrix::Identity() : found->second;
}

GfxResult Device::SetLight(uint32_t index, const Light& light)
{
    lights[index] = light;
    Log(CallKind::Light, index).light = light;
    return kOk;
}

// When the light was never set, the caller's light is left as it was.
GfxResult Device::GetLight(uint32_t index, Light& light) const
{
    auto found = lights.find(index);
    if (found == lights.end())
        return kGfxInvalidCall;
    light = found->second;
    return kOk;
}

// Kept apart from the light's values, so an index can be enabled before SetLight has given it any.
GfxResult Device::LightEnable(uint32_t index, bool enable)
{
    lightEnabled[index] = enable;
    Log(CallKind::LightEnable, index, 0, enable ? 1 : 0);
    return kOk;
}

bool Device::IsLightEnabled(uint32_t index) const
{
    auto found = lightEnabled.find(index);
    return found != lightEnabled.end() && found->second;
}

GfxResult Device::SetMaterial(const Material& newMaterial)
{
    material = newMaterial;
    Log(CallKind::Material).material = newMaterial;
    return kOk;
}

// A stage out of range is refused before storing, so it leaves neither state nor log entry.
GfxResult Device::SetTextureStageState(uint32_t stage, StageState state, uint32_t value)
{
    if (stage >= kStages)
        return kGfxInvalidCall;
    stageStates[StageKey(stage, static_cast<uint32_t>(state))] = value;
    Log(CallKind::StageState, stage, static_cast<uint32_t>(state), value);
    return kOk;
}

uint32_t Device::GetTextureStageState(uint32_t stage, StageState state) const
{
    return LookUpState(stageStates, stage, static_cast<uint32_t>(state));
}

GfxResult Device::SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value)
{
    if (sampler >= kSamplers)
        return kGfxInvalidCall;
    samplerStates[StageKey(sampler, static_cast<uint32_t>(state))] = value;
    Log(CallKind::SamplerState, sampler, static_cast<uint32_t>(state), value);
    return kOk;
}

uint32_t Device::GetSamplerState(uint32_t sampler, SamplerState state) const
{
    return LookUpState(samplerStates, sampler, static_cast<uint32_t>(state));
}

// Stores the bare pointer and takes no reference here; Forget clears it when the texture goes.
// Null unbinds the stage.
GfxResult Device::SetTexture(uint32_t stage, Texture* texture)
{
    if (stage >= kStages)
        return kGfxInvalidCall;
    textures[stage] = texture;
    Log(CallKind::Texture, stage).object = texture;
    return kOk;
}

Texture* Device::GetTexture(uint32_t stage) const
{
    return stage < kStages ? textures[stage] : nullptr;
}

GfxResult Device::SetFVF(uint32_t newFvf)
{
    fvf = newFvf;
    Log(CallKind::Fvf, 0, 0, newFvf);
    return kOk;
}

// Range and stride are not checked until a draw, since the buffer may be bound before it is
// filled. The draw methods here read stream 0.
GfxResult Device::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset,
                                  uint32_t stride)
{
    streams[stream] = {buffer, offset, stride};
    DeviceCall& call = Log(CallKind::StreamSource, stream, offset, stride);
    call.object = buffer;
    return kOk;
}

StreamBinding Device::GetStreamSource(uint32_t stream) const
{
    auto found = streams.find(stream);
    return found == streams.end() ? StreamBinding{} : found->second;
}

GfxResult Device::SetIndices(IndexBuffer* buffer)
{
    indices = buffer;
    Log(CallKind::Indices).object = buffer;
    return kOk;
}

GfxResult Device::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil)
{
    // The log entry's general fields are reused: state holds the stencil value and value holds the
    // flags.
    DeviceCall& call = Log(CallKind::Clear, 0, stencil, flags);
    call.color = color;
    call.z = z;
    return kOk;
}

GfxResult Device::BeginScene()
{
    // Scenes do not nest: a second begin is refused and leaves the first one open.
    if (inScene)
        return kGfxInvalidCall;
    inScene = true;
    Log(CallKind::BeginScene);
    return kOk;
}

GfxResult Device::EndScene()
{
    if (!inScene)
        return kGfxInvalidCall;
    inScene = false;
    Log(CallKind::EndScene);
    return kOk;
}

GfxResult Device::Present()
{
    // This is where a frame loop learns of the loss: draws and state calls still succeed on a lost
    // device. A refused present is neither counted nor logged.
    if (lost)
        return kGfxDeviceLost;
    ++presentCount;
    Log(CallKind::Present);
    return kOk;
}

// Stamps the vertex format and first texture in force now, since later calls may change them
// before the record is read. The draw is stored first, so its position is size - 1 when the log
// entry is made.
GfxResult Device::RecordDraw(DrawRecord draw)
{
    draw.fvf = fvf;
    draw.texture0 = textures[0];
    draws.push_back(std::move(draw));
    Log(CallKind::Draw).draw = draws.size() - 1;
    return kOk;
}

GfxResult Device::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t count)
{
    const StreamBinding stream = GetStreamSource(0);
    const uint32_t vertexCount = VertexCountFor(type, count);
    if (!inScene || !stream.buffer || stream.stride == 0 || vertexCount == 0)
        return kGfxInvalidCall;
    // Worked out in 64 bits so large starts cannot wrap. With offset 32, stride 32, start vertex
    // 10 and two listed triangles, begin is 352 and end is 352 + 6 * 32 = 544, which the buffer
    // must reach.
    const uint64_t begin = stream.offset + uint64_t{startVertex} * stream.stride;
    const uint64_t end = begin + uint64_t{vertexCount} * stream.stride;
    const std::span<const uint8_t> bytes = stream.buffer->Data();
    if (end > bytes.size())
        return kGfxInvalidCall;
    DrawRecord draw;
    draw.type = type;
    draw.primitiveCount = count;
    draw.stride = stream.stride;
    draw.vertexCount = vertexCount;
    draw.vertexBuffer = stream.buffer;
    // Fits 32 bits, because end was just checked against a buffer whose length is a 32-bit number.
    draw.vertexOffset = uint32_t(begin);
    // Without capture the record names the buffer and offset alone, so a reader sees whatever the
    // buffer holds by then.
    if (capturesDrawData)
        draw.vertices.assign(bytes.begin() + static_cast<ptrdiff_t>(begin),
                             bytes.begin() + static_cast<ptrdiff_t>(end));
    return RecordDraw(std::move(draw));
}

GfxResult Device::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                       uint32_t vertexCount, uint32_t startIndex, uint32_t count)
{
    const StreamBinding stream = GetStreamSource(0);
    const uint32_t indexCount = VertexCountFor(type, count);
    if (!inScene || !stream.buffer || !indices || stream.stride == 0 || indexCount == 0)
        return kGfxInvalidCall;
    // baseVertex may be negative, so the sums are signed; only a first vertex below 0 is refused.
    // With baseVertex -4, minIndex 10, 8 vertices, stride 16 and offset 0, first is 6 and the
    // range is bytes 96 to 224.
    const int64_t first = int64_t{baseVertex} + minIndex;
    const std::span<const uint8_t> vertexBytes = stream.buffer->Data();
    const int64_t begin = stream.offset + first * stream.stride;
    const int64_t end = begin + int64_t{vertexCount} * stream.stride;
    const uint32_t indexSize = indices->GetIndexSize();
    const uint64_t indexBegin = uint64_t{startIndex} * indexSize;
    const uint64_t indexEnd = indexBegin + uint64_t{indexCount} * indexSize;
    if (first < 0 || end > static_cast<int64_t>(vertexBytes.size()) ||
        indexEnd > indices->Data().size())
        return kGfxInvalidCall;
    DrawRecord draw;
    draw.type = type;
    draw.primitiveCount = count;
    draw.stride = stream.stride;
    draw.vertexCount = vertexCount;
    draw.minIndex = minIndex;
    draw.indexCount = indexCount;
    draw.indexed = true;
    draw.vertexBuffer = stream.buffer;
    draw.vertexOffset = uint32_t(begin);
    draw.indexBuffer = indices;
    draw.startIndex = startIndex;
    if (capturesDrawData)
    {
        // The copy starts at minIndex while the indices keep their values, so index i means
        // captured vertex i - minIndex.
        draw.vertices.assign(vertexBytes.begin() + begin, vertexBytes.begin() + end);
        draw.indices = WidenIndices(indices->Data().data() + indexBegin, indexCount, indexSize);
    }
    return RecordDraw(std::move(draw));
}

GfxResult Device::DrawPrimitiveUP(PrimitiveType type, uint32_t count, const void* vertices,
                                  uint32_t stride)
{
    const uint32_t vertexCount = VertexCountFor(type, count);
    if (!inScene || !vertices || stride == 0 || vertexCount == 0)
        return kGfxInvalidCall;
    DrawRecord draw;
    draw.type = type;
    draw.primitiveCount = count;
    draw.stride = stride;
    draw.vertexCount = vertexCount;
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    // Copied even when capturesDrawData is off: the memory belongs to the caller, who may reuse it
    // after the call, and there is no buffer for the record to name.
    draw.vertices.assign(bytes, bytes + size_t{vertexCount} * stride);
    return RecordDraw(std::move(draw));
}

// The sizes of the two arrays are not passed, so the caller must provide minIndex + vertexCount
// vertices and as many indices as the primitives use.
GfxResult Device::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex,
                                         uint32_t vertexCount, uint32_t count,
                                         const void* indexData, Format indexFormat,
                                         const void* vertices, uint32_t stride)
{
    const uint32_t indexCount = VertexCountFor(type, count);
    const bool validFormat = indexFormat == Format::Index16 || indexFormat == Format::Index32;
    if (!inScene || !vertices || !indexData || stride == 0 || indexCount == 0 || !validFormat)
        return kGfxInvalidCall;
    const uint32_t indexSize = indexFormat == Format::Index32 ? 4 : 2;
    DrawRecord draw;
    draw.type = type;
    draw.primitiveCount = count;
    draw.stride = stride;
    draw.vertexCount = vertexCount;
    draw.minIndex = minIndex;
    draw.indexCount = indexCount;
    draw.indexed = true;
    // Skips the vertices below minIndex, as the buffered draw does, so both kinds of record are
    // read the same way: subtract minIndex from an index to find its vertex.
    const auto* bytes = static_cast<const uint8_t*>(vertices) + size_t{minIndex} * stride;
    draw.vertices.assign(bytes, bytes + size_t{vertexCount} * stride);
    draw.indices = WidenIndices(static_cast<const uint8_t*>(indexData), indexCount, indexSize);
    return RecordDraw(std::move(draw));
}

} // namespace plat
