#include "platform/video/VideoDemuxer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plat
{
namespace video_detail
{

Result VideoDemuxer::Open(const std::string& realPath)
{
    const Result opened = OpenContainer(realPath, format);
    if (Failed(opened))
        return opened;
    queues = std::vector<Queue>(format->nb_streams);
    // Nothing is read for a stream until a decoder asks for it.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = AVDISCARD_ALL;
    SizeFromPlayedStreams();
    return kOk;
}

// The picture and the sound share one time line: a track delayed against its picture starts
// late on it, where each stream counted from its own start would play it early. The queues
// hold a few seconds of the two: at the rates the streams declare, or else the file's (which a
// file whose sound outlasts its picture makes many times too high).
void VideoDemuxer::SizeFromPlayedStreams()
{
    double earliest = std::numeric_limits<double>::infinity();
    double bitsPerSecond = 0.0;
    bool ratesKnown = true;
    for (AVMediaType kind : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO})
    {
        const int index = Av().av_find_best_stream(format.get(), kind, -1, -1, nullptr, 0);
        if (index < 0)
            continue;
        const AVStream& stream = Stream(index);
        if (stream.start_time != AV_NOPTS_VALUE)
            earliest = std::min(earliest,
                                static_cast<double>(stream.start_time) * av_q2d(stream.time_base));
        bitsPerSecond += static_cast<double>(std::max<int64_t>(stream.codecpar->bit_rate, 0));
        ratesKnown = ratesKnown && stream.codecpar->bit_rate > 0;
    }
    origin = std::isfinite(earliest) ? earliest : 0.0;
    if (!ratesKnown)
        bitsPerSecond = static_cast<double>(format->bit_rate);
    // A file that tells no rate at all gets the most room.
    queueBound =
        bitsPerSecond > 0.0
            ? static_cast<size_t>(std::clamp(bitsPerSecond / 8.0 * kQueueSeconds,
                                             double(kMinQueueBytes), double(kMaxQueueBytes)))
            : kMaxQueueBytes;
}

int VideoDemuxer::OpenStream(AVMediaType kind, CodecPtr& codec)
{
    const int index = OpenBestStream(format.get(), kind, codec);
    if (index < 0)
        return -1;
    format->streams[index]->discard = AVDISCARD_DEFAULT;
    queues[static_cast<size_t>(index)].open = true;
    return index;
}

void VideoDemuxer::CloseStream(int index)
{
    Queue& queue = queues[static_cast<size_t>(index)];
    for (const PacketPtr& packet : queue.packets)
        queuedBytes -= Cost(*packet);
    queue.packets.clear();
    queue.open = false;
    format->streams[index]->discard = AVDISCARD_ALL;
}

bool VideoDemuxer::HasStream(AVMediaType kind) const
{
    return Av().av_find_best_stream(format.get(), kind, -1, -1, nullptr, 0) >= 0;
}

PacketWait VideoDemuxer::Next(int index, PacketPtr& packet)
{
    Queue& queue = queues[static_cast<size_t>(index)];
    while (queue.packets.empty())
    {
        if (ended || !queue.open)
            return PacketWait::End;
        if (queuedBytes >= queueBound)
            return PacketWait::Later;
        ReadPacket();
    }
    packet = std::move(queue.packets.front());
    queue.packets.pop_front();
    queuedBytes -= Cost(*packet);
    return PacketWait::Ready;
}

// A read error ends the file as its end does: the decoders still hand out what they hold.
void VideoDemuxer::ReadPacket()
{
    PacketPtr packet(Av().av_packet_alloc());
    if (!packet || Av().av_read_frame(format.get(), packet.get()) < 0)
    {
        ended = true;
        return;
    }
    const int index = packet->stream_index;
    if (index < 0 || static_cast<size_t>(index) >= queues.size() ||
        !queues[static_cast<size_t>(index)].open)
        return;
    queuedBytes += Cost(*packet);
    queues[static_cast<size_t>(index)].packets.push_back(std::move(packet));
}

size_t VideoDemuxer::Cost(const AVPacket& packet)
{
    // The record counts too, so a file of empty packets fills the queues as well.
    return sizeof(AVPacket) + static_cast<size_t>(std::max(packet.size, 0));
}

double VideoDemuxer::SecondsOf(int index, int64_t stamp) const
{
    return static_cast<double>(stamp) * av_q2d(Stream(index).time_base) - origin;
}

} // namespace video_detail
} // namespace plat
