#pragma once

#include "platform/video/VideoDecoding.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace plat
{
namespace video_detail
{

// Converts decoded sound of any channel layout, rate and sample format into interleaved 16-bit
// PCM of one channel count and rate, in pieces no larger than asked for: a frame of a low rate
// turned into a high one would otherwise be converted whole, thousands of times its size.
// A track may change its layout, rate or format mid-way (sound joined from pieces); each kind
// of frame gets a resampler of its own, and the last few are kept, so a track that flips
// between two rates at every frame sets up two. Set-up is bounded whatever the rates: see
// MakeResampler.
class VideoResampler
{
  public:
    VideoResampler(int channels, int rate);
    ~VideoResampler();
    VideoResampler(const VideoResampler&) = delete;
    VideoResampler& operator=(const VideoResampler&) = delete;

    // Whether frames like this one are what the resampler in use reads.
    bool Reads(const AVFrame& frame) const;
    // Makes the resampler for frames like this one the one in use, after appending what the
    // one in use still holds to `out`; false when none can be set up, the old one then kept.
    bool SwitchTo(const AVFrame& frame, std::vector<uint8_t>& out);
    // Appends the conversion of `count` sample frames of `frame`, from sample frame `first`,
    // to `out`.
    void Convert(const AVFrame& frame, int first, int count, std::vector<uint8_t>& out);
    // The frame, converted next, comes out `extra` sample frames longer (shorter when negative)
    // than its own length at the output rate: a drift followed.
    void Stretch(const AVFrame& frame, int extra);
    // Appends what the resampler in use still holds (the end of the track).
    void Drain(std::vector<uint8_t>& out);

    // Input sample frames of the frame in use that give about `outputFrames`, at least one.
    int InputFor(const AVFrame& frame, int64_t outputFrames) const;

  private:
    struct Resampler;

    void Append(const uint8_t** in, int count, std::vector<uint8_t>& out);

    int channels;
    int rate;
    uint32_t frameBytes;
    std::vector<std::unique_ptr<Resampler>> kept;
    Resampler* inUse = nullptr;
    uint64_t uses = 0;
};

} // namespace video_detail
} // namespace plat
