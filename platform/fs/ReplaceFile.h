#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat
{
// Writes the bytes to a fresh temporary file beside the target, flushes it to disk and
// renames it over the target, so a failure at any point leaves the old file whole. A
// short write, a failed flush or a failed close is a failure.
bool WriteFileReplacing(const std::string& realPath, const uint8_t* bytes, size_t size);
} // namespace plat
