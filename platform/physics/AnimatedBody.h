#pragma once

#include "platform/physics/Body.h"

namespace plat::physics
{

// A body that stands exactly where it is set: forces and contacts never move it, and it has
// no velocity of its own.
class AnimatedBody : public Body
{
  public:
    explicit AnimatedBody(Simulator& owner) : Body(owner, true) {}
    bool IsAnimated() const override { return true; }
};

} // namespace plat::physics
