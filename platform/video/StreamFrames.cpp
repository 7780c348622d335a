#include "platform/video/StreamFrames.h"

#include "platform/video/VideoDemuxer.h"

#include <utility>

namespace plat
{
namespace video_detail
{

StreamFrames::StreamFrames(std::shared_ptr<VideoDemuxer> reader, AVCodecContext* codec,
                           int streamIndex, StampLine::Kind kind)
    : demuxer(reader), streamIndex(streamIndex), pump(std::move(reader), codec, streamIndex),
      line(kind), spare(Av().av_frame_alloc())
{
}

PumpResult StreamFrames::Next(FramePtr& into)
{
    if (!hasSpare)
        return pump.Next(into.get());
    std::swap(into, spare);
    hasSpare = false;
    return PumpResult::Frame;
}

double StreamFrames::Place(const AVFrame& frame, double length)
{
    const double stamp = StampOf(frame);
    double next = StampLine::kUnknown;
    if (line.NeedsNext(stamp))
    {
        hasSpare = hasSpare || pump.Next(spare.get()) == PumpResult::Frame;
        if (hasSpare)
            next = StampOf(*spare);
    }
    return line.Place(stamp, length, next);
}

double StreamFrames::StampOf(const AVFrame& frame) const
{
    const int64_t pts = frame.best_effort_timestamp;
    return pts == AV_NOPTS_VALUE ? StampLine::kUnknown : demuxer->SecondsOf(streamIndex, pts);
}

} // namespace video_detail
} // namespace plat
