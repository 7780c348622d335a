#include "platform/video/VideoDemuxer.h"

#include "platform/video/VideoResult.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace plat
{
namespace video_detail
{
namespace
{

// "H:MM:SS.fraction" in seconds, read the same in every locale; negative when it is not one.
double ClockSeconds(const std::string& text)
{
    const char* at = text.data();
    const char* const end = at + text.size();
    int hours = 0;
    int minutes = 0;
    double seconds = 0.0;
    for (int* part : {&hours, &minutes})
    {
        const auto read = std::from_chars(at, end, *part);
        if (read.ec != std::errc() || read.ptr == end || *read.ptr != ':' || *part < 0)
            return -1.0;
        at = read.ptr + 1;
    }
    const auto read = std::from_chars(at, end, seconds);
    if (read.ec != std::errc() || read.ptr != end || !(seconds >= 0.0))
        return -1.0;
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

} // namespace

Result VideoDemuxer::Open(const std::string& realPath)
{
    path = realPath;
    bounds = GetVideoReaderBounds();
    const Result opened = OpenContainer(realPath, main.format);
    if (Failed(opened))
        return opened;
    queues = std::vector<Queue>(main.format->nb_streams);
    for (size_t i = 0; i < queues.size(); ++i)
    {
        queues[i].declaredEnd = DeclaredEnd(*main.format->streams[i]);
        queues[i].lastIndexed = LastIndexed(*main.format->streams[i]);
    }
    // The picture and the sound a player may take are kept from the start, so that what is read
    // before it has chosen (a first picture decoded to learn its format) loses none of theirs.
    for (AVMediaType kind : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO})
    {
        const int index = BestStream(kind);
        if (index >= 0)
            queues[static_cast<size_t>(index)].kept = true;
    }
    return OpenSource(main);
}

// The streams taken are read and their stamps followed; the others are left unread.
Result VideoDemuxer::OpenSource(Source& source)
{
    if (!source.format)
    {
        const Result opened = OpenContainer(path, source.format);
        if (Failed(opened))
            return opened;
        if (source.format->nb_streams != queues.size())
            return kVideoInvalidFile;
    }
    source.read.assign(queues.size(), 0);
    for (size_t i = 0; i < queues.size(); ++i)
    {
        AVStream& stream = *source.format->streams[i];
        stream.discard = queues[i].Takes() ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        if (queues[i].Takes())
            source.joins.Follow(static_cast<int>(i), stream);
    }
    return kOk;
}

template <typename Action> void VideoDemuxer::ForEachSource(Action action)
{
    action(main);
    for (Queue& queue : queues)
        if (queue.own)
            action(*queue.own);
}

// Where the file says the stream ends, in its seconds: its duration from its start, or Matroska's
// DURATION tag ("00:05:00.021000000"); infinity where it says nothing.
double VideoDemuxer::DeclaredEnd(const AVStream& stream)
{
    const double base = av_q2d(stream.time_base);
    const double start =
        stream.start_time != AV_NOPTS_VALUE ? static_cast<double>(stream.start_time) * base : 0.0;
    if (stream.duration > 0)
        return start + static_cast<double>(stream.duration) * base;
    const AVDictionaryEntry* tag = Av().av_dict_get(stream.metadata, "DURATION", nullptr, 0);
    const double tagged = tag ? ClockSeconds(tag->value) : -1.0;
    return tagged >= 0.0 ? start + tagged : std::numeric_limits<double>::infinity();
}

// Where the stream's last packet lies in the file by the file's index, in the formats whose index
// lists every packet (AVI, MP4); -1 where it does not tell.
int64_t VideoDemuxer::LastIndexed(const AVStream& stream) const
{
    const char* name = main.format->iformat->name;
    const bool everyPacket = std::strcmp(name, "avi") == 0 || std::strstr(name, "mp4") != nullptr;
    const int entries = everyPacket ? Av().avformat_index_get_entries_count(&stream) : 0;
    const AVIndexEntry* last =
        entries > 0 ? Av().avformat_index_get_entry(const_cast<AVStream*>(&stream), entries - 1)
                    : nullptr;
    return last ? last->pos : -1;
}

int VideoDemuxer::BestStream(AVMediaType kind) const
{
    const AVCodec* decoder = nullptr;
    return Av().av_find_best_stream(main.format.get(), kind, -1, -1, &decoder, 0);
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
    const int index = OpenBestStream(main.format.get(), kind, codec);
    if (index < 0)
        return -1;
    Queue& queue = queues[static_cast<size_t>(index)];
    if (!queue.Takes())
        ForEachSource(
            [index](Source& source)
            {
                source.format->streams[index]->discard = AVDISCARD_DEFAULT;
                source.joins.Follow(index, *source.format->streams[index]);
            });
    queue.open = true;
    return index;
}

void VideoDemuxer::CloseStream(int index)
{
    DropPackets(index);
    Queue& queue = queues[static_cast<size_t>(index)];
    queue.open = false;
    if (queue.own)
        closedBytesRead += queue.own->format->pb ? queue.own->format->pb->bytes_read : 0;
    queue.own.reset();
}

// No reader reads the stream any further, nor waits on its stamps.
void VideoDemuxer::DropPackets(int index)
{
    Queue& queue = queues[static_cast<size_t>(index)];
    for (const Queued& queued : queue.packets)
        queuedBytes -= Cost(*queued.packet);
    queue.packets.clear();
    queue.kept = false;
    ForEachSource(
        [index](Source& source)
        {
            source.format->streams[index]->discard = AVDISCARD_ALL;
            source.joins.Unfollow(index);
        });
}

uint64_t VideoDemuxer::BytesRead() const
{
    uint64_t bytes = closedBytesRead;
    const auto add = [&bytes](const Source& source)
    {
        if (source.format && source.format->pb)
            bytes += static_cast<uint64_t>(source.format->pb->bytes_read);
    };
    add(main);
    for (const Queue& queue : queues)
        if (queue.own)
            add(*queue.own);
    return bytes;
}

bool VideoDemuxer::HasStream(AVMediaType kind) const
{
    return Av().av_find_best_stream(main.format.get(), kind, -1, -1, nullptr, 0) >= 0;
}

PacketWait VideoDemuxer::Next(int index, PacketPtr& packet, PacketNote& note)
{
    Queue& queue = queues[static_cast<size_t>(index)];
    readThisCall = 0;
    for (;;)
    {
        if (!queue.open)
            return PacketWait::End;
        Source& source = SourceOf(queue);
        const bool full = &source == &main && queuedBytes >= bounds.queueBytes;
        if (!queue.packets.empty())
        {
            // A packet that begins a jump waits until the reader knows whether it is a join.
            if (!source.joins.Undecided(index, queue.packets.front().seq))
                return HandOut(index, packet, note);
            if (source.ended || full)
                source.joins.Settle();
            else
                Read(source);
            continue;
        }
        if (source.ended)
            return PacketWait::End;
        const bool pastEnd = &source == &main && PastDeclaredEnd(index);
        if (pastEnd && queue.readPastEnd >= bounds.pastEndBytes)
            return PacketWait::Later;
        if (full && (pastEnd || !ReadsOwn(index)))
            return queue.open ? PacketWait::Later : PacketWait::End;
        if (&source != &main && playing && readThisCall >= bounds.callBytes)
            return PacketWait::Later;
        const size_t before = readThisCall;
        Read(SourceOf(queue));
        if (pastEnd)
            queue.readPastEnd += readThisCall - before;
    }
}

// Whether the stream has had what its file declares for it: its length, or its last packet by
// the file's index.
bool VideoDemuxer::PastDeclaredEnd(int index) const
{
    const Queue& queue = queues[static_cast<size_t>(index)];
    return main.joins.End(index) >= queue.declaredEnd ||
           (queue.lastIndexed >= 0 && queue.lastTakenAt >= queue.lastIndexed);
}

// A stream whose next packet lies beyond what the queues hold gets its own reader; false when
// the file cannot be opened again, which ends the stream.
bool VideoDemuxer::ReadsOwn(int index)
{
    auto own = std::make_unique<Source>();
    if (Failed(OpenSource(*own)))
    {
        CloseStream(index);
        return false;
    }
    queues[static_cast<size_t>(index)].own = std::move(own);
    return true;
}

// A read error ends the file as its end does: the decoders still hand out what they hold.
void VideoDemuxer::Read(Source& source)
{
    PacketPtr packet(Av().av_packet_alloc());
    if (!packet || Av().av_read_frame(source.format.get(), packet.get()) < 0)
    {
        source.ended = true;
        return;
    }
    const int index = packet->stream_index;
    if (index < 0 || static_cast<size_t>(index) >= queues.size() ||
        !queues[static_cast<size_t>(index)].Takes())
        return;
    readThisCall += Cost(*packet);
    const uint64_t seq = source.seq++;
    ++source.read[static_cast<size_t>(index)];
    Take(source, index, std::move(packet), seq);
}

// The packet is noted by the reader that read it, and queued when that reader serves its stream
// and no other reader took it before.
void VideoDemuxer::Take(Source& source, int index, PacketPtr packet, uint64_t seq)
{
    Queue& queue = queues[static_cast<size_t>(index)];
    const StampJoins::Beside beside = source.joins.LastOfOther(index);
    source.joins.Note(index, *packet, seq);
    if (&SourceOf(queue) != &source || source.read[static_cast<size_t>(index)] <= queue.taken)
        return;
    ++queue.taken;
    queue.lastTakenAt = packet->pos;
    queue.readPastEnd = 0;
    queuedBytes += Cost(*packet);
    queue.packets.push_back({std::move(packet), seq, beside});
}

PacketWait VideoDemuxer::HandOut(int index, PacketPtr& packet, PacketNote& note)
{
    Queue& queue = queues[static_cast<size_t>(index)];
    Queued& front = queue.packets.front();
    const StampJoins& joins = SourceOf(queue).joins;
    const double offset = joins.OffsetAt(index, front.seq);
    if (offset != 0.0)
    {
        const int64_t ticks = std::llround(offset / av_q2d(Stream(index).time_base));
        for (int64_t* stamp : {&front.packet->pts, &front.packet->dts})
            if (*stamp != AV_NOPTS_VALUE)
                *stamp += ticks;
    }
    note.beside = front.beside.stamp + joins.OffsetAt(front.beside.stream, front.beside.seq);
    packet = std::move(front.packet);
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

StampLine::Rules VideoDemuxer::LineRules(int index) const
{
    StampLine::Rules rules;
    const bool picture = Stream(index).codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    rules.kind = picture ? StampLine::Kind::Picture : StampLine::Kind::Sound;
    rules.stampsPlaceStartOnly = !picture && std::strcmp(Format()->iformat->name, "avi") == 0;
    rules.reorderFrames = picture ? std::max(Stream(index).codecpar->video_delay, 0) : 0;
    rules.longestFrame = (Format()->iformat->flags & AVFMT_TS_DISCONT)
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
