#pragma once

// What the picture and the sound track of a video share: owners of the decoding library's
// objects, and opening a file and its best stream of a kind.

#include "platform/Result.h"
#include "platform/video/VideoFileInput.h"
#include "platform/video/VideoLibrary.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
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

// A format opened by OpenContainer reads its file through an input of ours, freed with it.
struct FormatCloser
{
    void operator()(AVFormatContext* context) const;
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

// kOk, kVideoFileNotFound or kVideoInvalidFile. Only called once the library was found. A first
// reading of the file knows nothing of it (`known` null): the container is told by the file's
// first bytes and the streams' formats by its first packets. A later one names the container
// the first found, and learns nothing new from the streams' headers. Stamps are left as the file
// holds them, not carried past their count's wrap (see StampWrap).
// The file is read in blocks of `blockBytes`, each shown to `seen` (see VideoFileInput).
Result OpenContainer(const std::string& realPath, FormatPtr& format, const AVInputFormat* known,
                     size_t blockBytes, BlockSeen seen = {});

// Whether a picture of this size is within what a texture can show, and sound of this rate and
// channel count within what a resampler is set up for.
bool PictureWithinBounds(int width, int height);
bool SoundWithinBounds(int sampleRate, int channels);

// Index of the best stream of the kind (-1: none), counting a sound whose rate and channels only
// its frames tell, and its decoder when `decoder` is given.
int FindBestStream(AVFormatContext* format, AVMediaType kind, const AVCodec** decoder = nullptr);

// Index of the best stream of the kind with an opened decoder, or -1. A stream that declares
// sizes or rates out of bounds is refused before anything is set up from them.
int OpenBestStream(AVFormatContext* format, AVMediaType kind, CodecPtr& codec);

// The stamp a frame is shown at: its packet's presentation stamp, which the joins read too, or the
// decoder's guess where the packet had none. The guess turns to the decoding stamps once the
// presentation stamps have stepped back more often than those (a join, a cut), and the decoding
// stamps FFmpeg makes up for Matroska lead its pictures by a frame: a recording's last picture
// came at the time of the one before it, and was never shown.
inline int64_t ShownStamp(const AVFrame& frame)
{
    return frame.pts != AV_NOPTS_VALUE ? frame.pts : frame.best_effort_timestamp;
}

// Moves the stamps by `seconds`, in ticks of `timeBase`; a stamp that is missing stays missing.
inline void MoveStamps(std::initializer_list<int64_t*> stamps, double seconds, double timeBase)
{
    const int64_t ticks = std::llround(seconds / timeBase);
    for (int64_t* stamp : stamps)
        if (*stamp != AV_NOPTS_VALUE)
            *stamp += ticks;
}

} // namespace video_detail
} // namespace plat
