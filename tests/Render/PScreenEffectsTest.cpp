/*
 * Runs the full-screen passes against a device that records its calls, then reads the recorded
 * draws, vertices and render states back. The tests set the fade, motion blur and radial blur
 * values on the renderer, and Draw returns how many passes it made of them. The effects and the
 * renderer are linked both ways, since the renderer points at a vertex grid that the effects own.
 * The effects therefore have to be destroyed while the renderer still exists.
 */
#include "RenderFixture.h"

#include "Render/PScreenEffects.h"
#include "platform/gfx/Texture.h"

#include <cmath>

namespace
{
uint32_t Alpha(uint32_t colour)
{
    return colour >> 24;
}

// Reads vertex i out of the record's raw bytes, stepping by the recorded stride. The reference
// points into the record itself, and i is not checked.
const CPScreenVertex& Drawn(const plat::DrawRecord& draw, size_t i)
{
    return *reinterpret_cast<const CPScreenVertex*>(draw.vertices.data() + i * draw.stride);
}
} // namespace

class ScreenEffectsTest : public RenderTest
{
  protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // With a maximum of 255 a fade value reads directly as an alpha value.
        render->fadeMaximum = 255;
        effects = std::make_unique<CPScreenEffects>(*render);
        device.BeginScene();
        // Cleared after BeginScene, so that the log holds nothing but what a test's own Draw
        // causes.
        device.ClearLog();
    }

    void TearDown() override
    {
        // Destroying the effects clears the grid pointer in the renderer, so this has to come
        // before the base class takes the renderer down.
        effects.reset();
        RenderTest::TearDown();
    }

    // The scene's states are back after the effects.
    void ExpectSceneStates() const
    {
        EXPECT_EQ(device.GetRenderState(plat::RenderState::ZEnable), 1u);
        EXPECT_EQ(device.GetRenderState(plat::RenderState::AlphaBlendEnable), 0u);
        EXPECT_EQ(device.GetRenderState(plat::RenderState::Lighting), 1u);
        EXPECT_EQ(device.GetFVF(), plat::kFvfVertex48);
    }

    std::unique_ptr<CPScreenEffects> effects;
};

TEST_F(ScreenEffectsTest, NothingIsDrawnWhileNoEffectIsWanted)
{
    render->SetMotionBlurState(1, 0.0f, 255);
    render->fade = 0.0f;
    // A blur amount of 0 and a fade of 0 must leave the device alone altogether, without even a
    // state change.
    EXPECT_EQ(effects->Draw(), 0);
    EXPECT_TRUE(device.Calls().empty());
}

TEST_F(ScreenEffectsTest, FadeDarkensTheWholeScreenByItsShareOfTheMaximum)
{
    const struct
    {
        float fade;
        // The alpha is rounded, not cut off: 127.5 gives 128. A fade of 300 lies past the maximum
        // and stops at 255.
        uint32_t alpha;
    } cases[] = {{127.5f, 128}, {255.0f, 255}, {300.0f, 255}};
    for (const auto& c : cases)
    {
        device.ClearLog();
        render->fade = c.fade;
        ASSERT_EQ(effects->Draw(), 1);
        ASSERT_EQ(device.Draws().size(), 1u);
        const plat::DrawRecord& quad = device.Draws()[0];
        EXPECT_EQ(quad.type, plat::PrimitiveType::TriangleStrip);
        EXPECT_EQ(quad.fvf, plat::kFvfScreenVertex);
        EXPECT_EQ(quad.texture0, nullptr);
        // Only the alpha byte is set, so the quad is black: 128 gives 0x80000000.
        EXPECT_EQ(Drawn(quad, 0).diffuse, c.alpha << 24) << c.fade;
        // The last of the strip's four vertices is the bottom right corner. Screen positions are
        // shifted by half a pixel, so 640 by 480 ends at 639.5 by 479.5.
        EXPECT_EQ(Drawn(quad, 3).x, 639.5f);
        EXPECT_EQ(Drawn(quad, 3).y, 479.5f);
        ExpectSceneStates();
    }
}

