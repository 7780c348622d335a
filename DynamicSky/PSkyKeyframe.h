#pragma once

#include "platform/gfx/math/Vector.h"

#include <cstdint>
#include <vector>

// One keyframe of the day cycle; also the shape of the sky's rate, current and overcast
// records. Colours are red, green, blue on a 0..255 scale; angles are radians.
struct CPSkyKeyframe
{
    std::vector<plat::Vector3> rings; // ring 0 is the horizon, the last the zenith
    float duration = 0.0f;
    float angle = 0.0f;
    float domeAlpha = 0.0f;
    std::vector<float> layerAngles;
    std::vector<float> layerScales;
    std::vector<int32_t> layerEffects;      // 0 or 1
    std::vector<int32_t> layerTextureSteps; // 1: the layer steps to its next texture
    plat::Vector3 ambient;
    plat::Vector3 sun;
    plat::Vector3 fourth;
    plat::Vector3 third;
    plat::Vector3 fog;
    float extra[3] = {0.0f, 0.0f, 0.0f};
    int32_t bright = 0;
    int32_t overcastChannel = 0; // 0 red, 1 green, 2 blue
};
