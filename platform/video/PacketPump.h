#pragma once

#include "platform/video/VideoDecoding.h"
#include "platform/video/VideoDemuxer.h"

#include <deque>
#include <memory>
#include <utility>

namespace plat
{
namespace video_detail
{

enum class PumpResult
{
    Frame, // the next frame was decoded
    Later, // the reader's queues are full without the stream's next packet
    End,   // the stream has no further frame
};

// The packets of one stream of the reader through its decoder. Broken packets are dropped; a
// read error ends the input as the end of the file does, so the decoder still hands out what
// it holds. Where the stream has had what its file declares and the reader has no packet for
// it now, the decoder hands out what it holds too (the pictures it keeps back for reordering),
// and takes packets again from scratch should the file hold more. Once its frames decoded ahead
// are handed out, StreamFrames ends the stream (VideoDemuxer::Ended), the joins still following
// it; once the pump goes, the stream is closed. Either way the reader drops its packets, so they
// never fill the queues the other stream needs.
class PacketPump
{
  public:
    PacketPump(std::shared_ptr<VideoDemuxer> demuxer, AVCodecContext* codec, int streamIndex);
    ~PacketPump();
    PacketPump(const PacketPump&) = delete;
    PacketPump& operator=(const PacketPump&) = delete;

    // The next frame; one not `needed` now (it only judges the frames before it) is not read
    // for beyond what the reader holds.
    PumpResult Next(AVFrame* frame, bool needed = true);
    // What the reader knew beside the packet sent last: the one the frame just decoded came
    // from, or one a few frames on where frames are reordered.
    const PacketNote& Note() const { return note; }
    // Where the packet of the frame just decoded lies, when that packet went out unsettled (its
    // stamps as the file has them; see VideoDemuxer::Settle); not Known otherwise.
    const FilePlace& FrameUnsettled() const { return frameUnsettled; }
    // The bytes of the packets sent since the frame before, which the frame just decoded now
    // holds against the reader's bound until it is played (VideoDemuxer::Played).
    size_t FrameBytes() const { return frameBytes; }
    // Seconds from the frame decoded last to the nearest stamp after it among the packets the
    // decoder holds (infinite: none): the next frame comes no later, though a decoder that
    // reorders hands it out only once it has the packets after it.
    double StepToHeld() const;

  private:
    static constexpr size_t kHeldKept = 64;

    PumpResult Ended();
    void NoteHeld(const AVPacket& packet);
    void TakeHeld(const AVFrame& frame);

    std::shared_ptr<VideoDemuxer> demuxer;
    AVCodecContext* codec;
    int streamIndex;
    PacketNote note;
    // The packets sent whose frames have not come out, by their stamps, with where each lies
    // when it went out unsettled; and the stamp of the frame decoded last.
    std::deque<std::pair<int64_t, FilePlace>> held;
    int64_t lastFrameStamp = AV_NOPTS_VALUE;
    FilePlace frameUnsettled;
    size_t sentBytes = 0;
    size_t frameBytes = 0;
    // The decoder was told its input ended: for now (drained), or for good (ended).
    bool drained = false;
    bool ended = false;
};

} // namespace video_detail
} // namespace plat