TEST_F(ScreenEffectsTest, BlursDrawTheLastPictureOverTheGridPulledTowardsTheCentre)
{
    cfg::blur = 1;
    render->UpdateScreenGrid(0.0f); // centre (320, 240)
    render->SetMotionBlurState(1, 0.3f, 150);
    render->radialBlur = 2.0f;
    ASSERT_EQ(effects->Draw(), 2);
    ASSERT_EQ(device.Draws().size(), 2u);

    const plat::DrawRecord& blur = device.Draws()[0];
    // A grid has one vertex more than cells in each direction, and each cell is drawn as two
    // triangles.
    const size_t gridVertices =
        (CPScreenEffects::kGridColumns + 1) * (CPScreenEffects::kGridRows + 1);
    EXPECT_EQ(blur.vertexCount, gridVertices);
    EXPECT_EQ(blur.primitiveCount,
              uint32_t(2 * CPScreenEffects::kGridColumns * CPScreenEffects::kGridRows));
    ASSERT_NE(effects->GetFrameTexture(), nullptr);
    EXPECT_EQ(blur.texture0, effects->GetFrameTexture());
    uint32_t width = 0, height = 0;
    effects->GetFrameTexture()->GetLevelSize(0, width, height);
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 480u);
    // The top-left corner samples inside the picture, down and right towards the centre.
    const CPScreenVertex& corner = Drawn(blur, 0);
    EXPECT_EQ(corner.x, -0.5f);
    EXPECT_GT(corner.u, 0.0f);
    EXPECT_GT(corner.v, 0.0f);
    // The corner lies at (-0.5, -0.5), so the way to the centre is (320.5, 240.5), about 400.7
    // long. Its horizontal share is about 0.8, which is then scaled by the blur's amount and the
    // spread.
    const float towardsCorner = 320.5f / std::hypot(320.5f, 240.5f);
    EXPECT_NEAR(corner.u, towardsCorner * 0.3f * CPScreenEffects::kBlurSpread, 1e-6f);
    // 0.3 * 255 is 76.5, rounded up to 77.
    EXPECT_EQ(Alpha(corner.diffuse), 77u);
    // The radial blur's amount is past 1: fully opaque, pulled no further than amount 1.
    const CPScreenVertex& radial = Drawn(device.Draws()[1], 0);
    EXPECT_EQ(Alpha(radial.diffuse), 255u);
    EXPECT_NEAR(radial.u, towardsCorner * CPScreenEffects::kBlurSpread, 1e-6f);
    ExpectSceneStates();

    // The grid and the picture belong to the effects: they go with them.
    EXPECT_EQ(render->GetGridVertices(), effects->GetGridVertices().data());
    const size_t resources = device.LiveResourceCount();
    effects.reset();
    EXPECT_EQ(render->GetGridVertices(), nullptr);
    // Just one device resource goes, the picture's texture; the grid is ordinary memory. The
    // renderer's pointer is cleared too, so that it does not dangle.
    EXPECT_EQ(device.LiveResourceCount(), resources - 1);
    effects = std::make_unique<CPScreenEffects>(*render);
}

TEST_F(ScreenEffectsTest, WithoutAPictureNoBlurIsDrawnButTheFadeIs)
{
    effects.reset();
    // With the next CreateTexture set to fail, the rebuilt effects have no picture. A blur then
    // has nothing to sample and is left out, while the fade uses no texture and still draws its
    // strip.
    device.FailNext(plat::GfxOp::CreateTexture);
    effects = std::make_unique<CPScreenEffects>(*render);
    EXPECT_EQ(effects->GetFrameTexture(), nullptr);
    render->SetMotionBlurState(1, 0.3f, 150);
    render->fade = 100.0f;
    EXPECT_EQ(effects->Draw(), 1);
    ASSERT_EQ(device.Draws().size(), 1u);
    EXPECT_EQ(device.Draws()[0].type, plat::PrimitiveType::TriangleStrip);
}
