#pragma once

#include "Render/PVertexEffect.h"

// Environment mapping into the second texture pair from each vertex's position and normal.
class CPVertexEnvironment : public IPVertexEffect
{
  public:
    // A scale of 0 leaves out the position term: only the normal moves the mapping.
    explicit CPVertexEnvironment(float scale) : scale(scale) {}

    void Update(float) override {}
    void Apply(CPVertex* destination, const CPVertex* source, int32_t count) override;
    std::unique_ptr<IPVertexEffect> Clone() const override;

  private:
    float scale;
};
