/*
 * Draws the blurs and the fade over the scene with screen-space vertices. The constructor builds a
 * fixed grid and registers its vertices and blur directions with the render manager by raw
 * pointer; the destructor withdraws them. Draw reads the effect amounts from the render manager,
 * switches to blending states, runs the passes that are due and puts the scene's states back. The
 * blurs bend a scratch copy, so the registered vertices stay as built.
 */
#include "Render/PScreenEffects.h"

#include "core/PSettings.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Texture.h"

#include <algorithm>

namespace v = plat::gfxval;
using plat::RenderState;
using plat::StageState;

namespace
{

// The alpha byte in the top eight bits, rounded to nearest: 0.5 gives 127.5 + 0.5 = 128, so
// 0x80000000. The clamp keeps amounts above 1 from overflowing the byte.
uint32_t AlphaOf(float fraction)
{
    return uint32_t(std::clamp(fraction, 0.0f, 1.0f) * 255.0f + 0.5f) << 24;
}

} // namespace

CPScreenEffects::CPScreenEffects(CPRender& render) : render(render), device(*render.GetDevice())
{
    const float width = float(cfg::screenWidth);
    const float height = float(cfg::screenHeight);
    for (int32_t r = 0; r <= kGridRows; ++r)
        for (int32_t c = 0; c <= kGridColumns; ++c)
        {
            const float u = float(c) / float(kGridColumns);
            const float v = float(r) / float(kGridRows);
            // Texel centres on pixel centres.
            vertices.push_back({u * width - 0.5f, v * height - 0.5f, 0.0f, 1.0f, 0xFFFFFFFF, u, v});
        }
    directions.resize(vertices.size());
    // Vertices are numbered row by row, 17 to a row, so the first cell becomes triangles 0, 1, 17
    // and 1, 18, 17. All 221 vertices fit 16-bit indices.
    const auto at = [](int32_t r, int32_t c) { return uint16_t(r * (kGridColumns + 1) + c); };
    for (int32_t r = 0; r < kGridRows; ++r)
        for (int32_t c = 0; c < kGridColumns; ++c)
            indices.insert(indices.end(), {at(r, c), at(r, c + 1), at(r + 1, c), at(r, c + 1),
                                           at(r + 1, c + 1), at(r + 1, c)});
    // From here on neither vector may be resized, since the render manager would be left with
    // dangling pointers. The sizes passed count cells, not vertices.
    render.SetScreenGrid(vertices.data(), directions.data(), kGridColumns, kGridRows);
    render.UpdateScreenGrid(0.0f);
    if (plat::Failed(device.CreateTexture(uint32_t(cfg::screenWidth), uint32_t(cfg::screenHeight),
                                          1, 0, plat::Format::A8R8G8B8, plat::Pool::Managed,
                                          &frameTexture)))
        frameTexture = nullptr;
}

CPScreenEffects::~CPScreenEffects()
{
    // Withdrawn here because the vectors behind the pointers are freed once this body ends.
    render.SetScreenGrid(nullptr, nullptr, 0, 0);
    if (frameTexture)
        frameTexture->Release();
}

int32_t CPScreenEffects::Draw()
{
    const bool motionBlur =
        frameTexture && render.motionBlur != 0 && render.motionBlurAmount > 0.0f;
    const bool radialBlur = frameTexture && render.radialBlur > 0.0f;
    // The maximum must be positive because DrawFade divides by it.
    const bool fade = render.fade > 0.0f && render.fadeMaximum > 0;
    if (!motionBlur && !radialBlur && !fade)
        return 0;
    int32_t draws = 0;
    BeginScreenStates();
    // The fade comes last so that it darkens the blurs as well as the scene. A failed draw is just
    // not counted; the states are still put back.
    if (motionBlur && DrawBlur(render.motionBlurAmount))
        ++draws;
    if (radialBlur && DrawBlur(render.radialBlur))
        ++draws;
    if (fade && DrawFade())
        ++draws;
    EndScreenStates();
    return draws;
}

