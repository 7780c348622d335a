#pragma once

#include "platform/gfx/GfxTypes.h"

// Content that hands the render list a device light record each frame (the light kind of
// a game object's content).
class IPLightSource
{
  public:
    virtual ~IPLightSource() = default;
    virtual plat::Light GetLight() const = 0;
};
