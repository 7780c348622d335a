/*
 * Drives the graphics device through buffer locks, device loss, draws and state changes, then
 * reads back buffer contents, current states, the call log and the draw records. Each test owns
 * the references it gets from the create calls and gives them up with Release. Failures are staged
 * with FailNext and MarkLost. A draw from buffers is set up by filling them, binding them and
 * opening a scene; an accepted one leaves a record in Draws, which holds copies or references
 * depending on CaptureDrawData.
 */
#include "platform/gfx/Device.h"
#include "platform/gfx/Buffer.h"
#include "platform/gfx/Effect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace plat;

namespace
{

// The caller owns the reference returned. EXPECT is used because the ASSERT macros need a void
// function, so a failed creation is reported and the test goes on with the pointer as it is.
VertexBuffer* MakeVertexBuffer(Device& device, uint32_t length, Pool pool = Pool::Managed)
{
    VertexBuffer* buffer = nullptr;
    EXPECT_EQ(device.CreateVertexBuffer(length, kUsageWriteOnly, kFvfVertex48, pool, &buffer), kOk);
    return buffer;
}

Effect* MakeEffect(Device& device)
{
    const std::string text = "float4x4 m; technique T { pass P {} }";
    Effect* effect = nullptr;
    EXPECT_EQ(CreateEffect(device, text.data(), text.size(), nullptr, &effect), kOk);
    return effect;
}

} // namespace

TEST(GfxBuffer, LockRulesAndFailures)
{
    Device device;
    // Starts as a non-null dummy that is never dereferenced, so the null check below proves that
    // the refused call cleared it.
    VertexBuffer* none = reinterpret_cast<VertexBuffer*>(1);
    EXPECT_EQ(device.CreateVertexBuffer(0, 0, kFvfVertex48, Pool::Managed, &none), kGfxInvalidCall);
    EXPECT_EQ(none, nullptr);

    VertexBuffer* buffer = MakeVertexBuffer(device, 96);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, kLockDiscard), kOk); // 0 locks the whole buffer
    std::memset(data, 0xAB, 96);
    void* again = nullptr;
    // A buffer takes one lock at a time: a second is refused and hands out no pointer, while the
    // first stays in force until Unlock.
    EXPECT_EQ(buffer->Lock(0, 0, &again, 0), kGfxInvalidCall);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(buffer->Unlock(), kOk);
    EXPECT_EQ(buffer->Unlock(), kGfxInvalidCall);
    EXPECT_EQ(buffer->Data()[95], 0xAB);
    EXPECT_EQ(buffer->GetLastLockFlags(), kLockDiscard);

    struct Range
    {
        uint32_t offset, size;
        GfxResult expected;
    };
    // The buffer has 96 bytes. 48+48 ends exactly there, 48+49 ends at 97, and offset 97 is
    // outside even with size 0. 0xFFFFFFF0+32 would wrap to 16 in 32-bit arithmetic and look
    // valid, so the check must not rely on such a sum.
    for (const Range& range :
         {Range{48, 48, kOk}, Range{48, 49, kGfxInvalidCall}, Range{97, 0, kGfxInvalidCall},
          Range{0xFFFFFFF0u, 32, kGfxInvalidCall}})
    {
        EXPECT_EQ(buffer->Lock(range.offset, range.size, &data, 0), range.expected)
            << range.offset << "+" << range.size;
        // Needed after the range that locks, or the next Lock would be refused as a second one.
        // After a refused range it merely returns an error, which is ignored.
        buffer->Unlock();
    }

    // Arms one failure for this kind of call. The lock that fails must leave the buffer unlocked,
    // so that the next one can succeed.
    device.FailNext(GfxOp::LockVertexBuffer);
    EXPECT_EQ(buffer->Lock(0, 0, &data, 0), kGfxInvalidCall);
    EXPECT_FALSE(buffer->IsLocked());
    EXPECT_EQ(buffer->Lock(0, 0, &data, 0), kOk); // only the next lock failed
    buffer->Unlock();

    device.FailNext(GfxOp::CreateIndexBuffer);
    IndexBuffer* indices = nullptr;
    EXPECT_LT(device.CreateIndexBuffer(12, 0, Format::Index16, Pool::Managed, &indices), 0);
    EXPECT_EQ(indices, nullptr);

    // The index buffer that failed to be created is not counted; the vertex buffer alone is left.
    EXPECT_EQ(device.LiveResourceCount(), 1u);
    buffer->Release();
    EXPECT_EQ(device.LiveResourceCount(), 0u);
}

