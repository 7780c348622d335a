#pragma once

#include "platform/video/PacketPump.h"
#include "platform/video/StampLine.h"
#include "platform/video/VideoDecoding.h"

#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace plat
{
namespace video_detail
{

class VideoDemuxer;

// The frames of one stream in decoding order, each placed on the video's one time line (see
// StampLine). A frame whose stamp needs judging has the frames after it decoded ahead, as many
// as the reader holds: a second of sound, or a few pictures.
class StreamFrames
{
  public:
    // How long a decoded frame plays.
    using Length = std::function<double(const AVFrame&)>;
    // Shown each frame once its stamps stand on the line (moved by the joins before it), in
    // order: what the lengths learn from.
    using Learn = std::function<void(const AVFrame&)>;

    StreamFrames(std::shared_ptr<VideoDemuxer> reader, AVCodecContext* codec, int streamIndex,
                 Length length, Learn learn = {});
    ~StreamFrames();
    StreamFrames(const StreamFrames&) = delete;
    StreamFrames& operator=(const StreamFrames&) = delete;

    // The next frame into `into` (whose old frame is kept for reuse), and where it starts on
    // the line. The first call starts the video playing (VideoDemuxer::StartPlaying). A frame
    // not `needed` yet is decoded from what the reader holds or brings along, never from a
    // reading of the stream's own (Later).
    PumpResult Next(FramePtr& into, double& start, bool needed = true);
    // Seconds after the frame handed out last within which the next one is due at the latest, by
    // the packets its decoder holds; infinite where that is not known or the next one is decoded.
    double NextDueWithin() const
    {
        return ahead.empty() ? pump.StepToHeld() : std::numeric_limits<double>::infinity();
    }
    // The first frame, decoded ahead without placing it; null when none can be decoded.
    const AVFrame* Peek();
    // The first frame's stamp in the file's seconds; NaN when it has none.
    double FirstStamp();
    StampLine& Line() { return line; }

  private:
    struct Decoded
    {
        FramePtr frame;
        double length = 0.0;
        PacketNote note;
        // The bytes of its packets, held against the reader's bound until it is handed out.
        size_t bytes = 0;
        // Where its packet lies while its stamps wait for a join's decision (see
        // VideoDemuxer::Settle); not Known once they are moved.
        FilePlace unsettled;
    };

    PumpResult Decode(bool needed);
    bool Settle(Decoded& decoded, bool needed = false);
    void Learned(Decoded& decoded);
    void DecodeAhead();
    bool AheadIsEnough() const;
    bool StillJudging(double elapsed, size_t counted) const;
    // On the line once playing, whose zero is known only then.
    FrameStamp StampOf(const Decoded& decoded) const;

    std::shared_ptr<VideoDemuxer> demuxer;
    int streamIndex;
    PacketPump pump;
    StampLine line;
    Length length;
    Learn learn;
    std::deque<Decoded> ahead;
    std::vector<FramePtr> spares;
    std::vector<FrameStamp> judged;
    bool ended = false;
};

} // namespace video_detail
} // namespace plat
