#include "platform/video/PacketPump.h"

#include <algorithm>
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

PumpResult PacketPump::Next(AVFrame* frame)
{
    // Each turn either takes a packet of the finite file or drains the decoder once.
    for (;;)
    {
        const int received = Av().avcodec_receive_frame(codec, frame);
        if (received == 0)
        {
            NoteFrame(*frame);
            return PumpResult::Frame;
        }
        if (received != AVERROR(EAGAIN) || draining)
            return Ended();
        PacketPtr packet;
        PacketNote packetNote;
        switch (demuxer->Next(streamIndex, packet, packetNote))
        {
        case PacketWait::Ready:
            sentBytes += VideoDemuxer::Cost(*packet);
            sent.push_back({packet->pts, packetNote});
            if (sent.size() > kSentKept)
                sent.pop_front();
            Av().avcodec_send_packet(codec, packet.get());
            break;
        case PacketWait::Later:
            return PumpResult::Later;
        case PacketWait::End:
            draining = true;
            Av().avcodec_send_packet(codec, nullptr);
            break;
        }
    }
}

void PacketPump::NoteFrame(const AVFrame& frame)
{
    frameBytes = sentBytes;
    sentBytes = 0;
    const auto own = std::find_if(sent.begin(), sent.end(),
                                  [&](const Sent& packet) { return packet.pts == frame.pts; });
    if (frame.pts != AV_NOPTS_VALUE && own != sent.end())
    {
        note = own->note;
        sent.erase(own);
    }
    else if (!sent.empty())
        note = sent.back().note;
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
