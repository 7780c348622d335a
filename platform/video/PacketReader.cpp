#include "platform/video/PacketReader.h"

#include "platform/video/VideoResult.h"

#include <algorithm>

namespace plat
{
namespace video_detail
{

Result PacketReader::Open(const std::string& realPath, const std::vector<bool>& taken,
                          size_t blockBytes, const ReadingStart& start, const PacketReader* first)
{
    // A later reading learns nothing new from the streams' headers: it skips the probing that
    // reads the file's first megabyte or so, unless the container finds its streams only so.
    const Result opened = OpenContainer(realPath, format, !first, blockBytes);
    if (Failed(opened))
        return opened;
    // A later reading must find the streams the first one found, in the same order.
    if (first && format->nb_streams != first->format->nb_streams &&
        (Av().avformat_find_stream_info(format.get(), nullptr) < 0 ||
         format->nb_streams != first->format->nb_streams))
        return kVideoInvalidFile;
    if (first)
        for (unsigned i = 0; i < format->nb_streams; ++i)
            if (Av().avcodec_parameters_copy(format->streams[i]->codecpar,
                                             first->format->streams[i]->codecpar) < 0)
                return kVideoInvalidFile;
    reached.assign(format->nb_streams, FilePlace{});
    started.assign(format->nb_streams, false);
    for (size_t i = 0; i < reached.size(); ++i)
        Take(static_cast<int>(i), i < taken.size() && taken[i]);
    if (first && !StartAt(start))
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
        // The entry is the other reading's: the index of a reading only holds what it has passed.
        if (Av().av_add_index_entry(file->streams[start.stream], start.pos, start.stamp, 0, 0,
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
    format->streams[index]->discard = taken ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
}

bool PacketReader::Read(PacketPtr& packet, FilePlace& place)
{
    for (;;)
    {
        if (ended)
            return false;
        packet.reset(Av().av_packet_alloc());
        if (!packet || Av().av_read_frame(format.get(), packet.get()) < 0)
        {
            ended = true;
            return false;
        }
        const int index = packet->stream_index;
        if (index < 0 || static_cast<size_t>(index) >= reached.size() ||
            format->streams[index]->discard == AVDISCARD_ALL)
            continue;
        // A packet that does not tell where it lies stands with the one before it.
        const size_t at = static_cast<size_t>(index);
        FilePlace& last = reached[at];
        place.pos = packet->pos >= 0 ? packet->pos : last.pos;
        place.nth = started[at] && place.pos == last.pos ? last.nth + 1 : 0;
        last = place;
        started[at] = true;
        furthest = std::max(furthest, place.pos);
        return true;
    }
}

uint64_t PacketReader::BytesRead() const
{
    return format && format->pb ? static_cast<uint64_t>(format->pb->bytes_read) : 0;
}

} // namespace video_detail
} // namespace plat
