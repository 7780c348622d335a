#pragma once

#include "platform/video/PacketPump.h"
#include "platform/video/StampLine.h"
#include "platform/video/VideoDecoding.h"

#include <memory>

namespace plat
{
namespace video_detail
{

class VideoDemuxer;

// The frames of one stream in decoding order, each placed on the video's one time line by its
// stamp (see StampLine). A frame whose stamp needs judging has the next frame decoded ahead,
// when the reader holds its packets, and that frame comes next.
class StreamFrames
{
  public:
    StreamFrames(std::shared_ptr<VideoDemuxer> reader, AVCodecContext* codec, int streamIndex,
                 StampLine::Kind kind);
    // False when the frame decoded ahead could not be made.
    bool IsReady() const { return spare != nullptr; }

    PumpResult Next(FramePtr& into);
    // Where the frame just taken starts on the line; it plays `length` seconds.
    double Place(const AVFrame& frame, double length);
    StampLine& Line() { return line; }

  private:
    double StampOf(const AVFrame& frame) const;

    std::shared_ptr<VideoDemuxer> demuxer;
    int streamIndex;
    PacketPump pump;
    StampLine line;
    FramePtr spare;
    bool hasSpare = false;
};

} // namespace video_detail
} // namespace plat
