#pragma once

#include "platform/fs/FileIo.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat
{
// Writes the bytes to the target's temporary file (the target's path + ".tmp"), flushes it to
// disk and renames it over the target, so a failure at any point leaves the old file whole.
// A short write, a failed flush or a failed close is a failure. The temporary name is the same
// for every write of a target, so a write cut short by a kill leaves one file that the next
// write replaces, never a pile of them.
bool WriteFileReplacing(const std::string& realPath, const uint8_t* bytes, size_t size,
                        const StepFault& fails = {});
} // namespace plat
