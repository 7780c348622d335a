#pragma once

#include "platform/Result.h"
#include "platform/video/StampLine.h"
#include "platform/video/VideoDecoding.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace plat
{
namespace video_detail
{

// What a stream's decoder gets when it asks for its next packet.
enum class PacketWait
{
    Ready, // the packet
    Later, // the queues are full without one: the file is read further once they drain
    End,   // the file holds no further packet of the stream
};

// The one reader of a video file, in the shape of FFmpeg's own player: the file is opened and
// read once, in its own order, and each packet waits in the queue of its stream until that
// stream's decoder takes it. A stream that nobody decodes (subtitles, data, a sound track
// played without sound) is dropped as it is read. What the queues hold together is bounded, so
// however the streams lie against each other in the file (one delayed, stored late, or ending
// early), no step reads further than the bound, and no stream waits on another's clock.
// It also keeps the video's one time line: where each played stream's stamps start on it.
class VideoDemuxer
{
  public:
    // What the queues may hold together: this many seconds of the file at the rates its
    // picture and sound declare, within the bounds below, in bytes (a packet counts its record
    // and side data too). Streams stored further apart than that wait for each other; a stream
    // that ended early (a short sound track, a picture under a longer track) has that much read
    // ahead for it, no more.
    static constexpr double kQueueSeconds = 4.0;
    static constexpr size_t kMinQueueBytes = size_t{1} << 20;
    static constexpr size_t kMaxQueueBytes = size_t{16} << 20;
    // Streams whose starts lie further apart than this are out of sync, as FFmpeg's player
    // takes them, and start together; a jump this large in a stream's stamps is a break.
    static constexpr double kNoSyncSeconds = StampLine::kNoSyncSeconds;

    // kOk, kVideoFileNotFound or kVideoInvalidFile.
    Result Open(const std::string& realPath);

    // The best stream of the kind, with its decoder opened into `codec`, and its queue; -1 when
    // the file has none that can be decoded. A stream that declares sizes or rates out of
    // bounds is refused before anything is set up from them.
    int OpenStream(AVMediaType kind, CodecPtr& codec);
    // The stream's waiting packets go, and its later ones are dropped as they are read.
    void CloseStream(int index);
    bool HasStream(AVMediaType kind) const;

    // The stream's next packet, in file order.
    PacketWait Next(int index, PacketPtr& packet);

    // A stream that holds a frame until its time has come after a gap in its stamps takes no
    // packets meanwhile. Its packets must not keep the others' from being read: while it
    // waits, the bound grows for the rest of the file, up to kMaxQueueBytes; a wait that even
    // that cannot hold is broken, and the stream is to follow on at once.
    void SetWaiting(int index, bool waiting);
    bool WaitBroken(int index) const;

    // A stamp of the stream in seconds on the video's one time line.
    double SecondsOf(int index, int64_t stamp) const;
    const AVStream& Stream(int index) const { return *format->streams[index]; }
    AVFormatContext* Format() const { return format.get(); }

  private:
    struct Queue
    {
        bool open = false;
        bool waiting = false;
        bool waitBroken = false;
        // Where the stream's stamps start on the line, in seconds.
        double zero = 0.0;
        std::deque<PacketPtr> packets;
    };

    void ReadPacket();
    void SizeQueueBound();
    void PlaceLineZero();
    bool WaitingHoldsPackets() const;
    void BreakWaits();
    static size_t Cost(const AVPacket& packet);

    FormatPtr format;
    std::vector<Queue> queues;
    size_t queuedBytes = 0;
    size_t queueBound = kMinQueueBytes;
    bool ended = false;
    bool handedOut = false;
};

} // namespace video_detail
} // namespace plat
