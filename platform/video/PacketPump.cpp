/*
 * Feeds a stream's packets to its decoder one at a time, and only when the decoder has no frame to
 * give. Their cost gathers in sentBytes until a frame takes it over as frameBytes; what yields no
 * frame is reported as played at the end. Stamps of sent packets wait in held, where a frame finds
 * its packet's place and StepToHeld looks ahead.
 */
#include "platform/video/PacketPump.h"

#include <algorithm>
#include <limits>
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
    demuxer->CloseStream(streamIndex);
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
            TakeHeld(*frame);
            return PumpResult::Frame;
        }
        // A decoder drained only for now also answers AVERROR_EOF, so that answer ends the stream
        // only once ended is set.
        if (ended || (received != AVERROR(EAGAIN) && received != AVERROR_EOF))
            return Ended();
        PacketPtr packet;
        switch (demuxer->Next(streamIndex, packet, note, needed))
        {
        case PacketWait::Ready:
            // After a null packet the decoder takes no more input until it is flushed.
            if (drained)
                Av().avcodec_flush_buffers(codec);
            drained = false;
            sentBytes += VideoDemuxer::Cost(*packet);
            NoteHeld(*packet);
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
            // The earlier drain has already emptied the decoder, so no second null packet is sent.
            if (drained)
                return Ended();
            Av().avcodec_send_packet(codec, nullptr);
            break;
        }
    }
}

void PacketPump::NoteHeld(const AVPacket& packet)
{
    const int64_t stamp = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
    if (stamp == AV_NOPTS_VALUE)
        return;
    // A decoder that drops packets leaves theirs behind: only the latest few are kept.
    if (held.size() >= kHeldKept)
        held.pop_front();
    held.emplace_back(stamp, note.unsettled);
}

// A decoder hands each frame out with its packet's stamp.
void PacketPump::TakeHeld(const AVFrame& frame)
{
    lastFrameStamp = frame.pts;
    frameUnsettled = {};
    // A packet without a pts was noted by its dts, which the best-effort stamp may still match.
    for (const int64_t stamp : {frame.pts, frame.best_effort_timestamp})
    {
        if (stamp == AV_NOPTS_VALUE)
            continue;
        for (auto at = held.begin(); at != held.end(); ++at)
            if (at->first == stamp)
            {
                frameUnsettled = at->second;
                held.erase(at);
                return;
            }
    }
}

double PacketPump::StepToHeld() const
{
    double step = std::numeric_limits<double>::infinity();
    if (lastFrameStamp == AV_NOPTS_VALUE)
        return step;
    // With the last frame at 100 and 90, 140 and 120 held, the step is 20 units.
    for (const auto& [stamp, place] : held)
        if (stamp > lastFrameStamp)
            step = std::min(step, static_cast<double>(stamp - lastFrameStamp));
    return step * demuxer->Timing(streamIndex).timeBase;
}

PumpResult PacketPump::Ended()
{
    // The count is zeroed afterwards, so the destructor's call after an End does not report the
    // same bytes twice.
    demuxer->Played(streamIndex, sentBytes);
    sentBytes = 0;
    return PumpResult::End;
}

} // namespace video_detail
} // namespace plat
