#include "platform/video/PacketReader.h"

#include "platform/video/VideoFileInput.h"
#include "platform/video/VideoResult.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>
#include <map>

namespace plat
{
namespace video_detail
{

Result PacketReader::Open(const std::string& realPath, const std::vector<bool>& taken,
                          size_t blockBytes, const ReadingStart& start, const PacketReader* first)
{
    // A later reading skips the probing that reads the file's first megabyte or so, unless the
    // container finds its streams only so.
    TsPesStarts* starts = pesStarts.get();
    const Result opened = OpenContainer(
        realPath, format, first ? first->format->iformat : nullptr, blockBytes,
        [starts](int64_t at, const uint8_t* data, size_t size) { starts->Seen(at, data, size); });
    if (Failed(opened))
        return opened;
    path = realPath;
    // A later reading must find the streams the first one found at its opening, in the same
    // order.
    if (first && format->nb_streams != first->openedStreams &&
        (Av().avformat_find_stream_info(format.get(), nullptr) < 0 ||
         format->nb_streams != first->openedStreams))
        return kVideoInvalidFile;
    openedStreams = format->nb_streams;
    if (first)
    {
        wrap = first->wrap;
        learnsWrap = false;
        for (unsigned i = 0; i < format->nb_streams; ++i)
            if (Av().avcodec_parameters_copy(format->streams[i]->codecpar,
                                             first->format->streams[i]->codecpar) < 0)
                return kVideoInvalidFile;
    }
    reached.assign(format->nb_streams, FilePlace{});
    started.assign(format->nb_streams, false);
    for (size_t i = 0; i < reached.size(); ++i)
        Take(static_cast<int>(i), i < taken.size() && taken[i]);
    if (!first)
        return kOk;
    if (StartAt(start))
    {
        startPos = start.kind == ReadingStart::Kind::Stamp ? std::numeric_limits<int64_t>::max()
                   : start.kind == ReadingStart::Kind::FileStart ? 0
                                                                 : start.pos;
        skippedAhead = start.skipsAhead;
        // A reading by the index takes one stream alone: it seeks over the others' bytes, and
        // reads each packet as it is, rather than reading on through what lies between.
        if (start.kind == ReadingStart::Kind::Stamp)
            format->pb->direct = 1;
    }
    else
        StartAt({});
    return kOk;
}

bool PacketReader::StartAt(const ReadingStart& start)
{
    AVFormatContext* file = format.get();
    switch (start.kind)
    {
    case ReadingStart::Kind::FileStart:
        return Av().avformat_seek_file(file, -1, 0, 0, 0, AVSEEK_FLAG_BYTE) >= 0;
    case ReadingStart::Kind::Bytes:
        return Av().avformat_seek_file(file, -1, start.pos, start.pos, start.pos,
                                       AVSEEK_FLAG_BYTE) >= 0;
    case ReadingStart::Kind::IndexEntry:
        // The entry is the other reading's, or the file's cues': the index of a reading only
        // holds what it has passed. Its twin a tick on at the same place keeps it from being the
        // stream's last entry, from which the demuxer would read on to find the next one.
        for (const int64_t stamp : {start.stamp, start.stamp + 1})
            if (Av().av_add_index_entry(file->streams[start.stream], start.pos, stamp, 0, 0,
                                        AVINDEX_KEYFRAME) < 0)
                return false;
        return Av().avformat_seek_file(file, start.stream, start.stamp, start.stamp, start.stamp,
                                       0) >= 0;
    case ReadingStart::Kind::Stamp:
        return Av().avformat_seek_file(file, start.stream, INT64_MIN, start.stamp, start.stamp,
                                       AVSEEK_FLAG_ANY) >= 0;
    }
    return false;
}

void PacketReader::Take(int index, bool taken)
{
    if (static_cast<unsigned>(index) >= format->nb_streams)
        return;
    format->streams[index]->discard = taken ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
}

bool PacketReader::Hold()
{
    while (!held)
    {
        if (ended)
            return false;
        held.reset(Av().av_packet_alloc());
        if (!held || Av().av_read_frame(format.get(), held.get()) < 0)
        {
            held.reset();
            ended = true;
            return false;
        }
        const int index = held->stream_index;
        if (static_cast<unsigned>(index) < format->nb_streams &&
            static_cast<size_t>(index) >= reached.size())
        {
            reached.resize(format->nb_streams);
            started.resize(format->nb_streams);
        }
        if (index < 0 || static_cast<size_t>(index) >= reached.size())
        {
            held.reset();
            continue;
        }
        const AVStream& stream = *format->streams[index];
        if (learnsWrap && !wrap.Known())
            wrap = FirstStampWrap(stream, *held);
        wrap.Carry(stream, *held);
        if (stream.discard == AVDISCARD_ALL)
            held.reset();
    }
    return true;
}

void PacketReader::LearnStampWrap()
{
    if (learnsWrap && !wrap.Known())
        Hold();
}

// In MPEG-TS, the first PES header stamped in the file's first bytes: the demuxer hands the
// pictures stored first out after a later recording's sound stored after them.
StampWrap PacketReader::FirstStampWrap(const AVStream& stream, const AVPacket& packet) const
{
    const TsPesStarts::Header& header = pesStarts->FirstStamped();
    if (header.pid >= 0)
        return StampWrap::From(stream, header.dts);
    return StampWrap::From(stream, packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts);
}

bool PacketReader::Read(PacketPtr& packet, FilePlace& place)
{
    // A stream may have been let go since its packet was read ahead (LearnStampWrap).
    while (Hold() && format->streams[held->stream_index]->discard == AVDISCARD_ALL)
        held.reset();
    if (!held)
        return false;
    if (!followed.empty())
    {
        const int64_t stamp = held->dts != AV_NOPTS_VALUE ? held->dts : held->pts;
        const double seconds = stamp == AV_NOPTS_VALUE
                                   ? -std::numeric_limits<double>::infinity()
                                   : static_cast<double>(stamp) *
                                         av_q2d(format->streams[held->stream_index]->time_base);
        if (NextIndexed(seconds, packet))
        {
            Place(*packet, place);
            return true;
        }
    }
    packet = std::move(held);
    Place(*packet, place);
    return true;
}

// The followed stream's packet stamped earliest, if it is stamped before `before` seconds.
bool PacketReader::NextIndexed(double before, PacketPtr& packet)
{
    Followed* earliest = nullptr;
    double earliestSeconds = before;
    for (Followed& stream : followed)
    {
        AVStream* avStream = format->streams[stream.index];
        const AVIndexEntry* entry = Av().avformat_index_get_entry(avStream, stream.next);
        if (!entry)
            continue;
        const double seconds =
            static_cast<double>(entry->timestamp) * av_q2d(avStream->time_base);
        if (seconds < earliestSeconds)
        {
            earliest = &stream;
            earliestSeconds = seconds;
        }
    }
    if (!earliest)
        return false;
    AVStream* avStream = format->streams[earliest->index];
    const AVIndexEntry* entry = Av().avformat_index_get_entry(avStream, earliest->next++);
    const AVIndexEntry* after = Av().avformat_index_get_entry(avStream, earliest->next);
    packet.reset(Av().av_packet_alloc());
    if (!packet)
        return false;
    packet->stream_index = earliest->index;
    packet->pts = packet->dts = entry->timestamp;
    packet->duration = after ? after->timestamp - entry->timestamp : 0;
    packet->pos = entry->pos;
    return true;
}

// A packet that does not tell where it lies stands with the one before it.
void PacketReader::Place(const AVPacket& packet, FilePlace& place)
{
    const size_t at = static_cast<size_t>(packet.stream_index);
    FilePlace& last = reached[at];
    place.pos = packet.pos >= 0 ? packet.pos : last.pos;
    place.nth = started[at] && place.pos == last.pos ? last.nth + 1 : 0;
    last = place;
    started[at] = true;
    furthest = std::max(furthest, place.pos);
}

// A stream of the file by its index; null where this reading has not created it (MPEG-TS creates
// a stream where a reading meets its first packet, so two readings may hold different counts).
AVStream* PacketReader::StreamAt(int index) const
{
    return index >= 0 && static_cast<unsigned>(index) < format->nb_streams ? format->streams[index]
                                                                           : nullptr;
}

void PacketReader::FollowByIndex(int index, const FilePlace& after)
{
    AVStream* stream = StreamAt(index);
    if (!stream)
        return;
    const int entries = Av().avformat_index_get_entries_count(stream);
    int next = 0;
    while (next < entries && after.Known() &&
           Av().avformat_index_get_entry(stream, next)->pos <= after.pos)
        ++next;
    followed.push_back({index, next});
}

int64_t PacketReader::PendingFrom(int index, const FilePlace& after) const
{
    const AVStream* stream = StreamAt(index);
    if (!stream || std::strcmp(format->iformat->name, "mpegts") != 0)
        return -1;
    return pesStarts->FirstAfter(stream->id, after.Known() ? after.pos : -1);
}

TsPesStarts::Search PacketReader::FindFirstPes(int index, int64_t from,
                                               const std::vector<int>& passing, size_t mostPassed,
                                               size_t keepBytes, uint64_t& bytesRead)
{
    const AVStream* stream = StreamAt(index);
    if (!stream || std::strcmp(format->iformat->name, "mpegts") != 0)
        return {};
    const int pid = stream->id;
    const int64_t seen = pesStarts->FirstAfter(pid, -1);
    if (seen < 0 || seen < pesStarts->SeenTo())
        return {seen, {}};
    std::vector<int> pids;
    for (const int other : passing)
        if (const AVStream* passed = StreamAt(other))
            pids.push_back(passed->id);
    from = std::min(from, seen);
    // What this reading has seen is not read again: the search goes on from where it ended (a
    // packet back, for one whose start it saw only in part).
    TsPesStarts::Search found;
    const bool seenFrom = pesStarts->HeadersFrom(from, pids, found.passed);
    const int64_t searchFrom = seenFrom ? std::max(from, seen - TsPesStarts::kLargestPacket) : from;
    // This reading reads on through what the search passes: it keeps what it can of it.
    ReadAhead kept(searchFrom, keepBytes);
    TsPesStarts::Search rest =
        TsPesStarts::FindFirst(path, pid, searchFrom, pids, mostPassed, bytesRead, &kept);
    KeepAhead(format->pb, std::move(kept));
    if (!seenFrom || rest.first < 0)
        return rest;
    for (const TsPesStarts::Header& pes : rest.passed)
        if (found.passed.empty() || pes.pos > found.passed.back().pos)
            found.passed.push_back(pes);
    if (found.passed.size() > mostPassed)
        return {};
    found.first = rest.first;
    return found;
}

static_assert(TsPesStarts::kNoStamp == AV_NOPTS_VALUE);

void PacketReader::Precede(const std::vector<TsPesStarts::Header>& passed,
                           const std::function<void(const AVPacket&, const FilePlace&)>& seen)
{
    // A PES holds several sound frames: each lasts until the next of its stream begins (the
    // last, as long as the one before it), but no longer than a PES holds, so that a gap in the
    // stamps still shows.
    struct Stream
    {
        int index = -1;
        int64_t longest = 0;
        const TsPesStarts::Header* last = nullptr;
    };
    std::map<int, Stream> streams;
    // Each header's stream and length.
    struct Noted
    {
        int index = -1;
        int64_t duration = 0;
    };
    std::vector<Noted> noted(passed.size());
    for (size_t nth = 0; nth < passed.size(); ++nth)
    {
        const TsPesStarts::Header& pes = passed[nth];
        auto [found, added] = streams.try_emplace(pes.pid);
        Stream& stream = found->second;
        if (added)
            for (unsigned i = 0; i < format->nb_streams && stream.index < 0; ++i)
                if (format->streams[i]->id == pes.pid)
                {
                    stream.index = static_cast<int>(i);
                    stream.longest =
                        std::llround(kLongestPesSeconds / av_q2d(format->streams[i]->time_base));
                }
        noted[nth].index = stream.index;
        if (stream.last && stream.last->pts != AV_NOPTS_VALUE && pes.pts != AV_NOPTS_VALUE)
        {
            const int64_t step = pes.pts - stream.last->pts;
            noted[nth].duration = step > 0 && step <= stream.longest ? step : 0;
            noted[static_cast<size_t>(stream.last - passed.data())].duration = noted[nth].duration;
        }
        stream.last = &pes;
    }
    PacketPtr packet(Av().av_packet_alloc());
    if (!packet)
        return;
    for (size_t nth = 0; nth < passed.size(); ++nth)
    {
        const TsPesStarts::Header& pes = passed[nth];
        if (noted[nth].index < 0)
            continue;
        packet->stream_index = noted[nth].index;
        packet->pts = pes.pts;
        packet->dts = pes.dts;
        wrap.Carry(*format->streams[noted[nth].index], *packet);
        packet->pos = pes.pos;
        packet->duration = noted[nth].duration;
        FilePlace place;
        Place(*packet, place);
        seen(*packet, place);
    }
}

void PacketReader::KeepAheadAtMost(size_t most)
{
    if (format)
        video_detail::KeepAheadAtMost(format->pb, most);
}

uint64_t PacketReader::BytesRead() const
{
    return format ? FileBytesRead(format->pb) : 0;
}

} // namespace video_detail
} // namespace plat
