#pragma once

#include "Render/PVertex.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Changes a renderable's vertices on their way into the frame's batch. Owned by exactly
// one renderable and applied in list order on every fill; each application first advances
// the effect's clock by the frame step, so an effect that is not drawn stands still.
class IPVertexEffect
{
  public:
    virtual ~IPVertexEffect() = default;

    virtual void Update(float dt) = 0;
    // Copies `count` vertices from source to destination and changes them; the two may be
    // the same array.
    virtual void Apply(CPVertex* destination, const CPVertex* source, int32_t count) = 0;
    virtual std::unique_ptr<IPVertexEffect> Clone() const = 0;
    virtual void Reset() {}
};

// "anim", "flick", "movingtex", "fade" or "environment" (any case) with exactly its
// numeric arguments; null for anything else.
std::unique_ptr<IPVertexEffect> CreateVertexEffect(const std::string& keyword,
                                                   const std::vector<std::string>& arguments);
