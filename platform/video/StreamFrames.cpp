#include "platform/video/StreamFrames.h"

#include "platform/video/VideoDemuxer.h"

#include <utility>

namespace plat
{
namespace video_detail
{

StreamFrames::StreamFrames(std::shared_ptr<VideoDemuxer> reader, AVCodecContext* codec,
                           int streamIndex, Length length, Learn learn)
    : demuxer(reader), streamIndex(streamIndex), pump(reader, codec, streamIndex),
      line(reader->LineRules(streamIndex)), length(std::move(length)), learn(std::move(learn))
{
    demuxer->FindFirstStampWith(streamIndex, [this] { return FirstStamp(); });
}

StreamFrames::~StreamFrames()
{
    demuxer->FindFirstStampWith(streamIndex, nullptr);
    for (const Decoded& decoded : ahead)
        demuxer->Played(streamIndex, decoded.bytes);
}

PumpResult StreamFrames::Next(FramePtr& into, double& start, bool needed)
{
    demuxer->StartPlaying();
    if (ahead.empty())
    {
        const PumpResult decoded = Decode(needed);
        if (decoded == PumpResult::End)
            demuxer->Ended(streamIndex, line.End());
        if (decoded != PumpResult::Frame)
            return decoded;
    }
    if (!Settle(ahead.front(), needed))
        return PumpResult::Later;
    // Sound keeps the frame after the one placed at hand, which tells whether its stamps stand.
    if (line.GetRules().kind == StampLine::Kind::Sound && ahead.size() < 2)
        Decode(false);
    const bool nextSettled = ahead.size() > 1 && Settle(ahead[1]);
    const FrameStamp next = nextSettled ? StampOf(ahead[1]) : FrameStamp{};
    if (line.NeedsAhead(StampOf(ahead.front()), nextSettled ? &next : nullptr))
        DecodeAhead();
    judged.clear();
    double elapsed = ahead.front().length;
    // Frames whose stamps wait on a join judge nothing yet.
    for (size_t at = 1;
         at < ahead.size() && StillJudging(elapsed, judged.size()) && Settle(ahead[at]); ++at)
    {
        judged.push_back(StampOf(ahead[at]));
        elapsed += ahead[at].length;
    }
    start = line.Place(StampOf(ahead.front()), judged);
    demuxer->Played(streamIndex, ahead.front().bytes);
    std::swap(into, ahead.front().frame);
    if (ahead.front().frame)
        spares.push_back(std::move(ahead.front().frame));
    ahead.pop_front();
    return PumpResult::Frame;
}

const AVFrame* StreamFrames::Peek()
{
    if (ahead.empty() && Decode(true) != PumpResult::Frame)
        return nullptr;
    return ahead.front().frame.get();
}

double StreamFrames::FirstStamp()
{
    const AVFrame* first = Peek();
    if (first && !Settle(ahead.front()))
        return FrameStamp::kUnknown;
    const int64_t pts = first ? ShownStamp(*first) : AV_NOPTS_VALUE;
    return pts == AV_NOPTS_VALUE ? FrameStamp::kUnknown
                                 : static_cast<double>(pts) * demuxer->Timing(streamIndex).timeBase;
}

// One more frame onto the frames ahead: one the stream needs now, or one that only judges those
// before it, which the reader gives when it holds it.
PumpResult StreamFrames::Decode(bool needed)
{
    if (ended)
        return PumpResult::End;
    FramePtr frame;
    if (spares.empty())
        frame.reset(Av().av_frame_alloc());
    else
    {
        frame = std::move(spares.back());
        spares.pop_back();
    }
    const PumpResult decoded = frame ? pump.Next(frame.get(), needed) : PumpResult::End;
    ended = decoded == PumpResult::End;
    if (decoded != PumpResult::Frame)
    {
        if (frame)
            spares.push_back(std::move(frame));
        return decoded;
    }
    ahead.push_back(
        {std::move(frame), 0.0, pump.Note(), pump.FrameBytes(), pump.FrameUnsettled()});
    Decoded& added = ahead.back();
    if (added.unsettled.Known())
        added.length = length(*added.frame);
    else
        Learned(added);
    return PumpResult::Frame;
}

// The frame's stamps stand: the lengths learn from them, and its own is known from them on. A
// frame whose stamps wait on a join plays as long as the lengths learned before it tell until
// then: learning from stamps not yet moved would mix two clocks.
void StreamFrames::Learned(Decoded& decoded)
{
    if (learn)
        learn(*decoded.frame);
    decoded.length = length(*decoded.frame);
}

// Moves the frame's stamps by the joins before its packet, once they are decided; a frame
// `needed` now has them decided without waiting for room (see VideoDemuxer::Settle).
bool StreamFrames::Settle(Decoded& decoded, bool needed)
{
    if (!decoded.unsettled.Known())
        return true;
    double offset = 0.0;
    if (demuxer->Settle(streamIndex, decoded.unsettled, offset, needed) != PacketWait::Ready)
        return false;
    decoded.note.joined = demuxer->Joined(streamIndex, decoded.unsettled);
    MoveStamps({&decoded.frame->pts, &decoded.frame->best_effort_timestamp}, offset,
               demuxer->Timing(streamIndex).timeBase);
    decoded.unsettled = {};
    Learned(decoded);
    return true;
}

// Decodes the frames that judge the first one, as many as the reader holds: a second of sound,
// or a few pictures.
void StreamFrames::DecodeAhead()
{
    while (!AheadIsEnough() && Decode(false) == PumpResult::Frame)
    {
    }
}

bool StreamFrames::AheadIsEnough() const
{
    double seconds = 0.0;
    for (const Decoded& decoded : ahead)
        seconds += decoded.length;
    return !StillJudging(seconds, ahead.size() - 1);
}

// Whether a frame after the first, `elapsed` after its start and with `counted` frames before
// it, judges the first: one within the second of sound after it, or one of the next pictures.
bool StreamFrames::StillJudging(double elapsed, size_t counted) const
{
    return line.GetRules().kind == StampLine::Kind::Sound ? elapsed < StampLine::kHoldSeconds
                                                          : counted < StampLine::kPicturesAhead;
}

FrameStamp StreamFrames::StampOf(const Decoded& decoded) const
{
    const int64_t pts = ShownStamp(*decoded.frame);
    FrameStamp stamp;
    stamp.stamp =
        pts == AV_NOPTS_VALUE ? FrameStamp::kUnknown : demuxer->SecondsOf(streamIndex, pts);
    stamp.length = decoded.length;
    stamp.beside = decoded.note.beside - demuxer->Zero();
    stamp.besideReach = decoded.note.besideReach;
    stamp.joined = decoded.note.joined;
    return stamp;
}

} // namespace video_detail
} // namespace plat
