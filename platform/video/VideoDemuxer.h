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

// What the reader knew of the other stream played (picture or sound) when it read a packet:
// that stream's stamp read last before it, in the file's seconds, and how many breaks its
// stamps had made so far.
struct PacketNote
{
    double beside = FrameStamp::kUnknown;
    uint32_t otherBreaks = 0;
};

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
// played without sound) is dropped as it is read, once playing has started. What the queues
// and the frames decoded from them hold together is bounded, so however the streams lie against
// each other in the file (one delayed, stored late, or ending early), no step reads further than
// the bound, and no stream waits on another's clock.
// It also keeps the video's one time line (its zero), and notes beside each packet what it read
// of the other stream played, by which each stream's stamps are judged (see StampLine).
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
    // Stamps that go back by more than this in the file are a break: the few frames a picture
    // stores before the ones they follow stay within it.
    static constexpr double kBackBreakSeconds = 1.0;

    // kOk, kVideoFileNotFound or kVideoInvalidFile.
    Result Open(const std::string& realPath);

    // The best stream of the kind, with its decoder opened into `codec`, and its queue; -1 when
    // the file has none that can be decoded. A stream that declares sizes or rates out of
    // bounds is refused before anything is set up from them.
    int OpenStream(AVMediaType kind, CodecPtr& codec);
    // The stream's waiting packets go, and its later ones are dropped as they are read.
    void CloseStream(int index);
    // The streams opened by now are the ones played: the others' packets go, and the line's
    // zero is set. Before it, frames may be decoded but not placed.
    void StartPlaying();
    bool HasStream(AVMediaType kind) const;

    // The stream's next packet, in file order, and what the reader knew beside it. Its bytes
    // count against the bound until the stream has played the frames made from it (Played).
    PacketWait Next(int index, PacketPtr& packet, PacketNote& note);
    void Played(int index, size_t bytes);
    // How the stream's stamps are taken in this container.
    StampLine::Rules LineRules(int index) const;

    // A stream that holds a frame until its time has come after a gap in its stamps takes no
    // packets meanwhile. Its packets must not keep the others' from being read: while it
    // waits, the bound grows for the rest of the file, up to kMaxQueueBytes; a wait that even
    // that cannot hold is broken, and the stream is to follow on at once.
    void SetWaiting(int index, bool waiting);
    bool WaitBroken(int index) const;

    // What a packet counts against the bound: everything it holds, its record (so a file of
    // empty packets fills the queues as well), its payload with the padding the decoders read
    // past it, and its side data, which a file may make many times larger than the payload.
    static size_t Cost(const AVPacket& packet);

    // A stamp of the stream in seconds on the video's one time line, and the file's seconds
    // there (both once playing).
    double SecondsOf(int index, int64_t stamp) const;
    double Zero() const { return zero; }
    const AVStream& Stream(int index) const { return *format->streams[index]; }
    AVFormatContext* Format() const { return format.get(); }

  private:
    struct Queued
    {
        PacketPtr packet;
        PacketNote note;
    };

    struct Queue
    {
        // Decoded by a stream; or kept for one until playing starts.
        bool open = false;
        bool kept = false;
        bool waiting = false;
        bool waitBroken = false;
        // The stamp of its packet read last, in seconds from the file's zero, and the breaks its
        // stamps made in the file.
        double lastRead = FrameStamp::kUnknown;
        uint32_t breaks = 0;
        std::deque<Queued> packets;
        // Bytes of its packets handed out whose frames have not been played yet.
        size_t decoding = 0;

        bool Holds() const { return !packets.empty() || decoding > 0; }
        bool Takes() const { return open || kept; }
    };

    void ReadPacket();
    void NoteRead(int index, const AVPacket& packet);
    PacketNote NoteOfOther(int index) const;
    double LongestStep(int index) const;
    int BestStream(AVMediaType kind) const;
    void DropPackets(int index);
    void SizeQueueBound();
    bool WaitingHoldsPackets() const;
    void BreakWaits();

    FormatPtr format;
    std::vector<Queue> queues;
    // The bytes of every queue, and of the packets handed out whose frames wait to be played.
    size_t queuedBytes = 0;
    size_t queueBound = kMinQueueBytes;
    // Where the line's zero lies in the file's seconds.
    double zero = 0.0;
    bool ended = false;
    bool playing = false;
};

} // namespace video_detail
} // namespace plat
