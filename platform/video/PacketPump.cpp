#include "platform/video/PacketPump.h"

#include <utility>

namespace plat
{
namespace video_detail
{

PacketPump::PacketPump(std::shared_ptr<VideoDemuxer> demuxer, AVCodecContext* codec,
                       int streamIndex)
    : demuxer(std::move(demuxer)), codec(codec), streamIndex(streamIndex)
{
}

PacketPump::~PacketPump()
{
    Ended();
}

PumpResult PacketPump::Next(AVFrame* frame, bool needed)
{
    // Each turn either takes a packet of the finite file or drains the decoder once.
    for (;;)
    {
        const int received = Av().avcodec_receive_frame(codec, frame);
        if (received == 0)
        {
            frameBytes = sentBytes;
            sentBytes = 0;
            return PumpResult::Frame;
        }
        if (ended || (received != AVERROR(EAGAIN) && received != AVERROR_EOF))
            return Ended();
        PacketPtr packet;
        switch (demuxer->Next(streamIndex, packet, note, needed))
        {
        case PacketWait::Ready:
            if (drained)
                Av().avcodec_flush_buffers(codec);
            drained = false;
            sentBytes += VideoDemuxer::Cost(*packet);
            Av().avcodec_send_packet(codec, packet.get());
            break;
        case PacketWait::Later:
            return PumpResult::Later;
        case PacketWait::Drain:
            if (drained)
                return PumpResult::Later;
            drained = true;
            Av().avcodec_send_packet(codec, nullptr);
            break;
        case PacketWait::End:
            ended = true;
            if (drained)
                return Ended();
            Av().avcodec_send_packet(codec, nullptr);
            break;
        }
    }
}

PumpResult PacketPump::Ended()
{
    demuxer->Played(streamIndex, sentBytes);
    sentBytes = 0;
    demuxer->CloseStream(streamIndex);
    return PumpResult::End;
}

} // namespace video_detail
} // namespace plat
