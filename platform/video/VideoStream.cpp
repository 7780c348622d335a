#include "platform/video/VideoStream.h"

#include "platform/fs/Path.h"
#include "platform/gfx/ImageInfo.h"
#include "platform/video/VideoLibrary.h"
#include "platform/video/VideoResult.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace plat
{

// Only reached once Open found the library: every object of it is made there or later.
static const VideoLibrary& Av()
{
    return *GetVideoLibrary();
}

// Owners of the decoding library's objects. Named rather than file-local because the stream's
// decoder, a member type of a public class, holds them.
namespace video_detail
{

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

// Packets of one stream through its decoder. Broken packets are dropped; a read error ends
// the input as the end of the file does, so the decoder still hands out what it holds.
class PacketPump
{
  public:
    PacketPump(AVFormatContext* format, AVCodecContext* codec, int streamIndex)
        : format(format), codec(codec), streamIndex(streamIndex), packet(Av().av_packet_alloc())
    {
    }

    // False when the stream has no further frame.
    bool Next(AVFrame* frame)
    {
        if (!packet)
            return false;
        // Each turn either consumes a packet of the finite file or drains the decoder once.
        for (;;)
        {
            const int received = Av().avcodec_receive_frame(codec, frame);
            if (received == 0)
                return true;
            if (received != AVERROR(EAGAIN) || draining)
                return false;
            if (Av().av_read_frame(format, packet.get()) < 0)
            {
                draining = true;
                Av().avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == streamIndex)
                Av().avcodec_send_packet(codec, packet.get());
            Av().av_packet_unref(packet.get());
        }
    }

  private:
    AVFormatContext* format;
    AVCodecContext* codec;
    int streamIndex;
    PacketPtr packet;
    bool draining = false;
};

} // namespace video_detail
using namespace video_detail;

namespace
{

// The library's own chatter about broken files would reach standard error; failures reach
// the engine as result codes instead.
void QuietLibraries()
{
    static const bool quiet = (Av().av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
}

Result OpenContainer(const std::string& realPath, FormatPtr& format)
{
    QuietLibraries();
    if (!IsRegularFile(realPath))
        return kVideoFileNotFound;
    AVFormatContext* opened = nullptr;
    if (Av().avformat_open_input(&opened, realPath.c_str(), nullptr, nullptr) < 0)
        return kVideoInvalidFile;
    format.reset(opened);
    if (Av().avformat_find_stream_info(opened, nullptr) < 0)
        return kVideoInvalidFile;
    return kOk;
}

// What a file declares is checked before a decoder, scaler or resampler is set up from it: the
// libraries size their tables and buffers by these numbers, and a resampler made for a
// billion samples a second takes most of a minute and hundreds of megabytes to set up.
constexpr int kMinSampleRate = 100;
constexpr int kMaxSampleRate = 200000;
constexpr int kMaxSourceChannels = 8; // 7.1 sound at most
constexpr double kMinFrameTime = 1.0 / 1000.0;
constexpr double kMaxFrameTime = 10.0;
constexpr double kFallbackFrameTime = 1.0 / 25.0;

bool PictureWithinBounds(int width, int height)
{
    // Frames larger than any texture could never be shown.
    const int maxEdge = static_cast<int>(kMaxImageEdge);
    return width > 0 && height > 0 && width <= maxEdge && height <= maxEdge;
}

bool SoundWithinBounds(int sampleRate, int channels)
{
    return sampleRate >= kMinSampleRate && sampleRate <= kMaxSampleRate && channels > 0 &&
           channels <= kMaxSourceChannels;
}

// Checked as the file declares it, and again once the decoder has read its own headers.
template <typename Parameters> bool WithinBounds(AVMediaType kind, const Parameters* stream)
{
    return kind == AVMEDIA_TYPE_VIDEO
               ? PictureWithinBounds(stream->width, stream->height)
               : SoundWithinBounds(stream->sample_rate, stream->ch_layout.nb_channels);
}

// A frame's time on screen, or the fallback when it is unknown or out of bounds.
double BoundedFrameTime(double seconds)
{
    return seconds >= kMinFrameTime && seconds <= kMaxFrameTime ? seconds : kFallbackFrameTime;
}

// Index of the best stream of the kind with an opened decoder, or -1.
int OpenBestStream(AVFormatContext* format, AVMediaType kind, CodecPtr& codec)
{
    const AVCodec* decoder = nullptr;
    const int index = Av().av_find_best_stream(format, kind, -1, -1, &decoder, 0);
    if (index < 0 || !decoder || !WithinBounds(kind, format->streams[index]->codecpar))
        return -1;
    codec.reset(Av().avcodec_alloc_context3(decoder));
    if (!codec ||
        Av().avcodec_parameters_to_context(codec.get(), format->streams[index]->codecpar) < 0)
        return -1;
    // Frames are decoded on the caller's thread, one after another, as the players need them.
    codec->thread_count = 1;
    if (Av().avcodec_open2(codec.get(), decoder, nullptr) < 0 || !WithinBounds(kind, codec.get()))
        return -1;
    return index;
}

AVPixelFormat TargetPixels(Format format)
{
    switch (format)
    {
    case Format::X8R8G8B8:
        return AV_PIX_FMT_BGR0; // B, G, R, X in memory: one little-endian X8R8G8B8 word
    case Format::R5G6B5:
        return AV_PIX_FMT_RGB565LE;
    default:
        return AV_PIX_FMT_NONE;
    }
}

constexpr uint32_t kMaxTrackChannels = 2;

} // namespace

struct VideoStream::Decoder
{
    FormatPtr format;
    CodecPtr codec;
    int streamIndex = -1;
    bool hasSoundTrack = false;
    std::unique_ptr<PacketPump> pump;
    FramePtr current{Av().av_frame_alloc()};
    FramePtr pending{Av().av_frame_alloc()};
    bool hasCurrent = false;
    bool hasPending = false;
    bool exhausted = false;
    double pendingTime = 0.0;
    double currentEnd = 0.0;
    double defaultDuration = 0.0;
    double timeBase = 0.0;
    int64_t startPts = 0;
    uint32_t framesTaken = 0;
    ScalePtr scale;

    double TimeOf(const AVFrame* frame) const
    {
        const int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            return hasCurrent ? currentEnd : 0.0;
        return static_cast<double>(pts - startPts) * timeBase;
    }

    double DurationOf(const AVFrame* frame) const
    {
        if (frame->pkt_duration <= 0)
            return defaultDuration;
        return BoundedFrameTime(static_cast<double>(frame->pkt_duration) * timeBase);
    }

    void FillPending()
    {
        if (hasPending || exhausted)
            return;
        hasPending = pump->Next(pending.get());
        exhausted = !hasPending;
        if (hasPending)
            pendingTime = TimeOf(pending.get());
    }
};

VideoStream::VideoStream() = default;

VideoStream::~VideoStream() = default;

Result VideoStream::Open(const std::string& realPath)
{
    Close();
    if (!GetVideoLibrary())
        return IsRegularFile(realPath) ? kVideoUnsupportedStream : kVideoFileNotFound;
    auto made = std::make_unique<Decoder>();
    if (!made->current || !made->pending)
        return kOutOfMemory;
    const Result opened = OpenContainer(realPath, made->format);
    if (Failed(opened))
        return opened;
    made->streamIndex = OpenBestStream(made->format.get(), AVMEDIA_TYPE_VIDEO, made->codec);
    if (made->streamIndex < 0 || made->codec->pix_fmt == AV_PIX_FMT_NONE)
        return kVideoUnsupportedStream;
    made->hasSoundTrack =
        Av().av_find_best_stream(made->format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;

    const AVStream* stream = made->format->streams[made->streamIndex];
    made->timeBase = av_q2d(stream->time_base);
    made->startPts = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    const AVRational rate =
        Av().av_guess_frame_rate(made->format.get(), const_cast<AVStream*>(stream), nullptr);
    made->defaultDuration =
        BoundedFrameTime(rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.0);
    made->pump =
        std::make_unique<PacketPump>(made->format.get(), made->codec.get(), made->streamIndex);
    decoder = std::move(made);
    path = realPath;
    return kOk;
}

void VideoStream::Close()
{
    decoder.reset();
    path.clear();
}

bool VideoStream::IsOpen() const
{
    return decoder != nullptr;
}

uint32_t VideoStream::GetWidth() const
{
    return decoder ? static_cast<uint32_t>(decoder->codec->width) : 0;
}

uint32_t VideoStream::GetHeight() const
{
    return decoder ? static_cast<uint32_t>(decoder->codec->height) : 0;
}

bool VideoStream::HasSoundTrack() const
{
    return decoder && decoder->hasSoundTrack;
}

uint32_t VideoStream::GetFramesTaken() const
{
    return decoder ? decoder->framesTaken : 0;
}

VideoAdvance VideoStream::Advance(double seconds)
{
    if (!decoder)
        return VideoAdvance::Ended;
    Decoder& d = *decoder;
    bool taken = false;
    for (d.FillPending(); d.hasPending && d.pendingTime <= seconds; d.FillPending())
    {
        std::swap(d.current, d.pending);
        d.hasPending = false;
        d.hasCurrent = true;
        d.currentEnd = d.pendingTime + d.DurationOf(d.current.get());
        ++d.framesTaken;
        taken = true;
    }
    if (taken)
        return VideoAdvance::NewFrame;
    if (!d.hasPending && (!d.hasCurrent || seconds >= d.currentEnd))
        return VideoAdvance::Ended;
    return VideoAdvance::SameFrame;
}

Result VideoStream::WriteFrame(const VideoFrameTarget& target)
{
    if (!decoder || !decoder->hasCurrent)
        return kVideoNotOpen;
    const AVPixelFormat pixels = TargetPixels(target.format);
    if (pixels == AV_PIX_FMT_NONE || !target.bits)
        return kInvalidArg;
    const AVFrame* frame = decoder->current.get();
    // A frame may differ from the size the stream declared; only what fits is written.
    const int width = std::min(frame->width, static_cast<int>(target.width));
    const int height = std::min(frame->height, static_cast<int>(target.height));
    if (width <= 0 || height <= 0)
        return kOk;
    const uint32_t bytesPerPixel = target.format == Format::X8R8G8B8 ? 4 : 2;
    if (target.pitch < target.width * bytesPerPixel)
        return kInvalidArg;
    SwsContext* scale = Av().sws_getCachedContext(
        decoder->scale.release(), width, height, static_cast<AVPixelFormat>(frame->format), width,
        height, pixels, SWS_POINT, nullptr, nullptr, nullptr);
    decoder->scale.reset(scale);
    if (!scale)
        return kVideoUnsupportedStream;
    uint8_t* planes[4] = {target.bits, nullptr, nullptr, nullptr};
    int pitches[4] = {static_cast<int>(target.pitch), 0, 0, 0};
    Av().sws_scale(scale, frame->data, frame->linesize, 0, height, planes, pitches);
    return kOk;
}

Result VideoStream::ReadSoundTrack(uint32_t maxBytes, VideoSoundTrack& track) const
{
    track = {};
    if (!decoder)
        return kVideoNotOpen;
    FormatPtr format;
    const Result opened = OpenContainer(path, format);
    if (Failed(opened))
        return opened;
    CodecPtr codec;
    const int index = OpenBestStream(format.get(), AVMEDIA_TYPE_AUDIO, codec);
    if (index < 0)
        return kVideoUnsupportedStream;

    AVChannelLayout input{};
    if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        Av().av_channel_layout_default(&input, codec->ch_layout.nb_channels);
    else
        Av().av_channel_layout_copy(&input, &codec->ch_layout);
    const int channels = std::min<int>(codec->ch_layout.nb_channels, kMaxTrackChannels);
    AVChannelLayout output{};
    Av().av_channel_layout_default(&output, channels);
    const int rate = codec->sample_rate;
    SwrContext* made = nullptr;
    const int configured =
        Av().swr_alloc_set_opts2(&made, &output, AV_SAMPLE_FMT_S16, rate, &input, codec->sample_fmt,
                                 codec->sample_rate, 0, nullptr);
    ResamplePtr resample(made);
    Av().av_channel_layout_uninit(&input);
    Av().av_channel_layout_uninit(&output);
    if (configured < 0 || Av().swr_init(resample.get()) < 0)
        return kVideoUnsupportedStream;

    const uint32_t frameBytes = static_cast<uint32_t>(channels) * 2;
    auto convert = [&](const uint8_t** in, int inSamples)
    {
        const int room = Av().swr_get_out_samples(resample.get(), inSamples);
        if (room <= 0)
            return;
        std::vector<uint8_t> chunk(static_cast<size_t>(room) * frameBytes);
        uint8_t* out = chunk.data();
        const int converted = Av().swr_convert(resample.get(), &out, room, in, inSamples);
        if (converted > 0)
            track.samples.insert(track.samples.end(), chunk.begin(),
                                 chunk.begin() + static_cast<size_t>(converted) * frameBytes);
    };
    PacketPump pump(format.get(), codec.get(), index);
    FramePtr frame(Av().av_frame_alloc());
    while (frame && track.samples.size() < maxBytes && pump.Next(frame.get()))
        convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    convert(nullptr, 0);
    // Whole sample frames only.
    const size_t kept = std::min<size_t>(track.samples.size(), maxBytes) / frameBytes * frameBytes;
    track.samples.resize(kept);

    track.format.formatTag = kWaveFormatPcm;
    track.format.channels = static_cast<uint16_t>(channels);
    track.format.samplesPerSec = static_cast<uint32_t>(rate);
    track.format.blockAlign = static_cast<uint16_t>(frameBytes);
    track.format.avgBytesPerSec = static_cast<uint32_t>(rate) * frameBytes;
    track.format.bitsPerSample = 16;
    return kOk;
}

} // namespace plat
