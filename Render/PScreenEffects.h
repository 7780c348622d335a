#pragma once

#include "Render/PRender.h"

#include <cstdint>
#include <vector>

namespace plat
{
class Device;
class Texture;
} // namespace plat

// The screen-space end of the drawing pass: the motion blur and the radial blur over the
// render manager's blur grid, then the fade. Makes the blur grid for the screen size and hands
// it to the render manager for as long as it lives, and keeps the screen-sized texture that
// holds the previous frame's picture, which the blurs draw over the scene.
class CPScreenEffects
{
  public:
    static constexpr int32_t kGridColumns = 16;
    static constexpr int32_t kGridRows = 12;
    // How far (in texture widths) a blur of amount 1 pulls the picture towards the centre.
    static constexpr float kBlurSpread = 0.05f;

    explicit CPScreenEffects(CPRender& render);
    ~CPScreenEffects();
    CPScreenEffects(const CPScreenEffects&) = delete;
    CPScreenEffects& operator=(const CPScreenEffects&) = delete;

    // Inside an open scene. Answers the draws made.
    int32_t Draw();

    const std::vector<CPScreenVertex>& GetGridVertices() const { return vertices; }
    const std::vector<uint16_t>& GetGridIndices() const { return indices; }
    // Null when the device could not make it: then no blur is drawn.
    plat::Texture* GetFrameTexture() const { return frameTexture; }

  private:
    bool DrawBlur(float amount);
    bool DrawFade();
    void BeginScreenStates();
    void EndScreenStates();

    CPRender& render;
    plat::Device& device;
    plat::Texture* frameTexture = nullptr;
    std::vector<CPScreenVertex> vertices;
    std::vector<plat::Vector2> directions;
    std::vector<uint16_t> indices;
    std::vector<CPScreenVertex> scratch;
};
