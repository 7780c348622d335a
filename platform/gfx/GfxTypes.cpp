/*
 * Compares lights and materials field by field and converts floats to and from the 32-bit form
 * that render states carry.
 */
#include "platform/gfx/GfxTypes.h"

#include <bit>

namespace plat
{

bool operator==(const Light& a, const Light& b)
{
    return a.type == b.type && a.diffuse == b.diffuse && a.specular == b.specular &&
           a.ambient == b.ambient && a.position == b.position && a.direction == b.direction &&
           a.range == b.range && a.falloff == b.falloff && a.attenuation0 == b.attenuation0 &&
           a.attenuation1 == b.attenuation1 && a.attenuation2 == b.attenuation2 &&
           a.theta == b.theta && a.phi == b.phi;
}

bool operator==(const Material& a, const Material& b)
{
    return a.diffuse == b.diffuse && a.ambient == b.ambient && a.specular == b.specular &&
           a.emissive == b.emissive && a.power == b.power;
}

// The bit pattern is kept, not the number: 1.0f gives 0x3F800000, where a plain cast would give 1.
uint32_t FloatBits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

float BitsToFloat(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

} // namespace plat