TEST(GfxDevice, LostAndResetFollowThePools)
{
    Device device;
    VertexBuffer* managed = MakeVertexBuffer(device, 4);
    VertexBuffer* dynamic = MakeVertexBuffer(device, 4, Pool::Default);
    Effect* effect = MakeEffect(device);
    for (VertexBuffer* buffer : {managed, dynamic})
    {
        void* data = nullptr;
        buffer->Lock(0, 0, &data, 0);
        // A non-zero fill, so that contents wiped by the loss can be told from contents kept.
        std::memset(data, 7, 4);
        buffer->Unlock();
    }
    device.SetRenderState(RenderState::Lighting, 1);

    // After the loss, Present reports the device as lost while TestCooperativeLevel already says
    // it can be reset. The managed buffer keeps its bytes; the default-pool one reads as zeros.
    device.MarkLost();
    EXPECT_EQ(device.TestCooperativeLevel(), kGfxDeviceNotReset);
    EXPECT_EQ(device.Present(), kGfxDeviceLost);
    EXPECT_FALSE(managed->ContentsLost());
    EXPECT_EQ(managed->Data()[0], 7);
    EXPECT_TRUE(dynamic->ContentsLost());
    EXPECT_EQ(dynamic->Data()[0], 0);

    EXPECT_EQ(device.Reset(), kGfxInvalidCall); // default-pool buffer still alive
    dynamic->Release();
    EXPECT_EQ(device.Reset(), kGfxInvalidCall); // effect not told of the loss
    effect->OnLostDevice();
    EXPECT_EQ(device.Reset(), kOk);
    EXPECT_EQ(device.TestCooperativeLevel(), kOk);
    EXPECT_EQ(device.GetRenderState(RenderState::Lighting), 0u); // reset drops the states
    // The effect is told of the loss before Reset and of the recovery after it, and counts each
    // notice once.
    effect->OnResetDevice();
    EXPECT_EQ(effect->GetLostCount(), 1u);
    EXPECT_EQ(effect->GetResetCount(), 1u);
    EXPECT_EQ(device.Calls().back().kind, CallKind::Reset);
    managed->Release();
    effect->Release();
}

TEST(GfxDevice, ResourcesOutliveTheirDevice)
{
    VertexBuffer* buffer = nullptr;
    {
        Device device;
        buffer = MakeVertexBuffer(device, 8);
        // The device goes away here with the buffer still bound and still referenced by the test.
        // The buffer stays a valid object that can be released, but it can no longer be locked.
        device.SetStreamSource(0, buffer, 0, 8);
    }
    void* data = nullptr;
    EXPECT_EQ(buffer->Lock(0, 0, &data, 0), kGfxInvalidCall);
    buffer->Release();

    Device device;
    VertexBuffer* bound = MakeVertexBuffer(device, 8);
    device.SetStreamSource(0, bound, 0, 8);
    // Drops the last reference while the buffer is bound. The binding does not keep it alive, so
    // the device has to clear the stream itself.
    bound->Release();
    EXPECT_EQ(device.GetStreamSource(0).buffer, nullptr); // no dangling binding
}

