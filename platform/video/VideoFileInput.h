#pragma once

#include "platform/video/VideoLibrary.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace plat
{
namespace video_detail
{

// The file a reading of a video reads, in blocks of the size the reader's bounds set (FFmpeg's
// own reads 32 KB at a time), so that what a reading costs is what it reads, however small the
// file. Its `bytes_read` counts every byte read from the file, and `seen`, when given, is shown
// each block as it is read.
using BlockSeen = std::function<void(int64_t at, const uint8_t* data, size_t size)>;
AVIOContext* OpenFileInput(const std::string& realPath, size_t blockBytes, BlockSeen seen = {});
// Frees the input and closes its file; null is left.
void CloseFileInput(AVIOContext*& input);

} // namespace video_detail
} // namespace plat
