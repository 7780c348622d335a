#pragma once

#include "platform/Result.h"
#include "platform/video/StampWrap.h"
#include "platform/video/TsPesStarts.h"
#include "platform/video/VideoDecoding.h"

#include <cstdint>
#include <functional>
#include <memory>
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
    friend bool operator==(const FilePlace& a, const FilePlace& b)
    {
        return a.pos == b.pos && a.nth == b.nth;
    }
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
    // Past where the reading it is started from has read the other streams (a Matroska cue).
    bool skipsAhead = false;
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
    // are worked out from it), and carries its stamps past their count's wrap as the first does
    // (see StampWrap). A start that the container cannot make is made at the file's start.
    Result Open(const std::string& realPath, const std::vector<bool>& taken, size_t blockBytes,
                const ReadingStart& start = {}, const PacketReader* first = nullptr);

    // The next packet of a stream taken, and where it lies; false at the file's end, where a
    // read error also ends it.
    bool Read(PacketPtr& packet, FilePlace& place);
    // Reads ahead to the first packet, where none was read yet: it tells how the file's stamps
    // are carried past their count's wrap, for a later reading opened from this one.
    void LearnStampWrap();
    // A stream the container creates where it meets its first packet (MPEG-TS) is read until
    // it is not taken.
    void Take(int index, bool taken);
    // Follows a stream not taken by the file's index, in formats whose index lists every packet
    // (MP4, AVI): Read gives its packets after `after` as empty ones, stamped and placed as the
    // index says, in the order of their decoding stamps among the packets taken, as the
    // container reads them. A reading of one stream so sees where the others' stamps stand
    // without reading their bytes.
    void FollowByIndex(int index, const FilePlace& after);
    bool Ended() const { return ended; }

    // Where the stream's packet read last lies (pos -1: none read yet).
    const FilePlace& Reached(int index) const
    {
        static const FilePlace none;
        return static_cast<size_t>(index) < reached.size() ? reached[static_cast<size_t>(index)]
                                                           : none;
    }
    // Where the reading started: it has seen every packet stored from there on. The largest
    // position for a start made by a stream's stamp, which sees no other stream's packets whole.
    int64_t StartPos() const { return startPos; }
    // Whether it started past what the reading it was started from had read of the others.
    bool SkippedAhead() const { return skippedAhead; }
    // The furthest byte position of any packet read so far.
    int64_t FurthestPos() const { return furthest; }
    // Where the first of the stream's packets after `after` (not Known: any) that this reading
    // has not handed out can begin, as far as the format tells: MPEG-TS by where its PES begin;
    // -1 when it cannot tell.
    int64_t PendingFrom(int index, const FilePlace& after) const;
    // MPEG-TS: where the stream's first PES begins, in what this reading has read or, where it
    // has begun in none of that, by a search of the file's bytes from `from` on, with the PES of
    // the streams `passing` it passes (see TsPesStarts::FindFirst); first -1 in other formats, or
    // when it cannot be told. `bytesRead` counts what the search read. Up to `keepBytes` of what
    // it passes are kept for this reading, which reads them next (see ReadAhead).
    TsPesStarts::Search FindFirstPes(int index, int64_t from, const std::vector<int>& passing,
                                     size_t mostPassed, size_t keepBytes, uint64_t& bytesRead);
    // A bound on what is kept so from now on.
    void KeepAheadAtMost(size_t most);
    // Hands `seen` these PES headers, which lie before where the reading starts, as empty packets
    // stamped and placed as they say, in the file's order, as if read before any it reads: a
    // reading started at a stream's first PES so learns where the others' stamps stood on the way.
    void Precede(const std::vector<TsPesStarts::Header>& passed,
                 const std::function<void(const AVPacket&, const FilePlace&)>& seen);
    // MPEG-TS: where multiplexes begin, and where any stream's count broke, in what it read
    // since the last call.
    std::vector<int64_t> TakeMultiplexStarts() { return pesStarts->TakeMultiplexStarts(); }
    std::vector<int64_t> TakeCountBreaks() { return pesStarts->TakeCountBreaks(); }
    uint64_t BytesRead() const;
    AVFormatContext* Format() const { return format.get(); }

  private:
    // A stream followed by the index, and its next entry there.
    struct Followed
    {
        int index = -1;
        int next = 0;
    };

    AVStream* StreamAt(int index) const;
    bool StartAt(const ReadingStart& start);
    // Reads the next packet of a stream taken into `held`, unless one is held; false at the end.
    bool Hold();
    StampWrap FirstStampWrap(const AVStream& stream, const AVPacket& packet) const;
    bool NextIndexed(double before, PacketPtr& packet);
    void Place(const AVPacket& packet, FilePlace& place);
    bool SkipToCue(const ReadingStart& start);

    // Followed from the file's first bytes on; on the heap, since the file's input holds on to it
    // when the reading moves.
    std::unique_ptr<TsPesStarts> pesStarts = std::make_unique<TsPesStarts>();
    FormatPtr format;
    std::vector<FilePlace> reached;
    std::vector<bool> started;
    // The streams the container found at the opening.
    unsigned openedStreams = 0;
    int64_t startPos = 0;
    bool skippedAhead = false;
    int64_t furthest = -1;
    std::string path;
    std::vector<Followed> followed;
    // A packet read but not given yet: the followed streams' packets before it come first.
    PacketPtr held;
    // How the file's stamps are carried past their count's wrap: learnt by the first reading from
    // the file's first stamp, and kept by the later ones.
    StampWrap wrap;
    bool learnsWrap = true;
    bool ended = false;
};

} // namespace video_detail
} // namespace plat
