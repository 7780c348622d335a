/*
 * Tests an object that keeps source and drawn vertices, copies them into device buffers and draws
 * them with or without an effect. Results are read from the test device, which records its draws
 * and can be told to fail a given operation. Uploading and loading go through the render object's
 * device, drawing through the vertex drawer's, so a test can take away one and leave the other.
 * Failed loads are also checked through the reports the fixture collects.
 */
#include "SkyFixture.h"

#include "DynamicSky/VertexObject.h"

#include <cstring>

namespace
{

// The texture coordinates repeat x and y, so a transform that wrongly touched them would show.
CPVertex At(float x, float y, float z, uint32_t colour = 0xFF102030u)
{
    CPVertex v;
    v.position = {x, y, z};
    v.normal = {0.0f, 0.0f, 1.0f};
    v.diffuse = colour;
    v.uv0 = {x, y};
    return v;
}

// A unit square as two triangles that share the diagonal from corner 0 to corner 2.
const std::vector<CPVertex> kQuad = {At(0, 0, 0), At(1, 0, 0), At(1, 1, 0), At(0, 1, 0)};
const std::vector<uint16_t> kQuadIndices = {0, 1, 2, 0, 2, 3};

// The record holds raw bytes, so the vertex is copied out rather than read through a cast pointer.
// The index must be below the draw's vertex count.
CPVertex DrawnVertex(const plat::DrawRecord& draw, size_t i)
{
    CPVertex v;
    std::memcpy(&v, draw.vertices.data() + i * sizeof(CPVertex), sizeof(CPVertex));
    return v;
}

class VertexObjectTest : public SkyTest
{
  protected:
    // The base runs first because it readies the device and hands it to the drawer. Capturing has
    // to be on before a draw for its vertex and index data to be there to compare, and draws
    // belong inside a scene, as in Direct3D.
    void SetUp() override
    {
        SkyTest::SetUp();
        device.CaptureDrawData(true);
        device.BeginScene();
    }
};

} // namespace

