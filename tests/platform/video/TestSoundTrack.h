#pragma once

// Writes the sound track of a test video: one stream coded a part at a time, each part with its
// own rate and channel count, as files whose sound changes mid-way hold it. The samples are a
// sawtooth that restarts with each coded frame.

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace videotest
{

// A stretch of the track with its own rate and channel count.
struct SoundPart
{
    int rate = 0;
    int channels = 0;
    double seconds = 0.0;
};

// Track time is counted in ticks that every usual rate divides.
constexpr int64_t kTrackTicks = 705600000;

class SoundTrackWriter
{
  public:
    ~SoundTrackWriter() { avcodec_free_context(&coder); }

    // Adds the track's stream to `output`, declared as its first part is coded.
    // Codecs that take frames of any length get one a picture.
    bool Begin(AVFormatContext* output, AVCodecID codec, std::vector<SoundPart> parts,
               int picturesPerSecond)
    {
        this->output = output;
        this->parts = std::move(parts);
        this->picturesPerSecond = picturesPerSecond;
        encoder = avcodec_find_encoder(codec);
        stream = avformat_new_stream(output, nullptr);
        if (!encoder || !stream || this->parts.empty() || !OpenPart() ||
            avcodec_parameters_from_context(stream->codecpar, coder) < 0)
            return false;
        stream->time_base = coder->time_base;
        return true;
    }

    // Codes the track's samples up to `ticks` from its start.
    bool WriteUntil(int64_t ticks)
    {
        while (part < parts.size() && sentTicks < ticks)
        {
            if (!coder && !OpenPart())
                return false;
            const int64_t left = partSamples - partSent;
            if (left <= 0)
            {
                if (!Drain(nullptr))
                    return false;
                avcodec_free_context(&coder);
                ++part;
                continue;
            }
            if (!SendFrame(static_cast<int>(std::min<int64_t>(left, FrameSamples()))))
                return false;
        }
        return true;
    }

    bool Finish() { return WriteUntil(INT64_MAX); }

    // The track's length as written: what its coded frames decode to.
    double Seconds() const { return static_cast<double>(writtenTicks) / kTrackTicks; }

  private:
    bool OpenPart()
    {
        const SoundPart& now = parts[part];
        coder = avcodec_alloc_context3(encoder);
        if (!coder)
            return false;
        coder->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        coder->sample_rate = now.rate;
        av_channel_layout_default(&coder->ch_layout, now.channels);
        coder->time_base = {1, now.rate};
        coder->bit_rate = 64000 * now.channels;
        partSamples = static_cast<int64_t>(now.seconds * now.rate + 0.5);
        partSent = 0;
        return avcodec_open2(coder, encoder, nullptr) >= 0;
    }

    int FrameSamples() const
    {
        return coder->frame_size > 0 ? coder->frame_size : coder->sample_rate / picturesPerSecond;
    }

    bool SendFrame(int samples)
    {
        AVFrame* frame = av_frame_alloc();
        frame->format = coder->sample_fmt;
        frame->sample_rate = coder->sample_rate;
        frame->nb_samples = samples;
        av_channel_layout_copy(&frame->ch_layout, &coder->ch_layout);
        bool ok = av_frame_get_buffer(frame, 0) >= 0;
        const int channels = coder->ch_layout.nb_channels;
        for (int n = 0; ok && n < samples; ++n)
            for (int c = 0; c < channels; ++c)
                PutSample(frame, n, c, static_cast<int16_t>(((n * channels + c) % 64 - 32) * 500));
        frame->pts = partSent;
        partSent += samples;
        sentTicks += av_rescale(samples, kTrackTicks, coder->sample_rate);
        ok = ok && Drain(frame);
        av_frame_free(&frame);
        return ok;
    }

    static void PutSample(AVFrame* frame, int n, int channel, int16_t value)
    {
        const auto format = static_cast<AVSampleFormat>(frame->format);
        const bool planar = av_sample_fmt_is_planar(format);
        uint8_t* plane = frame->extended_data[planar ? channel : 0];
        const int at = planar ? n : n * frame->ch_layout.nb_channels + channel;
        switch (av_get_packed_sample_fmt(format))
        {
        case AV_SAMPLE_FMT_S16:
            reinterpret_cast<int16_t*>(plane)[at] = value;
            break;
        case AV_SAMPLE_FMT_S32:
            reinterpret_cast<int32_t*>(plane)[at] = int32_t{value} * 65536;
            break;
        case AV_SAMPLE_FMT_FLT:
            reinterpret_cast<float*>(plane)[at] = value / 32768.0f;
            break;
        default:
            break;
        }
    }

    // Sends the frame (none: the end of the part) and writes the packets it gives, each stamped
    // where the track has come to.
    bool Drain(const AVFrame* frame)
    {
        if (avcodec_send_frame(coder, frame) < 0)
            return false;
        AVPacket* packet = av_packet_alloc();
        bool ok = true;
        for (;;)
        {
            const int received = avcodec_receive_packet(coder, packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                break;
            ok = received >= 0 && Stamp(packet) && WritePacket(packet);
            if (!ok)
                break;
        }
        av_packet_free(&packet);
        return ok;
    }

    bool Stamp(AVPacket* packet)
    {
        const int64_t samples = coder->frame_size > 0 ? coder->frame_size : packet->duration;
        const int64_t end = writtenTicks + av_rescale(samples, kTrackTicks, coder->sample_rate);
        packet->pts = packet->dts = av_rescale_q(writtenTicks, {1, kTrackTicks}, stream->time_base);
        packet->duration = av_rescale_q(end, {1, kTrackTicks}, stream->time_base) - packet->pts;
        writtenTicks = end;
        packet->stream_index = stream->index;
        return coder->codec_id != AV_CODEC_ID_AAC || WithAdtsHeader(packet);
    }

    // AAC frames carry ADTS headers, so that each declares its own rate and channels.
    bool WithAdtsHeader(AVPacket* packet) const
    {
        static const int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                     22050, 16000, 12000, 11025, 8000,  7350};
        const int rateIndex = static_cast<int>(
            std::find(std::begin(kRates), std::end(kRates), coder->sample_rate) - kRates);
        const int channels = coder->ch_layout.nb_channels;
        const int length = packet->size + 7;
        const uint8_t header[7] = {0xFF,
                                   0xF1, // MPEG-4, no checksum
                                   static_cast<uint8_t>(1 << 6 | rateIndex << 2 | channels >> 2),
                                   static_cast<uint8_t>((channels & 3) << 6 | length >> 11),
                                   static_cast<uint8_t>(length >> 3),
                                   static_cast<uint8_t>((length & 7) << 5 | 0x1F),
                                   0xFC};
        const int size = packet->size;
        if (av_grow_packet(packet, 7) < 0)
            return false;
        std::memmove(packet->data + 7, packet->data, size);
        std::memcpy(packet->data, header, 7);
        return true;
    }

    bool WritePacket(AVPacket* packet) { return av_interleaved_write_frame(output, packet) >= 0; }

    AVFormatContext* output = nullptr;
    const AVCodec* encoder = nullptr;
    AVStream* stream = nullptr;
    AVCodecContext* coder = nullptr;
    std::vector<SoundPart> parts;
    size_t part = 0;
    int picturesPerSecond = 0;
    int64_t partSamples = 0;
    int64_t partSent = 0;
    int64_t sentTicks = 0;
    int64_t writtenTicks = 0;
};

} // namespace videotest
