#pragma once

#include "platform/Result.h"
#include "platform/video/MatroskaCues.h"
#include "platform/video/PacketReader.h"
#include "platform/video/StampJoins.h"
#include "platform/video/StampLine.h"
#include "platform/video/StreamTiming.h"
#include "platform/video/VideoDecoding.h"
#include "platform/video/VideoReaderBounds.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace plat
{
namespace video_detail
{

// What the reader knew of a packet when it read it.
struct PacketNote
{
    // The other stream played's stamp read last before it, in the file's seconds (the joins'
    // offsets included; NaN: none yet), and how far from it that stream's time may lie.
    double beside = FrameStamp::kUnknown;
    double besideReach = 0.0;
    // Where the packet lies, when it comes with its stamps as the file has them, before a jump of
    // its stream that is not decided yet moves them (see VideoDemuxer::Settle); not Known when
    // they are moved already.
    FilePlace unsettled;
    // The packet begins a recording joined on (StampJoins): where the join moved it is its time,
    // whatever the other stream stored beside it in the recording before says.
    bool joined = false;
};

// What a stream's decoder gets when it asks for its next packet.
enum class PacketWait
{
    Ready, // the packet
    Later, // none yet: the reading that serves the stream goes on as the other streams play
    Drain, // none yet, and the stream has had what its file declares for it: the decoder gives
           // out what it holds, and takes packets again should the file hold more
    End,   // the file holds no further packet of the stream
};

// The reading of a video file, in the shape of FFmpeg's own player: the file is read in its own
// order, and each packet waits in the queue of its stream until that stream's decoder takes it.
// The file is read only as far as a stream played needs (the picture its next frame, the sound a
// second past the frame it judges and what the sound buffer holds ahead), and the queues, the
// frames decoded from them and the bytes read ahead for the main reading hold the bounds'
// queueBytes in all at most. A stream that nobody decodes (subtitles, data, a sound track played
// without sound) is dropped as it is read, once playing has started.
//
// A stream whose next packet lies beyond what the queues can hold (pictures an encoder stored
// after minutes of sound, the sound after a long gap in a dense recording) gets a reading of its
// own: it starts where the main reading has come to (or where the container's index puts the
// stream's next packet), reads the file on for that stream alone, and hands the stream back to
// the main reading once the two meet, so the file is read about once however its streams lie.
//
// Every play ends: a stream waits only on a reading that another stream still reads, and once
// every reading has reached the file's end the streams end. The reader also keeps the video's
// one time line (its zero, the first frame played), moves the stamps after a join of recordings
// (StampJoins) and notes beside each packet what it read of the other stream played, by which
// each stream's stamps are judged (see StampLine).
class VideoDemuxer
{
  public:
    // kOk, kVideoFileNotFound or kVideoInvalidFile. The bounds in force now hold for the file.
    Result Open(const std::string& realPath);
    // The bytes read from the file by every reading of it so far.
    uint64_t BytesRead() const;

    // The best stream of the kind, with its decoder opened into `codec`, and its queue; -1 when
    // the file has none that can be decoded. A stream that declares sizes or rates out of
    // bounds is refused before anything is set up from them.
    int OpenStream(AVMediaType kind, CodecPtr& codec);
    // The stream's waiting packets go, its later ones are dropped as they are read, and the joins
    // no longer follow it.
    void CloseStream(int index);
    // How a stream's decoded frames find the stamp of their first (NaN: none), which sets the
    // line's zero when playing starts; null to forget it.
    void FindFirstStampWith(int index, std::function<double()> first);
    // The streams opened by now are the ones played: the others' packets go, and the line's
    // zero is set at the first frame any of them plays. Before it, frames may be decoded but
    // not placed.
    void StartPlaying();
    // A sound the container created mid-play that no stream opened since is read no further.
    void DropLateKept();
    bool HasStream(AVMediaType kind) const;

    // The stream's next packet, in file order, its stamps moved by the joins before it, and what
    // the reader knew of it. Its bytes count against the bound until the stream has played the
    // frames made from it (Played). A packet not `needed` now (one that only judges the frames
    // before it) is read for only as far as the queues hold.
    PacketWait Next(int index, PacketPtr& packet, PacketNote& note, bool needed = true);
    // The seconds the joins move the stream's packet at `place` by, once the jumps before it are
    // decided (Ready); Later while one waits on a reading that goes on as the others play. A
    // packet handed out unsettled (PacketNote::unsettled) is settled so before its frame is
    // placed: its decoder need not wait for the decision. A frame `needed` now does not wait for
    // room in the queues (see ReadToDecide).
    PacketWait Settle(int index, const FilePlace& place, double& offset, bool needed = false);
    void Played(int index, size_t bytes);
    // Whether the stream's packet at `place` begins a recording joined on.
    bool Joined(int index, const FilePlace& place) const
    {
        return joins.VerdictAt(index, place) == StampJoins::Verdict::Joined;
    }
    // The stream's decoder has given its last frame, which ends at `lineEnd` on the line: its
    // packets go as CloseStream's do, while the joins still know where it ended, for the other
    // stream's jumps after it.
    void Ended(int index, double lineEnd = std::numeric_limits<double>::quiet_NaN());
    // Where the frames of the other streams played end on the line: NaN while one of them has
    // frames still to give, minus infinity when none was played to its end.
    double OthersEnd(int index) const;

    const StreamTiming& Timing(int index) const { return queues[static_cast<size_t>(index)].timing; }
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
    const AVStream& Stream(int index) const { return *Format()->streams[index]; }
    AVFormatContext* Format() const { return main.reader.Format(); }

  private:
    // A reading of the file and its view of the streams' stamps. One that serves a single
    // stream notes only what the main reading had not read when it started.
    struct Reading
    {
        PacketReader reader;
        StampJoins::View view = 0;
        int serves = -1;
        // Reads the stream it serves alone, and follows the others by the file's index.
        bool alone = false;
        std::vector<FilePlace> startedAfter;
    };

    struct Queued
    {
        PacketPtr packet;
        FilePlace place;
        StampJoins::Beside beside;
    };

    struct Queue
    {
        // Decoded by a stream; or kept for one until playing starts.
        bool open = false;
        bool kept = false;
        StreamTiming timing;
        std::deque<Queued> packets;
        // Bytes of its packets handed out whose frames have not been played yet.
        size_t decoding = 0;
        // Where its packet taken last lay.
        bool takenAny = false;
        FilePlace lastTaken;
        // What was read for it since, once past its declared end.
        size_t readPastEnd = 0;
        // Where its first PES begins in MPEG-TS and the others' PES passed on the way, once
        // searched for; its `first` is -1 once a reading has started there.
        std::optional<TsPesStarts::Search> firstPes;
        // Its own reading, once its packets lay too far from the others'.
        std::unique_ptr<Reading> own;
        // Its jumps not decided yet whose packets were handed out: theirs and the ones after them
        // go out unsettled.
        std::set<FilePlace> undecidedOut;
        std::function<double()> firstStamp;
        // A sound the container created mid-play, kept until the picture's next step (see
        // DropLateKept): a player that takes it opens it before.
        bool keptLate = false;
        // Where its last frame ends on the line, once its decoder has given it (NaN: not yet).
        double lineEnd = std::numeric_limits<double>::quiet_NaN();

        bool Takes() const { return open || kept; }
    };

    Reading& ReadingOf(Queue& queue) { return queue.own ? *queue.own : main; }
    std::vector<bool> Taken() const;
    bool Full() const { return heldBytes >= bounds.queueBytes; }
    // What the queues can still take; bytes read ahead for the main reading hold only this.
    size_t Room() const { return bounds.queueBytes - std::min(heldBytes, bounds.queueBytes); }
    bool OpenAndReading(int index);
    bool SharesMain(int index) const;
    static bool HadWhole(const Queue& queue);
    PacketWait MayRead(int index, bool needed);
    bool FirstBeyondRoom(int index);
    int64_t FirstPacketPos(int index);
    PacketWait ReadToDecide(int index, const FilePlace& place, bool needed = false);
    void Read(Reading& reading);
    void NoteRead(const Reading& reading, const AVPacket& packet, const FilePlace& place);
    void Take(int index, PacketPtr packet, const FilePlace& place, StampJoins::Beside beside);
    PacketWait HandOut(int index, PacketPtr& packet, PacketNote& note);
    bool PastDeclaredEnd(int index) const;
    bool ReadsOwn(int index);
    ReadingStart StartFor(int index) const;
    int64_t SafeFrom(int index) const;
    const MatroskaCue* CueFor(int index) const;
    bool Meets(const Reading& own) const;
    void MeetOwnReadings();
    void CloseOwn(int index);
    int BestStream(AVMediaType kind) const;
    void AddStreamsFound();
    void DropPackets(int index);
    template <typename Action> void ForEachReading(Action action);

    std::string path;
    VideoReaderBounds bounds;
    Reading main;
    StampJoins joins;
    // A deque: a stream the container creates mid-file adds a queue behind the others' backs.
    std::deque<Queue> queues;
    // The bytes of every queue, and of the packets handed out whose frames wait to be played.
    size_t heldBytes = 0;
    // What was read in the current call to Next, by whichever reading.
    size_t readThisCall = 0;
    // What the readings closed before read, and what reading the file's own index took.
    uint64_t closedBytesRead = 0;
    // The file could not be opened again as the first reading found it: no stream gets a
    // reading of its own (each attempt would probe the file anew).
    bool opensAgainFailed = false;
    // A Matroska file's tracks and cues (see MatroskaCues).
    MatroskaIndex matroska;
    // Where the line's zero lies in the file's seconds.
    double zero = 0.0;
    bool playing = false;
};

} // namespace video_detail
} // namespace plat
