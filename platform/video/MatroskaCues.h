#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat
{
namespace video_detail
{

// Where a Matroska file's cues put a track's keyframes: the cluster that holds each, and its
// time in the segment's time units.
struct MatroskaCue
{
    uint64_t track = 0;
    int64_t time = 0;
    int64_t clusterPos = 0;
};

// A track as the file lists it: its number, which the cues name, and its type (1 pictures,
// 2 sound, 17 subtitles).
struct MatroskaTrack
{
    uint64_t number = 0;
    uint64_t type = 0;
};

struct MatroskaIndex
{
    std::vector<MatroskaTrack> tracks;
    std::vector<MatroskaCue> cues;
};

// The file's tracks and cues, in the order it lists them, read by following its seek head; none
// where it has none or they cannot be read. FFmpeg's demuxer drops an index of fewer than two cue
// points, which is all that a slideshow whose encoder made a single keyframe has, and does not
// tell which of its streams a track number names. `bytesRead` counts what was read.
MatroskaIndex ReadMatroskaIndex(const std::string& path, uint64_t& bytesRead);

} // namespace video_detail
} // namespace plat
