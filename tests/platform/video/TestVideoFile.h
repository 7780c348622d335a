#pragma once

// Writes small video files for the video tests and benchmarks: MPEG-4 video pictures, each
// frame one solid colour (or a pattern), optionally with a sound track (16-bit PCM, or any codec
// the libraries encode, joined from parts of other rates and channels), in an AVI or another
// container. Nothing here is committed as data; every test makes the files it plays.

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include "platform/gfx/GfxTypes.h"
#include "tests/platform/video/TestSoundTrack.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace videotest
{

struct Rgb
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

struct VideoSpec
{
    int width = 32;
    int height = 32;
    int framesPerSecond = 10;
    // One solid colour per frame; an empty list with frameCount > 0 writes a moving pattern.
    std::vector<Rgb> colours;
    int frameCount = 0;
    int soundRate = 0; // 0: no sound track
    int soundChannels = 1;
    // In place of soundRate and soundChannels: a track joined from parts.
    std::vector<SoundPart> soundParts;
    AVCodecID soundCodec = AV_CODEC_ID_PCM_S16LE;
    const char* container = "avi";
};

class VideoWriter
{
  public:
    ~VideoWriter() { Free(); }

    bool Write(const std::string& path, const VideoSpec& spec)
    {
        this->spec = spec;
        const bool written = Begin(path) && Frames() && Finish();
        soundSeconds = sound ? sound->Seconds() : 0.0;
        Free();
        return written;
    }

    // The sound track's length as written.
    double SoundSeconds() const { return soundSeconds; }

  private:
    int Count() const
    {
        return spec.colours.empty() ? spec.frameCount : static_cast<int>(spec.colours.size());
    }

    bool Begin(const std::string& path)
    {
        av_log_set_level(AV_LOG_QUIET);
        if (avformat_alloc_output_context2(&output, nullptr, spec.container, path.c_str()) < 0)
            return false;
        const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        if (!videoCodec)
            return false;
        videoStream = avformat_new_stream(output, nullptr);
        video = avcodec_alloc_context3(videoCodec);
        video->width = spec.width;
        video->height = spec.height;
        video->time_base = {1, spec.framesPerSecond};
        video->framerate = {spec.framesPerSecond, 1};
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        video->gop_size = 12;
        video->max_b_frames = 0;
        video->flags |= AV_CODEC_FLAG_QSCALE;
        video->global_quality = FF_QP2LAMBDA * 2;
        if (output->oformat->flags & AVFMT_GLOBALHEADER)
            video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(video, videoCodec, nullptr) < 0 ||
            avcodec_parameters_from_context(videoStream->codecpar, video) < 0)
            return false;
        videoStream->time_base = video->time_base;

        if (!BeginSound())
            return false;
        if (avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
            return false;
        return avformat_write_header(output, nullptr) >= 0;
    }

    bool BeginSound()
    {
        std::vector<SoundPart> parts = spec.soundParts;
        if (parts.empty() && spec.soundRate > 0)
            parts.push_back({spec.soundRate, spec.soundChannels,
                             static_cast<double>(Count()) / spec.framesPerSecond});
        if (parts.empty())
            return true;
        sound = std::make_unique<SoundTrackWriter>();
        return sound->Begin(output, spec.soundCodec, std::move(parts), spec.framesPerSecond);
    }

    bool Frames()
    {
        AVFrame* frame = av_frame_alloc();
        frame->format = video->pix_fmt;
        frame->width = spec.width;
        frame->height = spec.height;
        bool ok = av_frame_get_buffer(frame, 0) >= 0;
        for (int i = 0; ok && i < Count(); ++i)
        {
            ok = av_frame_make_writable(frame) >= 0;
            Paint(frame, i);
            frame->pts = i;
            frame->quality = video->global_quality;
            ok = ok && Encode(video, videoStream, frame);
            // Each picture is followed by the sound of its time.
            if (ok && sound)
                ok = sound->WriteUntil((i + 1) * kTrackTicks / spec.framesPerSecond);
        }
        av_frame_free(&frame);
        return ok;
    }

    void Paint(AVFrame* frame, int index) const
    {
        for (int y = 0; y < spec.height; ++y)
            for (int x = 0; x < spec.width; ++x)
            {
                const Rgb c = spec.colours.empty() ? Pattern(x, y, index) : spec.colours[index];
                frame->data[0][y * frame->linesize[0] + x] = Luma(c);
                if (x % 2 == 0 && y % 2 == 0)
                {
                    frame->data[1][y / 2 * frame->linesize[1] + x / 2] = ChromaB(c);
                    frame->data[2][y / 2 * frame->linesize[2] + x / 2] = ChromaR(c);
                }
            }
    }

    static Rgb Pattern(int x, int y, int index)
    {
        return {static_cast<uint8_t>(x + index * 3), static_cast<uint8_t>(y + index * 5),
                static_cast<uint8_t>((x ^ y) + index)};
    }

    // Limited-range BT.601, as the decoder's converter assumes for untagged video.
    static uint8_t Clip(double v)
    {
        return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v + 0.5);
    }
    static uint8_t Luma(Rgb c) { return Clip(16 + 0.2568 * c.r + 0.5041 * c.g + 0.0979 * c.b); }
    static uint8_t ChromaB(Rgb c) { return Clip(128 - 0.1482 * c.r - 0.2910 * c.g + 0.4392 * c.b); }
    static uint8_t ChromaR(Rgb c) { return Clip(128 + 0.4392 * c.r - 0.3678 * c.g - 0.0714 * c.b); }

    bool Encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame)
    {
        if (avcodec_send_frame(codec, frame) < 0)
            return false;
        AVPacket* packet = av_packet_alloc();
        bool ok = true;
        for (;;)
        {
            const int received = avcodec_receive_packet(codec, packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                break;
            if (received < 0)
            {
                ok = false;
                break;
            }
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            ok = av_interleaved_write_frame(output, packet) >= 0;
            if (!ok)
                break;
        }
        av_packet_free(&packet);
        return ok;
    }

    bool Finish()
    {
        bool ok = Encode(video, videoStream, nullptr);
        if (sound)
            ok = sound->Finish() && ok;
        ok = av_write_trailer(output) >= 0 && ok;
        return avio_closep(&output->pb) >= 0 && ok;
    }

    void Free()
    {
        avcodec_free_context(&video);
        sound.reset();
        if (output)
        {
            if (output->pb)
                avio_closep(&output->pb);
            avformat_free_context(output);
            output = nullptr;
        }
    }

    VideoSpec spec;
    AVFormatContext* output = nullptr;
    AVCodecContext* video = nullptr;
    AVStream* videoStream = nullptr;
    std::unique_ptr<SoundTrackWriter> sound;
    double soundSeconds = 0.0;
};

