#pragma once

#include <cstdint>

// Device-error report from a video player's source file. Registers the video stream's and
// the device's result texts the first time it is used.
void ReportVideoError(const char* sourceFile, int32_t line, int32_t code);
