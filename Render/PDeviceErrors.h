#pragma once

#include <cstdint>
#include <string>

// Reports a failed device call of the render modules as a device-error report, with the
// name and description of the device's result code. Never fails.
void ReportGfxError(const std::string& sourceFile, int32_t line, int32_t code);
