#pragma once

#include "platform/Result.h"
#include "platform/video/VideoReaderBounds.h"
#include "platform/video/StampJoins.h"
#include "platform/video/StampLine.h"
#include "platform/video/VideoDecoding.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace plat
{
namespace video_detail
{

// What the reader knew of the other stream played (picture or sound) when it read a packet:
// that stream's stamp read last before it, in the file's seconds (the joins' offsets included).
struct PacketNote
{
    double beside = FrameStamp::kUnknown;
};

// What a stream's decoder gets when it asks for its next packet.
enum class PacketWait
{
    Ready, // the packet
    Later, // the queues are full without one: the file is read further once they drain
    End,   // the file holds no further packet of the stream
};

// The reader of a video file, in the shape of FFmpeg's own player: the file is read in its own
// order, and each packet waits in the queue of its stream until that stream's decoder takes it.
// The file is read only as far as a stream played needs (the picture its next frame, the sound a
// second past the frame it judges and what the sound buffer holds ahead), and the queues and the
// frames decoded from them hold kQueueBytes in all at most. A stream that nobody decodes
// (subtitles, data, a sound track played without sound) is dropped as it is read, once playing
// has started.
// A stream whose next packet lies beyond what the queues hold (pictures an encoder stored after
// minutes of sound, a picture read on while its sound waits out a gap) gets a reader of its own,
// as players that read each stream from its own place in the file do: it reads the same file for
// that stream alone, so memory stays bounded however far apart the streams lie, and no stream
// waits on another's.
// It also keeps the video's one time line (its zero), moves the stamps after a join of
// recordings so that both streams follow on (StampJoins), and notes beside each packet what it
// read of the other stream played, by which each stream's stamps are judged (see StampLine).
class VideoDemuxer
{
  public:
    // kOk, kVideoFileNotFound or kVideoInvalidFile. The bounds in force now hold for the file.
    Result Open(const std::string& realPath);
    // The bytes read from the file by every reader of it so far.
    uint64_t BytesRead() const;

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

    // The stream's next packet, in file order, its stamps moved by the joins before it, and what
    // the reader knew beside it. Its bytes count against the bound until the stream has played
    // the frames made from it (Played).
    PacketWait Next(int index, PacketPtr& packet, PacketNote& note);
    void Played(int index, size_t bytes);
    // How the stream's stamps are taken in this container.
    StampLine::Rules LineRules(int index) const;

    // What a packet counts against the bound: everything it holds, its record (so a file of
    // empty packets fills the queues as well), its payload with the padding the decoders read
    // past it, and its side data, which a file may make many times larger than the payload.
    static size_t Cost(const AVPacket& packet);

    // A stamp of the stream in seconds on the video's one time line, and the file's seconds
    // there (both once playing).
    double SecondsOf(int index, int64_t stamp) const;
    double Zero() const { return zero; }
    const AVStream& Stream(int index) const { return *main.format->streams[index]; }
    AVFormatContext* Format() const { return main.format.get(); }

  private:
    // One reading of the file, in its own order.
    struct Source
    {
        FormatPtr format;
        StampJoins joins;
        // Packets read of the streams followed, in all and of each.
        uint64_t seq = 0;
        std::vector<uint64_t> read;
        bool ended = false;
    };

    struct Queued
    {
        PacketPtr packet;
        uint64_t seq = 0;
        StampJoins::Beside beside;
    };

    struct Queue
    {
        // Decoded by a stream; or kept for one until playing starts.
        bool open = false;
        bool kept = false;
        std::deque<Queued> packets;
        // Bytes of its packets handed out whose frames have not been played yet.
        size_t decoding = 0;
        // Its packets taken into the queue.
        uint64_t taken = 0;
        // Where the file says it ends, in the file's seconds or by where its last packet lies;
        // where its last packet taken lay; what was read for it since, once past its end.
        double declaredEnd = std::numeric_limits<double>::infinity();
        int64_t lastIndexed = -1;
        int64_t lastTakenAt = -1;
        size_t readPastEnd = 0;
        // Its own reader, once its packets lay too far from the others'; else the main one's.
        std::unique_ptr<Source> own;

        bool Takes() const { return open || kept; }
    };

    Result OpenSource(Source& source);
    Source& SourceOf(Queue& queue) { return queue.own ? *queue.own : main; }
    void Read(Source& source);
    void Take(Source& source, int index, PacketPtr packet, uint64_t seq);
    PacketWait HandOut(int index, PacketPtr& packet, PacketNote& note);
    bool PastDeclaredEnd(int index) const;
    bool ReadsOwn(int index);
    static double DeclaredEnd(const AVStream& stream);
    int64_t LastIndexed(const AVStream& stream) const;
    int BestStream(AVMediaType kind) const;
    void DropPackets(int index);
    template <typename Action> void ForEachSource(Action action);

    std::string path;
    VideoReaderBounds bounds;
    Source main;
    // What the readers closed before read.
    uint64_t closedBytesRead = 0;
    std::vector<Queue> queues;
    // The bytes of every queue, and of the packets handed out whose frames wait to be played.
    size_t queuedBytes = 0;
    // What was read in the current call to Next, by whichever reader.
    size_t readThisCall = 0;
    // Where the line's zero lies in the file's seconds.
    double zero = 0.0;
    bool playing = false;
};

} // namespace video_detail
} // namespace plat
