#include "platform/video/VideoDemuxer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard = AVDISCARD_ALL;
    // The picture and the sound a player may take are kept from the start, so that what is read
    // before it has chosen (a first picture decoded to learn its format) loses none of theirs.
    for (AVMediaType kind : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO})
    {
        const int index = BestStream(kind);
        if (index < 0)
            continue;
        format->streams[index]->discard = AVDISCARD_DEFAULT;
        queues[static_cast<size_t>(index)].kept = true;
    }
    SizeQueueBound();
    return kOk;
}

int VideoDemuxer::BestStream(AVMediaType kind) const
{
    const AVCodec* decoder = nullptr;
    return Av().av_find_best_stream(format.get(), kind, -1, -1, &decoder, 0);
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
        const int index = BestStream(kind);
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
// delays nothing. A start that the file belies (a picture stored after its sound yet timed a
// thousand seconds later) is judged with its first frame (see StampLine).
void VideoDemuxer::StartPlaying()
{
    if (playing)
        return;
    playing = true;
    double earliest = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < queues.size(); ++i)
    {
        const AVStream& stream = Stream(static_cast<int>(i));
        if (!queues[i].open)
            DropPackets(static_cast<int>(i));
        else if (stream.start_time != AV_NOPTS_VALUE)
            earliest = std::min(earliest,
                                static_cast<double>(stream.start_time) * av_q2d(stream.time_base));
    }
    zero = std::isfinite(earliest) ? earliest : 0.0;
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
    DropPackets(index);
    Queue& queue = queues[static_cast<size_t>(index)];
    queue.open = false;
    queue.waiting = false;
}

void VideoDemuxer::DropPackets(int index)
{
    Queue& queue = queues[static_cast<size_t>(index)];
    for (const Queued& queued : queue.packets)
        queuedBytes -= Cost(*queued.packet);
    queue.packets.clear();
    queue.kept = false;
    format->streams[index]->discard = AVDISCARD_ALL;
}

bool VideoDemuxer::HasStream(AVMediaType kind) const
{
    return Av().av_find_best_stream(format.get(), kind, -1, -1, nullptr, 0) >= 0;
}

PacketWait VideoDemuxer::Next(int index, PacketPtr& packet, PacketNote& note)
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
    packet = std::move(queue.packets.front().packet);
    note = queue.packets.front().note;
    queue.packets.pop_front();
    queue.decoding += Cost(*packet);
    return PacketWait::Ready;
}

void VideoDemuxer::Played(int index, size_t bytes)
{
    Queue& queue = queues[static_cast<size_t>(index)];
    queue.decoding -= bytes;
    queuedBytes -= bytes;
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
                       [](const Queue& queue) { return queue.waiting && queue.Holds(); });
}

void VideoDemuxer::BreakWaits()
{
    for (Queue& queue : queues)
        if (queue.waiting && queue.Holds())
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
        !queues[static_cast<size_t>(index)].Takes())
        return;
    queuedBytes += Cost(*packet);
    const PacketNote note = NoteOfOther(index);
    NoteRead(index, *packet);
    queues[static_cast<size_t>(index)].packets.push_back({std::move(packet), note});
}

// A stream's stamps break in the file where they go back, or leap further than any frame of it
// lasts: where files were joined end to end.
void VideoDemuxer::NoteRead(int index, const AVPacket& packet)
{
    const int64_t stamp = packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
    if (stamp == AV_NOPTS_VALUE)
        return;
    Queue& queue = queues[static_cast<size_t>(index)];
    const double seconds = static_cast<double>(stamp) * av_q2d(Stream(index).time_base);
    if (seconds < queue.lastRead - kBackBreakSeconds ||
        seconds > queue.lastRead + LongestStep(index))
        ++queue.breaks;
    queue.lastRead = seconds;
}

PacketNote VideoDemuxer::NoteOfOther(int index) const
{
    const AVMediaType kind = Stream(index).codecpar->codec_type;
    for (size_t other = 0; other < queues.size(); ++other)
        if (queues[other].Takes() && Stream(static_cast<int>(other)).codecpar->codec_type != kind)
            return {queues[other].lastRead, queues[other].breaks};
    return {};
}

double VideoDemuxer::LongestStep(int index) const
{
    return Stream(index).codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? LineRules(index).longestFrame
                                                                    : StampLine::kNoSyncSeconds;
}

StampLine::Rules VideoDemuxer::LineRules(int index) const
{
    StampLine::Rules rules;
    const bool picture = Stream(index).codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    rules.kind = picture ? StampLine::Kind::Picture : StampLine::Kind::Sound;
    rules.stampsPlaceStartOnly = !picture && std::strcmp(format->iformat->name, "avi") == 0;
    rules.longestFrame = (format->iformat->flags & AVFMT_TS_DISCONT)
                             ? StampLine::kLongestBrokenFrameSeconds
                             : StampLine::kLongestFrameSeconds;
    return rules;
}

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
    return static_cast<double>(stamp) * av_q2d(Stream(index).time_base) - zero;
}

} // namespace video_detail
} // namespace plat
