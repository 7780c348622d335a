#pragma once

#include "Render/PVertexEffect.h"

// Makes the vertex alpha oscillate between a low and a high value; red, green and blue
// become 255.
class CPVertexFlick : public IPVertexEffect
{
  public:
    // Frequency in radians per second; the alpha swings between low and high.
    CPVertexFlick(float frequency, uint8_t low, uint8_t high);

    void Update(float dt) override;
    void Apply(CPVertex* destination, const CPVertex* source, int32_t count) override;
    std::unique_ptr<IPVertexEffect> Clone() const override;

    int32_t GetValue() const { return value; }
    uint8_t GetCentre() const { return centre; }
    float GetAmplitude() const { return amplitude; }
    void SetPhase(float seconds) { phase = seconds; }

  private:
    float frequency;
    uint8_t centre;
    uint8_t high;
    int32_t value = 0;
    float amplitude;
    float phase;
};
