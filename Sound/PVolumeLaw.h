#pragma once

#include <cstdint>

// Attenuation in hundredths of a decibel for a volume from 0 (silent) to 1 (full):
// trunc((1 - v)^4 x -7000). Sounds, music and videos share it. A volume outside 0..1 gets what
// the formula gives (2 is silent again); the device refuses what it cannot take.
int32_t VolumeToAttenuation(float volume);
