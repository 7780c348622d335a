#pragma once

#include "DynamicSky/VertexObject.h"

#include <string>
#include <vector>

// A textured square on a circular orbit around the world origin, always facing it. The sky
// sets its orbit angle and scale each frame; the first layer of a sky is the sun.
class CPSkyLayer : public CVertexObject
{
  public:
    CPSkyLayer() = default;

    void SetEffectNames(const std::string& name0, const std::string& name1);
    void AddTextureName(const std::string& name);
    // Builds, uploads, textures and shades the square of the given half size.
    void Build(float halfSize);
    // Selects effect name 0 or 1 and loads it, also when it is the one in use, so a load that
    // failed is tried again; any other index is refused.
    void SetEffect(int32_t index);
    // Steps to the next texture name, round to the first.
    void NextTexture();
    // alpha in the top byte of the four drawn colours, over the layer's own blue.
    void SetAlpha(int32_t alpha);
    // Moves the square to its place on the orbit, uploads and draws it.
    void Update(float frameStep);

    int32_t GetEffectIndex() const { return effectIndex; }
    int32_t GetTextureIndex() const { return textureIndex; }

    // Written by the sky's loader and by the sky each frame; the position is read back.
    plat::Vector3 axis;
    plat::Vector3 position;
    float distance = 0.0f;
    float angleOffset = 0.0f;
    float orbitAngle = 0.0f;
    float scale = 0.0f;
    plat::Matrix baseOrientation = plat::Matrix::Identity();

  private:
    plat::Matrix Placement() const;

    std::string effectNames[2];
    int32_t effectIndex = 0;
    std::vector<std::string> textureNames;
    int32_t textureIndex = 0;
};
