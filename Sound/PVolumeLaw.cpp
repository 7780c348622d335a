#include "Sound/PVolumeLaw.h"

#include <cmath>
#include <limits>

int32_t VolumeToAttenuation(float volume)
{
    // NaN counts as silence rather than reaching the conversion below.
    const float rest = std::isnan(volume) ? 1.0f : 1.0f - volume;
    const float attenuation = std::trunc(rest * rest * rest * rest * -7000.0f);
    // Far-off volumes give more than 32 bits hold; they end at the lowest value, which no
    // device accepts either.
    if (!(attenuation > float(std::numeric_limits<int32_t>::min())))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(attenuation);
}
