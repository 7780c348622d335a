#pragma once

// What a file's sound track and picture decode to, read straight through with FFmpeg's libraries
// apart from the engine: the measure the engine's playing is held to.

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <string>

namespace videotest
{

struct Decoded
{
    int frames = -1; // -1: the file or the stream cannot be read
    // Sound only: every frame counted at its own rate.
    double seconds = 0.0;
};

// Decodes the file's best stream of the kind to its end, handing each frame to `take` with the
// stream's time base; false when the file or the stream cannot be read.
template <typename TakeFrame>
bool DecodeStream(const std::string& path, AVMediaType kind, TakeFrame take)
{
    AVFormatContext* file = nullptr;
    if (avformat_open_input(&file, path.c_str(), nullptr, nullptr) < 0)
        return false;
    const AVCodec* codec = nullptr;
    AVCodecContext* decoder = nullptr;
    int index = -1;
    if (avformat_find_stream_info(file, nullptr) >= 0)
        index = av_find_best_stream(file, kind, -1, -1, &codec, 0);
    if (index >= 0 && (decoder = avcodec_alloc_context3(codec)) != nullptr &&
        (avcodec_parameters_to_context(decoder, file->streams[index]->codecpar) < 0 ||
         avcodec_open2(decoder, codec, nullptr) < 0))
        avcodec_free_context(&decoder);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const auto takeFrames = [&]
    {
        while (avcodec_receive_frame(decoder, frame) >= 0)
            take(*frame, file->streams[index]->time_base);
    };
    while (decoder && packet && frame && av_read_frame(file, packet) >= 0)
    {
        if (packet->stream_index == index && avcodec_send_packet(decoder, packet) >= 0)
            takeFrames();
        av_packet_unref(packet);
    }
    if (decoder && avcodec_send_packet(decoder, nullptr) >= 0)
        takeFrames();
    const bool decoded = decoder != nullptr;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&file);
    return decoded;
}

// The file's best stream of the kind, decoded to its end.
inline Decoded DecodeBestStream(const std::string& path, AVMediaType kind)
{
    Decoded decoded;
    decoded.frames = 0;
    const bool read =
        DecodeStream(path, kind,
                     [&](const AVFrame& frame, AVRational)
                     {
                         ++decoded.frames;
                         if (frame.sample_rate > 0)
                             decoded.seconds +=
                                 static_cast<double>(frame.nb_samples) / frame.sample_rate;
                     });
    return read ? decoded : Decoded{};
}

inline double DecodedSoundSeconds(const std::string& path)
{
    const Decoded sound = DecodeBestStream(path, AVMEDIA_TYPE_AUDIO);
    return sound.frames < 0 ? -1.0 : sound.seconds;
}

inline int DecodedPictures(const std::string& path)
{
    return DecodeBestStream(path, AVMEDIA_TYPE_VIDEO).frames;
}

} // namespace videotest
