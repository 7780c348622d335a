#pragma once

// What the picture and the sound track of a video share: owners of the decoding library's
// objects, opening a file and its best stream of a kind, and feeding packets to a decoder.

#include "platform/Result.h"
#include "platform/video/VideoLibrary.h"

#include <limits>
#include <memory>
#include <string>

namespace plat
{
namespace video_detail
{

// Only reached once a file was opened, which needs the library: every object of it is made
// then or later.
inline const VideoLibrary& Av()
{
    return *GetVideoLibrary();
}

struct FormatCloser
{
    void operator()(AVFormatContext* context) const { Av().avformat_close_input(&context); }
};
struct CodecCloser
{
    void operator()(AVCodecContext* context) const { Av().avcodec_free_context(&context); }
};
struct FrameCloser
{
    void operator()(AVFrame* frame) const { Av().av_frame_free(&frame); }
};
struct PacketCloser
{
    void operator()(AVPacket* packet) const { Av().av_packet_free(&packet); }
};
struct ScaleCloser
{
    void operator()(SwsContext* context) const { Av().sws_freeContext(context); }
};
struct ResampleCloser
{
    void operator()(SwrContext* context) const { Av().swr_free(&context); }
};

using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketCloser>;
using ScalePtr = std::unique_ptr<SwsContext, ScaleCloser>;
using ResamplePtr = std::unique_ptr<SwrContext, ResampleCloser>;

// kOk, kVideoFileNotFound or kVideoInvalidFile. Only called once the library was found.
Result OpenContainer(const std::string& realPath, FormatPtr& format);

// Whether sound of this rate and channel count is within what a resampler is set up for.
bool SoundWithinBounds(int sampleRate, int channels);

// Index of the best stream of the kind with an opened decoder, or -1. A stream that declares
// sizes or rates out of bounds is refused before anything is set up from them.
int OpenBestStream(AVFormatContext* format, AVMediaType kind, CodecPtr& codec);

enum class PumpResult
{
    Frame, // the next frame was decoded
    Later, // the file was read to the reading limit without finding the next frame
    End,   // the stream has no further frame
};

// Packets of one stream through its decoder. Broken packets are dropped; a read error ends
// the input as the end of the file does, so the decoder still hands out what it holds.
class PacketPump
{
  public:
    PacketPump(AVFormatContext* format, AVCodecContext* codec, int streamIndex);

    // Reading for the stream stops at a packet of another stream timed after `readUntil`
    // (seconds from the start of the file) and goes on once the limit has passed it: a stream
    // that ends early would otherwise have the rest of the file read for it at once.
    PumpResult Next(AVFrame* frame, double readUntil = std::numeric_limits<double>::infinity());

  private:
    double SecondsOf(const AVPacket& packet) const;

    AVFormatContext* format;
    AVCodecContext* codec;
    int streamIndex;
    PacketPtr packet;
    bool draining = false;
    // The time of the last packet of another stream that was read.
    double othersReached = -std::numeric_limits<double>::infinity();
};

} // namespace video_detail
} // namespace plat
