#pragma once

#include "platform/video/ReadAhead.h"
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
// file. What it read last is kept (a few blocks), and read again from there. `seen`, when given,
// is shown each block as it is read.
using BlockSeen = std::function<void(int64_t at, const uint8_t* data, size_t size)>;
AVIOContext* OpenFileInput(const std::string& realPath, size_t blockBytes, BlockSeen seen = {});
// Bytes of the file a search read ahead of the input, served from memory when it comes to them
// (see ReadAhead); how many it holds; and a bound on what it holds from now on.
void KeepAhead(AVIOContext* input, ReadAhead ahead);
size_t AheadBytes(const AVIOContext* input);
void KeepAheadAtMost(AVIOContext* input, size_t most);
// The bytes the input has read from the file.
uint64_t FileBytesRead(const AVIOContext* input);
// Frees the input and closes its file; null is left.
void CloseFileInput(AVIOContext*& input);

} // namespace video_detail
} // namespace plat
