#pragma once

#include "platform/gfx/math/Vector.h"

#include <cstdint>
#include <string>
#include <vector>

class CPCloud;

// One puff of a cloud, in the cloud's own (scaled and turned) frame.
struct CPPuff
{
    plat::Vector3 centre;
    int32_t firstIndex = 0;
    int32_t secondIndex = 0;
    float value = 0.0f;
    plat::Vector3 direction; // from the puff's shape point to its centre, unit length
    float size1 = 0.0f;
    float size2 = 0.0f;
    CPCloud* cloud = nullptr;
};

// A puff-based cloud read from a cloud file. Its group places it and shows or hides it; the
// drawing of clouds is not part of the engine.
class CPCloud
{
  public:
    CPCloud() = default;
    virtual ~CPCloud() = default;
    CPCloud(const CPCloud&) = delete;
    CPCloud& operator=(const CPCloud&) = delete;

    // Reads "Data\Clouds\" + name, scaled and turned about z by the angle. A shape point
    // index outside the shape refuses its puff.
    void Load(const std::string& name, float newScale, float newAngle);

    std::vector<CPPuff> puffs;
    float opacity = 0.0f;
    float fadeValue = 255.0f;
    bool fadingOut = false;
    bool fadingIn = false;
    float trailing[8] = {20.0f, 20.0f, 128.0f, 128.0f, 128.0f, 128.0f, 128.0f, 128.0f};
    float halfHeight = 0.0f;
    float radius = 0.0f;
    plat::Vector3 worldPosition;
    bool changed = false;
    float scale = 1.0f;
    float angle = 0.0f;
    plat::Vector3 offset;
    bool secondChanged = false;
};