TEST_F(VertexObjectTest, UploadFillsManagedBuffersAndDrawsWithoutEffect)
{
    CVertexObject object;
    EXPECT_EQ(object.Upload(kQuad, kQuadIndices, false), plat::kOk);
    ASSERT_NE(object.GetVertexBuffer(), nullptr);
    ASSERT_NE(object.GetIndexBuffer(), nullptr);
    // 960000 bytes hold 20000 vertices of 48 bytes, and 120000 hold 60000 indices of two bytes.
    // The quad needs only 192 and 12, so the buffers are made at full size whatever the first
    // upload brings.
    EXPECT_EQ(object.GetVertexBuffer()->GetLength(), 960000u);
    EXPECT_EQ(object.GetIndexBuffer()->GetLength(), 120000u);
    EXPECT_EQ(object.GetVertexBuffer()->GetPool(), plat::Pool::Managed);
    EXPECT_EQ(object.GetVertexBuffer()->GetUsage(), plat::kUsageWriteOnly);
    EXPECT_EQ(object.GetIndexBuffer()->GetFormat(), plat::Format::Index16);

    EXPECT_EQ(object.Draw(0.016f), plat::kOk);
    ASSERT_EQ(device.Draws().size(), 1u);
    const plat::DrawRecord& draw = device.Draws()[0];
    EXPECT_TRUE(draw.indexed);
    EXPECT_EQ(draw.fvf, plat::kFvfVertex48);
    EXPECT_EQ(draw.stride, 48u);
    EXPECT_EQ(draw.vertexCount, 4u);
    EXPECT_EQ(draw.primitiveCount, 2u);
    EXPECT_EQ(draw.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(DrawnVertex(draw, 2).position, (plat::Vector3{1, 1, 0}));
    EXPECT_EQ(DrawnVertex(draw, 2).diffuse, 0xFF102030u);

    // A second upload refills the same buffers.
    const plat::VertexBuffer* buffer = object.GetVertexBuffer();
    object.Upload({At(5, 5, 5), At(6, 5, 5), At(6, 6, 5)}, {0, 1, 2}, false);
    EXPECT_EQ(object.GetVertexBuffer(), buffer);
    object.Draw(0.0f);
    // The newest record is the one to read, since the first draw is still in the log.
    EXPECT_EQ(DrawnVertex(device.Draws().back(), 0).position, (plat::Vector3{5, 5, 5}));
}

TEST_F(VertexObjectTest, TransformMovesDrawnPositionsOnlyAndKeepDrawnSurvivesUpload)
{
    CVertexObject object;
    object.Upload(kQuad, kQuadIndices, false);
    // Scaling applies first: corner (1, 1, 0) becomes (2, 2, 0), then moves to (12, 2, 0). The
    // other order would give x = 22.
    object.TransformVertices(plat::MatrixScaling(2, 2, 2) * plat::MatrixTranslation(10, 0, 0));
    const std::vector<CPVertex>& drawn = object.GetDrawnVertices();
    EXPECT_EQ(drawn[2].position, (plat::Vector3{12, 2, 0}));
    EXPECT_EQ(drawn[2].normal, (plat::Vector3{0, 0, 1}));
    EXPECT_EQ(drawn[2].uv0, (plat::Vector2{1, 1}));
    EXPECT_EQ(object.GetSourceVertices()[2].position, (plat::Vector3{1, 1, 0}));

    // With true, the moved positions outlive the upload although the source is passed in again.
    // With false, further down, the drawn copy is taken from the source anew and x falls back from
    // 12 to 1.
    object.Upload(object.GetSourceVertices(), object.GetIndices(), true);
    object.Draw(0.0f);
    EXPECT_EQ(DrawnVertex(device.Draws().back(), 2).position, (plat::Vector3{12, 2, 0}));
    object.Upload(object.GetSourceVertices(), object.GetIndices(), false);
    EXPECT_EQ(object.GetDrawnVertices()[2].position, (plat::Vector3{1, 1, 0}));
}

TEST_F(VertexObjectTest, UploadNeverWritesMoreThanTheBuffersHold)
{
    CVertexObject object;
    // Seven vertices and five indices too many. The surplus is dropped without an error, and the
    // counts used for drawing are the clipped ones.
    const std::vector<CPVertex> vertices(CVertexObject::kMaxVertices + 7, At(1, 2, 3));
    const std::vector<uint16_t> indices(CVertexObject::kMaxIndices + 5, 1);
    EXPECT_EQ(object.Upload(vertices, indices, false), plat::kOk);
    EXPECT_EQ(object.GetUploadedVertexCount(), CVertexObject::kMaxVertices);
    EXPECT_EQ(object.GetUploadedIndexCount(), CVertexObject::kMaxIndices);
    object.Draw(0.0f);
    ASSERT_EQ(device.Draws().size(), 1u);
    EXPECT_EQ(device.Draws()[0].vertexCount, CVertexObject::kMaxVertices);
    EXPECT_EQ(device.Draws()[0].primitiveCount, CVertexObject::kMaxIndices / 3);
}

TEST_F(VertexObjectTest, MissingDeviceOrBuffersFailCleanly)
{
    CVertexObject object;
    // Never uploaded: the draw gets no buffers, no vertices and no primitives, and fails.
    EXPECT_LT(object.Draw(0.0f), 0);
    EXPECT_TRUE(device.Draws().empty());

    // Only the render object loses its device here; the drawer keeps its own. It is put back below
    // because the next steps create buffers.
    render->SetDevice(nullptr);
    EXPECT_EQ(object.Upload(kQuad, kQuadIndices, false), plat::kFail);
    EXPECT_EQ(object.GetVertexBuffer(), nullptr);
    EXPECT_EQ(object.LoadTexture("anything.tga"), plat::kFail);
    render->SetDevice(&device);

    // If one buffer of the pair cannot be made, neither may remain: both pointers are null and the
    // device counts no live resource. The upload after this must still be able to create them.
    device.FailNext(plat::GfxOp::CreateIndexBuffer);
    EXPECT_EQ(object.Upload(kQuad, kQuadIndices, false), plat::kFail);
    EXPECT_EQ(object.GetVertexBuffer(), nullptr);
    EXPECT_EQ(object.GetIndexBuffer(), nullptr);
    EXPECT_EQ(device.LiveResourceCount(), 0u);

    // A failed lock skips its copy and leaves the object usable.
    device.FailNext(plat::GfxOp::LockVertexBuffer);
    EXPECT_EQ(object.Upload(kQuad, kQuadIndices, false), plat::kOk);
    // Each buffer keeps its own count, so the failed vertex copy leaves 0 there while the indices
    // still reach 6.
    EXPECT_EQ(object.GetUploadedVertexCount(), 0u);
    EXPECT_EQ(object.GetUploadedIndexCount(), 6u);

    GetVertexDrawer().SetDevice(nullptr);
    // Counting before the draw shows that Draw gives up without making a single device call.
    const size_t calls = device.Calls().size();
    EXPECT_EQ(object.Draw(0.0f), plat::kFail);
    EXPECT_EQ(device.Calls().size(), calls);
}

TEST_F(VertexObjectTest, EffectsDrawPassByPassWithTheTexture)
{
    Write("sky/two.fx", kTwoPassEffect);
    CopyFixture("images/rgb3x3.tga", "sky/cloud.tga");
    CVertexObject object;
    EXPECT_EQ(object.LoadEffect("sky/two.fx"), plat::kOk);
    EXPECT_EQ(object.LoadTexture("sky/cloud.tga"), plat::kOk);
    ASSERT_NE(object.GetTexture(), nullptr);
    object.Upload(kQuad, {0, 1, 2, 0, 2, 3, 0}, false); // a trailing partial triangle

    EXPECT_EQ(object.Draw(0.0f), plat::kOk);
    // One Draw call gives two records, one for each pass of the effect.
    ASSERT_EQ(device.Draws().size(), 2u);
    // Seven indices divided by three give two whole triangles; the odd index is ignored.
    EXPECT_EQ(device.Draws()[1].primitiveCount, 2u);
    plat::Effect* effect = object.GetEffect(0);
    // The texture must reach the effect through its tex0 parameter, as the very object LoadTexture
    // stored.
    EXPECT_EQ(effect->GetTexture(effect->GetParameterByName("tex0")), object.GetTexture());

    // The second slot selected but empty: bound, not drawn.
    object.SetUseSecondEffect(true);
    // Clears the two earlier draws, so the empty log below speaks for this Draw alone.
    device.ClearLog();
    // The slots differ here: an empty first slot draws without an effect, but an empty second slot
    // makes Draw fail.
    EXPECT_EQ(object.Draw(0.0f), plat::kFail);
    EXPECT_TRUE(device.Draws().empty());
    EXPECT_EQ(device.GetStreamSource(0).buffer, object.GetVertexBuffer());
    EXPECT_EQ(device.GetIndices(), object.GetIndexBuffer());

    EXPECT_EQ(object.LoadSecondEffect("sky/two.fx"), plat::kOk);
    EXPECT_EQ(object.Draw(0.0f), plat::kOk);
    EXPECT_EQ(device.Draws().size(), 2u);

    object.OnLostDevice();
    object.OnResetDevice();
    // Both notices must reach both slots, whichever is selected. One counter is read from each:
    // lost on the first, reset on the second.
    EXPECT_EQ(object.GetEffect(0)->GetLostCount(), 1u);
    EXPECT_EQ(object.GetEffect(1)->GetResetCount(), 1u);
}

TEST_F(VertexObjectTest, LoaderFailures)
{
    CopyFixture("images/rgb3x3.tga", "sky/cloud.tga");
    // This file exists and can be read, so loading gets as far as the device, unlike the missing
    // one.
    Write("sky/broken.tga", "not an image at all");
    Write("sky/broken.fx", "technique {");
    Write("sky/two.fx", kTwoPassEffect);
    CVertexObject object;
    object.LoadTexture("sky/cloud.tga");
    // Kept to show that a failed load leaves the very same texture in place.
    plat::Texture* kept = object.GetTexture();

    // An unreadable texture is a failure, reported nowhere; the slot keeps its texture.
    EXPECT_EQ(object.LoadTexture("sky/missing.tga"), plat::kFail);
    EXPECT_EQ(object.GetTexture(), kept);
    EXPECT_TRUE(reports.empty());
    // A texture the device cannot make is reported under this file's name.
    EXPECT_LT(object.LoadTexture("sky/broken.tga"), 0);
    EXPECT_EQ(object.GetTexture(), kept);
    ASSERT_EQ(reports.size(), 1u);
    // Searching backwards from position 0 tests only the start of the text, so whatever follows
    // the first line is left open. The number tells the loaders apart: 50 for the texture, 114 for
    // the first effect, 149 for the second.
    EXPECT_EQ(reports[0].rfind("DXError if DynamicSky/VertexObject on line 50\n", 0), 0u);

    // Effects: the slot is emptied first; a missing file is named, a bad compile reported.
    object.LoadEffect("sky/two.fx");
    EXPECT_EQ(object.LoadEffect("sky/missing.fx"), plat::kFail);
    // Unlike the texture, the effect that loaded well just before is gone after the failure.
    EXPECT_EQ(object.GetEffect(0), nullptr);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], "Could not read the sky effect sky/missing.fx");
    EXPECT_LT(object.LoadSecondEffect("sky/broken.fx"), 0);
    EXPECT_EQ(object.GetEffect(1), nullptr);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[2].rfind("DXError if DynamicSky/VertexObject on line 149\n", 0), 0u);
    EXPECT_LT(object.LoadEffect("sky/broken.fx"), 0);
    EXPECT_EQ(reports.back().rfind("DXError if DynamicSky/VertexObject on line 114\n", 0), 0u);

    // Without an effect the first slot still draws once.
    object.Upload(kQuad, kQuadIndices, false);
    // The failed loads above left the first slot empty, so this is the plain draw: one record, not
    // one per pass.
    EXPECT_EQ(object.Draw(0.0f), plat::kOk);
    EXPECT_EQ(device.Draws().size(), 1u);
}
