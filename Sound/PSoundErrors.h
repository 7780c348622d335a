#pragma once

#include <cstdint>

// Result codes of the WAVE reader beyond the shared ones.
constexpr int32_t kResultNotInitialized = static_cast<int32_t>(0x800401F0u);

// Device-error report from a sound source file ("Sound/NSound", "Sound/PMusic"). Registers
// the audio codes' texts with the error log the first time it is used.
void ReportSoundError(const char* sourceFile, int32_t line, int32_t code, int32_t tag = 0);