TEST(GfxDevice, DrawsKeepTheirVerticesAndIndices)
{
    Device device;
    device.CaptureDrawData(true);
    // Room for four vertices of four bytes, each holding a number that tells which vertex a record
    // was copied from.
    VertexBuffer* vertices = MakeVertexBuffer(device, 4 * 4);
    IndexBuffer* indices = nullptr;
    ASSERT_EQ(device.CreateIndexBuffer(6 * 2, 0, Format::Index16, Pool::Managed, &indices), kOk);
    void* data = nullptr;
    vertices->Lock(0, 0, &data, 0);
    const uint32_t values[4] = {10, 11, 12, 13};
    std::memcpy(data, values, sizeof values);
    vertices->Unlock();
    indices->Lock(0, 0, &data, 0);
    const uint16_t triangles[6] = {1, 2, 3, 3, 2, 1};
    std::memcpy(data, triangles, sizeof triangles);
    indices->Unlock();
    device.SetStreamSource(0, vertices, 0, 4);
    device.SetIndices(indices);
    device.SetFVF(kFvfVertex48);

    EXPECT_EQ(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 1, 3, 0, 2),
              kGfxInvalidCall); // outside a scene
    ASSERT_EQ(device.BeginScene(), kOk);
    EXPECT_EQ(device.BeginScene(), kGfxInvalidCall);
    // Two triangles read indices 0 to 5, which name vertices 1 to 3: minimum index 1, three
    // vertices.
    ASSERT_EQ(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 1, 3, 0, 2), kOk);
    // Starting at index 2, two triangles need indices up to 7, and the buffer has 6.
    EXPECT_EQ(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 1, 3, 2, 2),
              kGfxInvalidCall); // indices past the buffer
    // From vertex 2 a triangle needs vertices 2 to 4, one past the last. The line below needs just
    // 2 and 3, so it fits.
    EXPECT_EQ(device.DrawPrimitive(PrimitiveType::TriangleList, 2, 1), kGfxInvalidCall);
    ASSERT_EQ(device.DrawPrimitive(PrimitiveType::LineList, 2, 1), kOk);
    EXPECT_EQ(device.EndScene(), kOk);

    ASSERT_EQ(device.Draws().size(), 2u);
    const DrawRecord& indexed = device.Draws()[0];
    // The indices are copied as they were, not rebased: index 1 refers to the first vertex copied,
    // so a reader subtracts the minimum index.
    EXPECT_EQ(indexed.indices, (std::vector<uint32_t>{1, 2, 3, 3, 2, 1}));
    EXPECT_EQ(indexed.fvf, kFvfVertex48);
    uint32_t first = 0;
    std::memcpy(&first, indexed.vertices.data(), 4);
    EXPECT_EQ(first, 11u); // vertices start at minIndex
    EXPECT_EQ(indexed.vertices.size(), 12u);
    const DrawRecord& lines = device.Draws()[1];
    std::memcpy(&first, lines.vertices.data(), 4);
    EXPECT_EQ(first, 12u);
    EXPECT_FALSE(lines.indexed);

    // Editing the buffer afterwards does not change what was drawn.
    vertices->Lock(0, 0, &data, 0);
    std::memset(data, 0, 16);
    vertices->Unlock();
    std::memcpy(&first, device.Draws()[0].vertices.data(), 4);
    EXPECT_EQ(first, 11u);
    vertices->Release();
    indices->Release();
}

