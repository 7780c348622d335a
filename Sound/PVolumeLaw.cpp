#include "Sound/PVolumeLaw.h"

#include <algorithm>
#include <cmath>

int32_t VolumeToAttenuation(float volume)
{
    // NaN counts as silence rather than reaching the conversion below.
    const float v = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    const float rest = 1.0f - v;
    return static_cast<int32_t>(rest * rest * rest * rest * -7000.0f);
}
