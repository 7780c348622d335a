#pragma once

#include <cstdint>

// Attenuation in hundredths of a decibel for a volume from 0 (silent) to 1 (full):
// trunc((1 - v)^4 x -7000). Sounds, music and videos share it. A volume outside 0..1 is
// clamped first, so the device always gets a value it accepts.
int32_t VolumeToAttenuation(float volume);