// The previous picture over the scene, each grid vertex sampling it nearer the centre along
// its blur direction (which the camera views set through UpdateScreenGrid), at the amount's
// opacity: things streak away from the centre.
bool CPScreenEffects::DrawBlur(float amount)
{
    // Copied anew for each blur: when both run in one frame, the second must not start from
    // coordinates the first has already pulled.
    scratch = vertices;
    // An amount of 0.5 pulls by 0.025; beyond 1 the pull stays at 0.05, just as AlphaOf stops at
    // full opacity.
    const float pull = std::min(amount, 1.0f) * kBlurSpread;
    for (size_t i = 0; i < scratch.size(); ++i)
    {
        scratch[i].u -= directions[i].x * pull;
        scratch[i].v -= directions[i].y * pull;
        scratch[i].diffuse = AlphaOf(amount) | 0x00FFFFFF;
    }
    device.SetTexture(0, frameTexture);
    // Colour comes from the texture alone and opacity from the vertex alone, so the picture's own
    // alpha has no effect.
    device.SetTextureStageState(0, StageState::ColorOp, v::kOpSelectArg1);
    device.SetTextureStageState(0, StageState::ColorArg1, v::kArgTexture);
    device.SetTextureStageState(0, StageState::AlphaOp, v::kOpSelectArg1);
    device.SetTextureStageState(0, StageState::AlphaArg1, v::kArgDiffuse);
    return plat::Succeeded(device.DrawIndexedPrimitiveUP(
        plat::PrimitiveType::TriangleList, 0, uint32_t(scratch.size()),
        uint32_t(indices.size() / 3), indices.data(), plat::Format::Index16, scratch.data(),
        sizeof(CPScreenVertex)));
}

// Black over the whole screen, as opaque as the fade is near its maximum.
bool CPScreenEffects::DrawFade()
{
    // A fade of 64 with a maximum of 256 gives 0.25 and an alpha of 64; the low 24 bits stay zero,
    // which is black.
    const uint32_t colour = AlphaOf(render.fade / float(render.fadeMaximum));
    const float right = float(cfg::screenWidth) - 0.5f;
    const float bottom = float(cfg::screenHeight) - 0.5f;
    const CPScreenVertex quad[4] = {{-0.5f, -0.5f, 0.0f, 1.0f, colour, 0.0f, 0.0f},
                                    {right, -0.5f, 0.0f, 1.0f, colour, 1.0f, 0.0f},
                                    {-0.5f, bottom, 0.0f, 1.0f, colour, 0.0f, 1.0f},
                                    {right, bottom, 0.0f, 1.0f, colour, 1.0f, 1.0f}};
    device.SetTexture(0, nullptr);
    device.SetTextureStageState(0, StageState::ColorOp, v::kOpSelectArg1);
    device.SetTextureStageState(0, StageState::ColorArg1, v::kArgDiffuse);
    device.SetTextureStageState(0, StageState::AlphaOp, v::kOpSelectArg1);
    device.SetTextureStageState(0, StageState::AlphaArg1, v::kArgDiffuse);
    return plat::Succeeded(device.DrawPrimitiveUP(plat::PrimitiveType::TriangleStrip, 2, quad,
                                                  sizeof(CPScreenVertex)));
}

void CPScreenEffects::BeginScreenStates()
{
    device.SetRenderState(RenderState::ZEnable, v::kFalse);
    device.SetRenderState(RenderState::ZWriteEnable, v::kFalse);
    device.SetRenderState(RenderState::Lighting, v::kFalse);
    device.SetRenderState(RenderState::CullMode, v::kCullNone);
    device.SetRenderState(RenderState::FogEnable, v::kFalse);
    device.SetRenderState(RenderState::AlphaBlendEnable, v::kTrue);
    device.SetRenderState(RenderState::SrcBlend, v::kBlendSrcAlpha);
    device.SetRenderState(RenderState::DestBlend, v::kBlendInvSrcAlpha);
    device.SetFVF(plat::kFvfScreenVertex);
}

// Back to the scene's states as the render manager's scene set-up leaves them.
void CPScreenEffects::EndScreenStates()
{
    // These are fixed values, not ones saved by BeginScreenStates, so a change to the scene's
    // set-up has to be repeated here.
    device.SetRenderState(RenderState::ZEnable, v::kTrue);
    device.SetRenderState(RenderState::ZWriteEnable, v::kTrue);
    device.SetRenderState(RenderState::Lighting, v::kTrue);
    device.SetRenderState(RenderState::CullMode, v::kCullCcw);
    device.SetRenderState(RenderState::AlphaBlendEnable, v::kFalse);
    device.SetTextureStageState(0, StageState::ColorOp, v::kOpModulate);
    device.SetTextureStageState(0, StageState::ColorArg1, v::kArgTexture);
    device.SetTextureStageState(0, StageState::AlphaOp, v::kOpDisable);
    device.SetTextureStageState(0, StageState::AlphaArg1, v::kArgTexture);
    device.SetTexture(0, nullptr);
    device.SetFVF(plat::kFvfVertex48);
}
