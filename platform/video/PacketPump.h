#pragma once

#include "platform/video/VideoDecoding.h"

#include <memory>

namespace plat
{
namespace video_detail
{

class VideoDemuxer;

enum class PumpResult
{
    Frame, // the next frame was decoded
    Later, // the reader's queues are full without the stream's next packet
    End,   // the stream has no further frame
};

// The packets of one stream of the reader through its decoder. Broken packets are dropped; a
// read error ends the input as the end of the file does, so the decoder still hands out what
// it holds. Once the stream has ended, or the pump goes, the reader drops its packets, so they
// never fill the queues the other stream needs.
class PacketPump
{
  public:
    PacketPump(std::shared_ptr<VideoDemuxer> demuxer, AVCodecContext* codec, int streamIndex);
    ~PacketPump();
    PacketPump(const PacketPump&) = delete;
    PacketPump& operator=(const PacketPump&) = delete;

    PumpResult Next(AVFrame* frame);

  private:
    PumpResult Ended();

    std::shared_ptr<VideoDemuxer> demuxer;
    AVCodecContext* codec;
    int streamIndex;
    bool draining = false;
};

} // namespace video_detail
} // namespace plat
