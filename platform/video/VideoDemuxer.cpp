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
    SizeQueueBound();
    return kOk;
}

// The queues hold a few seconds of the picture and the sound: at the rates the streams
// declare, or else the file's (which a file whose sound outlasts its picture makes many times
// too high).
void VideoDemuxer::SizeQueueBound()
{
    double bitsPerSecond = 0.0;
    bool ratesKnown = true;
    for (AVMediaType kind : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO})
    {
        const int index = Av().av_find_best_stream(format.get(), kind, -1, -1, nullptr, 0);
        if (index < 0)
            continue;
        const AVStream& stream = Stream(index);
        bitsPerSecond += static_cast<double>(std::max<int64_t>(stream.codecpar->bit_rate, 0));
        ratesKnown = ratesKnown && stream.codecpar->bit_rate > 0;
    }
    if (!ratesKnown)
        bitsPerSecond = static_cast<double>(format->bit_rate);
    // A file that tells no rate at all gets the most room.
    queueBound =
        bitsPerSecond > 0.0
            ? static_cast<size_t>(std::clamp(bitsPerSecond / 8.0 * kQueueSeconds,
                                             double(kMinQueueBytes), double(kMaxQueueBytes)))
            : kMaxQueueBytes;
}

// The picture and the sound share one time line whose zero is the earliest start of the
// streams played: a track delayed against its picture starts late on it, where each stream
// counted from its own start would play it early, while a sound track played without sound
// delays nothing. Streams whose starts lie further apart than kNoSyncSeconds (a picture timed
// a thousand seconds after its sound) each start at their own, so they start together.
void VideoDemuxer::PlaceLineZero()
{
    constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> starts(queues.size(), kUnknown);
    double earliest = std::numeric_limits<double>::infinity();
    double latest = -earliest;
    for (size_t i = 0; i < queues.size(); ++i)
    {
        const AVStream& stream = Stream(static_cast<int>(i));
        if (!queues[i].open || stream.start_time == AV_NOPTS_VALUE)
            continue;
        starts[i] = static_cast<double>(stream.start_time) * av_q2d(stream.time_base);
        earliest = std::min(earliest, starts[i]);
        latest = std::max(latest, starts[i]);
    }
    if (!std::isfinite(earliest))
        earliest = 0.0;
    const bool together = latest - earliest <= kNoSyncSeconds;
    for (size_t i = 0; i < queues.size(); ++i)
        queues[i].zero = together || std::isnan(starts[i]) ? earliest : starts[i];
}

int VideoDemuxer::OpenStream(AVMediaType kind, CodecPtr& codec)
{
    const int index = OpenBestStream(format.get(), kind, codec);
    if (index < 0)
        return -1;
    format->streams[index]->discard = AVDISCARD_DEFAULT;
    queues[static_cast<size_t>(index)].open = true;
    PlaceLineZero();
    return index;
}

void VideoDemuxer::CloseStream(int index)
{
    Queue& queue = queues[static_cast<size_t>(index)];
    for (const PacketPtr& packet : queue.packets)
        queuedBytes -= Cost(*packet);
    queue.packets.clear();
    queue.open = false;
    queue.waiting = false;
    format->streams[index]->discard = AVDISCARD_ALL;
    // A stream given up before anything was played (a sound track that gets no buffer) is not
    // played, so it places nothing on the line.
    if (!handedOut)
        PlaceLineZero();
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
        {
            // A stream waiting for its time holds the file's packets back: the bound grows
            // for it, and once at its most, the wait gives way.
            if (!WaitingHoldsPackets())
                return PacketWait::Later;
            if (queueBound == kMaxQueueBytes)
            {
                BreakWaits();
                return PacketWait::Later;
            }
            queueBound = kMaxQueueBytes;
            continue;
        }
        ReadPacket();
    }
    packet = std::move(queue.packets.front());
    queue.packets.pop_front();
    queuedBytes -= Cost(*packet);
    handedOut = true;
    return PacketWait::Ready;
}

void VideoDemuxer::SetWaiting(int index, bool waiting)
{
    Queue& queue = queues[static_cast<size_t>(index)];
    queue.waiting = waiting;
    queue.waitBroken = false;
}

bool VideoDemuxer::WaitBroken(int index) const
{
    return queues[static_cast<size_t>(index)].waitBroken;
}

bool VideoDemuxer::WaitingHoldsPackets() const
{
    return std::any_of(queues.begin(), queues.end(),
                       [](const Queue& queue) { return queue.waiting && !queue.packets.empty(); });
}

void VideoDemuxer::BreakWaits()
{
    for (Queue& queue : queues)
        if (queue.waiting && !queue.packets.empty())
            queue.waitBroken = true;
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

// Everything a packet holds counts: its record (so a file of empty packets fills the queues
// as well), its payload with the padding the decoders read past it, and its side data, which
// a file may make many times larger than the payload.
size_t VideoDemuxer::Cost(const AVPacket& packet)
{
    size_t cost = sizeof(AVPacket) + static_cast<size_t>(std::max(packet.size, 0)) +
                  AV_INPUT_BUFFER_PADDING_SIZE;
    for (int i = 0; i < packet.side_data_elems; ++i)
        cost += sizeof(AVPacketSideData) + packet.side_data[i].size;
    return cost;
}

double VideoDemuxer::SecondsOf(int index, int64_t stamp) const
{
    return static_cast<double>(stamp) * av_q2d(Stream(index).time_base) -
           queues[static_cast<size_t>(index)].zero;
}

} // namespace video_detail
} // namespace plat
