#pragma once

#include <cstddef>

namespace plat
{

// What the reader of a video file may hold and read. Players take the bounds in force when they
// open a file; tests set small ones, so that small files meet them as large ones meet these.
struct VideoReaderBounds
{
    // What the queues and the frames decoded from them hold together at most, in bytes (a
    // packet counts its record and side data too): FFmpeg's player stops at 15 MB.
    size_t queueBytes = size_t{16} << 20;
    // What is read on for a stream past the end its file declares for it, while another stream
    // still reads the same reader.
    size_t pastEndBytes = size_t{1} << 20;
    // What a stream's own reader reads in one call at most once playing: one that searches far
    // does so a piece a step, never holding a frame up for long.
    size_t callBytes = size_t{32} << 20;
    // What a reading reads from the file at once: FFmpeg's own block.
    size_t blockBytes = size_t{32} << 10;
};

const VideoReaderBounds& GetVideoReaderBounds();
// For the files opened from now on.
void SetVideoReaderBounds(const VideoReaderBounds& bounds);

} // namespace plat