// X8R8G8B8 and R5G6B5 pixels read back as 8-bit channels.
inline Rgb PixelAt(const std::vector<uint8_t>& bits, uint32_t pitch, plat::Format format, int x,
                   int y)
{
    const uint8_t* row = bits.data() + size_t(y) * pitch;
    if (format == plat::Format::X8R8G8B8)
    {
        uint32_t word = 0;
        std::memcpy(&word, row + x * 4, 4);
        return {uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
    }
    uint16_t word = 0;
    std::memcpy(&word, row + x * 2, 2);
    return {uint8_t((word >> 11) << 3), uint8_t(((word >> 5) & 63) << 2),
            uint8_t((word & 31) << 3)};
}

// Lossy coding and 5-6-5 rounding move a solid colour by a few steps at most.
inline bool Near(Rgb a, Rgb b)
{
    return std::abs(a.r - b.r) <= 14 && std::abs(a.g - b.g) <= 14 && std::abs(a.b - b.b) <= 14;
}

inline bool WriteVideo(const std::string& path, const VideoSpec& spec)
{
    return VideoWriter().Write(path, spec);
}

// Also answers the sound track's length as written.
inline bool WriteVideo(const std::string& path, const VideoSpec& spec, double& soundSeconds)
{
    VideoWriter writer;
    const bool written = writer.Write(path, spec);
    soundSeconds = writer.SoundSeconds();
    return written;
}

} // namespace videotest
