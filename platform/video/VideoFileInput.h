#pragma once

#include "platform/video/VideoLibrary.h"

#include <cstddef>
#include <string>

namespace plat
{
namespace video_detail
{

// The file a reading of a video reads, in blocks of the size the reader's bounds set (FFmpeg's
// own reads 32 KB at a time), so that what a reading costs is what it reads, however small the
// file. Its `bytes_read` counts every byte read from the file.
AVIOContext* OpenFileInput(const std::string& realPath, size_t blockBytes);
// Frees the input and closes its file; null is left.
void CloseFileInput(AVIOContext*& input);

} // namespace video_detail
} // namespace plat
