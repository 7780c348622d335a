#pragma once

#include "Render/PVertexEffect.h"

// Scrolls the first texture pair by a speed in texture units per second, from a random
// starting offset.
class CPVertexMovingTex : public IPVertexEffect
{
  public:
    CPVertexMovingTex(float speedU, float speedV);

    void Update(float dt) override;
    void Apply(CPVertex* destination, const CPVertex* source, int32_t count) override;
    std::unique_ptr<IPVertexEffect> Clone() const override;

    float GetOffsetU() const { return offsetU; }
    float GetOffsetV() const { return offsetV; }

  private:
    float speedU;
    float speedV;
    float offsetU;
    float offsetV;
};
