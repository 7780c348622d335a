#pragma once

#include "platform/Result.h"
#include "platform/video/VideoDecoding.h"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace plat
{
namespace video_detail
{

// Where a packet lies in the file, as two readings of it can compare: the byte position the
// container gives, and the packet's number among its stream's packets at that position (a block
// that the container splits into several packets).
struct FilePlace
{
    int64_t pos = -1;
    uint32_t nth = 0;

    // Whether the container told where the packet lies: a reading that starts mid-file can only
    // be placed against another by packets that know it.
    bool Known() const { return pos >= 0; }
    friend bool operator<(const FilePlace& a, const FilePlace& b)
    {
        return std::tie(a.pos, a.nth) < std::tie(b.pos, b.nth);
    }
    friend bool operator<=(const FilePlace& a, const FilePlace& b) { return !(b < a); }
};

// Where a reading of the file starts.
struct ReadingStart
{
    enum class Kind
    {
        FileStart,
        // At a byte position (formats that can be entered anywhere, such as MPEG-TS).
        Bytes,
        // At an entry of the container's index: the one of `stream` stamped `stamp` lies at
        // `pos` (Matroska's clusters).
        IndexEntry,
        // Where the container's index puts `stream`'s packet stamped `stamp` (formats whose index
        // lists every packet: MP4, AVI).
        Stamp,
    };
    Kind kind = Kind::FileStart;
    int stream = -1;
    int64_t pos = 0;
    int64_t stamp = 0;
};

// One reading of a video file, in the file's own order: the file, where the reading has come to
// in it, and what it has read. A video has one reading that serves every stream, and may have
// more that each serve one stream stored far from the others.
class PacketReader
{
  public:
    // kOk, kVideoFileNotFound or kVideoInvalidFile. The streams not taken are never read. The
    // first reading finds the file's streams by reading its first packets; a later one must find
    // the same, and takes what the `first` found of them (the stamps of packets that carry none
    // are worked out from it). A start that the container cannot make is made at the file's
    // start.
    Result Open(const std::string& realPath, const std::vector<bool>& taken, size_t blockBytes,
                const ReadingStart& start = {}, const PacketReader* first = nullptr);

    // The next packet of a stream taken, and where it lies; false at the file's end, where a
    // read error also ends it.
    bool Read(PacketPtr& packet, FilePlace& place);
    void Take(int index, bool taken);
    bool Ended() const { return ended; }

    // Where the stream's packet read last lies (pos -1: none read yet).
    const FilePlace& Reached(int index) const { return reached[static_cast<size_t>(index)]; }
    // The furthest byte position of any packet read so far.
    int64_t FurthestPos() const { return furthest; }
    uint64_t BytesRead() const;
    AVFormatContext* Format() const { return format.get(); }

  private:
    bool StartAt(const ReadingStart& start);

    FormatPtr format;
    std::vector<FilePlace> reached;
    std::vector<bool> started;
    int64_t furthest = -1;
    bool ended = false;
};

} // namespace video_detail
} // namespace plat
