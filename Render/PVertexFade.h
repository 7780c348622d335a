#pragma once

#include "Render/PVertexEffect.h"

// Fades the vertex alpha out at a rate in alpha units per second; red, green and blue become
// 255. Reset brings the alpha back to 255.
class CPVertexFade : public IPVertexEffect
{
  public:
    explicit CPVertexFade(float rate) : rate(rate) {}

    void Update(float dt) override;
    void Apply(CPVertex* destination, const CPVertex* source, int32_t count) override;
    std::unique_ptr<IPVertexEffect> Clone() const override;
    void Reset() override { alpha = 255.0f; }

    float GetAlpha() const { return alpha; }

  private:
    float rate;
    float alpha = 255.0f;
};