// Unless asked to capture, a draw from buffers is recorded by reference: the buffers, where in
// them it starts and its counts, and no copy. Draws from the caller's memory are still copied.
TEST(GfxDevice, DrawsFromBuffersAreRecordedByReferenceUnlessCaptured)
{
    Device device;
    EXPECT_FALSE(device.CapturesDrawData());
    VertexBuffer* vertices = MakeVertexBuffer(device, 8 * 4);
    IndexBuffer* indices = nullptr;
    ASSERT_EQ(device.CreateIndexBuffer(9 * 2, 0, Format::Index16, Pool::Managed, &indices), kOk);
    // The stream starts four bytes into the buffer, so that the recorded offsets show whether the
    // stream offset was added.
    device.SetStreamSource(0, vertices, 4, 4);
    device.SetIndices(indices);
    ASSERT_EQ(device.BeginScene(), kOk);
    // Base vertex 1 plus minimum index 2 makes vertex 3 the first one used, at byte 4 + 3 * 4 =
    // 16. The draw starts at index 3 and takes six, up to the end of the nine.
    ASSERT_EQ(device.DrawIndexedPrimitive(PrimitiveType::TriangleList, 1, 2, 3, 3, 2), kOk);
    ASSERT_EQ(device.DrawPrimitive(PrimitiveType::LineList, 5, 1), kOk);
    const uint16_t upIndices[3] = {0, 1, 2};
    const uint32_t upVertices[3] = {7, 8, 9};
    ASSERT_EQ(device.DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 3, 1, upIndices,
                                            Format::Index16, upVertices, 4),
              kOk);

    ASSERT_EQ(device.Draws().size(), 3u);
    const DrawRecord& indexed = device.Draws()[0];
    EXPECT_EQ(indexed.vertexBuffer, vertices);
    EXPECT_EQ(indexed.vertexOffset, 4u + (1u + 2u) * 4u) << "stream offset, base and min index";
    EXPECT_EQ(indexed.vertexCount, 3u);
    EXPECT_EQ(indexed.indexBuffer, indices);
    EXPECT_EQ(indexed.startIndex, 3u);
    EXPECT_EQ(indexed.indexCount, 6u);
    EXPECT_TRUE(indexed.vertices.empty());
    EXPECT_TRUE(indexed.indices.empty());
    const DrawRecord& lines = device.Draws()[1];
    EXPECT_EQ(lines.vertexBuffer, vertices);
    // Vertex 5 starts at byte 24, and the line's two vertices end at byte 32, the end of the
    // buffer.
    EXPECT_EQ(lines.vertexOffset, 4u + 5u * 4u);
    EXPECT_EQ(lines.indexBuffer, nullptr);
    EXPECT_TRUE(lines.vertices.empty());
    const DrawRecord& user = device.Draws()[2];
    EXPECT_EQ(user.vertexBuffer, nullptr);
    EXPECT_EQ(user.indices, (std::vector<uint32_t>{0, 1, 2}));
    // Three vertices of four bytes, copied although capturing is off, since there is no buffer to
    // refer to.
    EXPECT_EQ(user.vertices.size(), 12u);
    vertices->Release();
    indices->Release();
}

TEST(GfxDevice, KeepsStatesAsCurrentValuesAndAsLog)
{
    Device device;
    device.SetRenderState(RenderState::ZEnable, 1);
    device.SetRenderState(RenderState::ZEnable, 0);
    device.SetSamplerState(1, SamplerState::MagFilter, gfxval::kFilterLinear);
    Light light;
    light.type = LightType::Directional;
    light.direction = {0, 0, -1};
    device.SetLight(3, light);
    device.LightEnable(3, true);
    // Stage 8 is out of range. The call is refused and must leave no trace in the log counted
    // below.
    EXPECT_EQ(device.SetTextureStageState(8, StageState::ColorOp, 1), kGfxInvalidCall);

    EXPECT_EQ(device.GetRenderState(RenderState::ZEnable), 0u);
    EXPECT_EQ(device.GetSamplerState(1, SamplerState::MagFilter), gfxval::kFilterLinear);
    // Sampler 0 was never set, so the value given to sampler 1 must not show up here.
    EXPECT_EQ(device.GetSamplerState(0, SamplerState::MagFilter), 0u);
    Light read;
    ASSERT_EQ(device.GetLight(3, read), kOk);
    EXPECT_EQ(read, light);
    EXPECT_TRUE(device.IsLightEnabled(3));
    EXPECT_FALSE(device.IsLightEnabled(2));
    EXPECT_EQ(device.GetLight(2, read), kGfxInvalidCall);

    const auto& calls = device.Calls();
    ASSERT_EQ(calls.size(), 5u); // the rejected stage state is not logged
    // The log keeps both writes of ZEnable in order, while GetRenderState gives just the latest.
    EXPECT_EQ(calls[0].value, 1u);
    EXPECT_EQ(calls[1].value, 0u);
    EXPECT_EQ(calls[2].kind, CallKind::SamplerState);
    EXPECT_EQ(calls[2].index, 1u);
    EXPECT_EQ(calls[3].light.type, LightType::Directional);
    EXPECT_EQ(calls[4].kind, CallKind::LightEnable);
}
