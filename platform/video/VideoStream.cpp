#include "platform/video/VideoStream.h"

#include "platform/fs/Path.h"
#include "platform/video/StreamFrames.h"
#include "platform/video/VideoDemuxer.h"
#include "platform/video/VideoResult.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace plat
{

using namespace video_detail;

namespace
{

// Frames taken in one Advance at most: more than a long step at any usual rate brings.
constexpr int kMostFramesACall = 256;
// How long before the shown picture ends the next one is needed: from then on, a picture the
// main reading has not brought is read by a reading of the stream's own.
constexpr double kNeededAheadSeconds = 1.0;

AVPixelFormat TargetPixels(Format format)
{
    switch (format)
    {
    case Format::X8R8G8B8:
        return AV_PIX_FMT_BGR0; // B, G, R, X in memory: one little-endian X8R8G8B8 word
    case Format::R5G6B5:
        return AV_PIX_FMT_RGB565LE;
    default:
        return AV_PIX_FMT_NONE;
    }
}

} // namespace

struct VideoStream::Decoder
{
    std::shared_ptr<VideoDemuxer> demuxer = std::make_shared<VideoDemuxer>();
    CodecPtr codec;
    int streamIndex = -1;
    std::unique_ptr<StreamFrames> frames;
    FramePtr current{Av().av_frame_alloc()};
    FramePtr pending{Av().av_frame_alloc()};
    bool hasCurrent = false;
    bool hasPending = false;
    bool exhausted = false;
    double pendingTime = 0.0;
    double currentTime = 0.0;
    double currentEnd = 0.0;
    std::unique_ptr<FrameLengths> lengths;
    double timeBase = 0.0;
    int width = 0;
    int height = 0;
    uint32_t framesTaken = 0;
    ScalePtr scale;

    // A frame's own time on screen, when the next one's stamp does not tell it (see
    // FrameLengths).
    double DurationOf(const AVFrame* frame) const
    {
        return lengths->Of(static_cast<double>(frame->pkt_duration) * timeBase);
    }

    // Each frame, in order once its stamps stand, teaches the lengths its stamp and what it
    // records.
    void Learn(const AVFrame& frame) const
    {
        const int64_t pts = ShownStamp(frame);
        const double stamp =
            pts == AV_NOPTS_VALUE ? FrameStamp::kUnknown : static_cast<double>(pts) * timeBase;
        lengths->Note(stamp, 0.0);
        lengths->NoteShown(stamp, static_cast<double>(frame.pkt_duration) * timeBase);
    }

    // The picture's size, from the first frame when the file's opening could not tell it (a
    // picture stored seconds apart, such as a slideshow's, in a container that declares
    // neither its size nor its pixels).
    bool LearnSize()
    {
        if (codec->width > 0 && codec->height > 0 && codec->pix_fmt != AV_PIX_FMT_NONE)
        {
            width = codec->width;
            height = codec->height;
            return true;
        }
        const AVFrame* first = frames->Peek();
        if (!first || !PictureWithinBounds(first->width, first->height))
            return false;
        width = first->width;
        height = first->height;
        return true;
    }

    // Where the last frame ends beside the sound played with it, once that has ended (see
    // LastPictureEnd); its own length is where the stream's file says the stream ends, unless
    // that lies further than its frames' step after it (a claim the stamps belie), else what it
    // records.
    double LastEnd() const
    {
        const double beside = demuxer->OthersEnd(streamIndex);
        if (std::isnan(beside))
            return std::numeric_limits<double>::infinity();
        const double declared = demuxer->Timing(streamIndex).declaredEnd - demuxer->Zero();
        const double own = declared > currentTime && std::isfinite(declared)
                               ? std::min(declared, currentTime + lengths->Usual())
                               : currentEnd;
        return LastPictureEnd(currentTime, own - currentTime, beside);
    }

    // The next frame, once the reader holds its packets: none yet is not the end. Until the
    // shown picture nears its end the next one is taken only as the main reading brings it, so
    // that a slideshow whose pictures lie far apart among its sound reads its file once.
    void FillPending(double clock)
    {
        if (hasPending || exhausted)
            return;
        // A recorded length the stamps belie (a slideshow's pictures recorded as lasting 11 s,
        // stamped 7 s apart) would leave the next picture late: the packets its decoder holds
        // tell when it is due at the latest.
        const bool needed =
            !hasCurrent || clock + kNeededAheadSeconds >=
                               std::min(currentEnd, currentTime + frames->NextDueWithin());
        const PumpResult next = frames->Next(pending, pendingTime, needed);
        hasPending = next == PumpResult::Frame;
        exhausted = next == PumpResult::End;
    }
};

VideoStream::VideoStream() = default;

VideoStream::~VideoStream() = default;

Result VideoStream::Open(const std::string& realPath)
{
    Close();
    if (!GetVideoLibrary())
        return IsRegularFile(realPath) ? kVideoUnsupportedStream : kVideoFileNotFound;
    auto made = std::make_unique<Decoder>();
    if (!made->current || !made->pending)
        return kOutOfMemory;
    const Result opened = made->demuxer->Open(realPath);
    if (Failed(opened))
        return opened;
    made->streamIndex = made->demuxer->OpenStream(AVMEDIA_TYPE_VIDEO, made->codec);
    if (made->streamIndex < 0)
        return kVideoUnsupportedStream;

    const StreamTiming& timing = made->demuxer->Timing(made->streamIndex);
    made->timeBase = timing.timeBase;
    made->lengths = std::make_unique<FrameLengths>(timing);
    const Decoder* lengths = made.get();
    made->frames = std::make_unique<StreamFrames>(
        made->demuxer, made->codec.get(), made->streamIndex,
        [lengths](const AVFrame& frame) { return lengths->DurationOf(&frame); },
        [lengths](const AVFrame& frame) { lengths->Learn(frame); });
    if (!made->LearnSize())
        return kVideoUnsupportedStream;
    decoder = std::move(made);
    return kOk;
}

void VideoStream::Close()
{
    decoder.reset();
}

bool VideoStream::IsOpen() const
{
    return decoder != nullptr;
}

uint32_t VideoStream::GetWidth() const
{
    return decoder ? static_cast<uint32_t>(decoder->width) : 0;
}

uint32_t VideoStream::GetHeight() const
{
    return decoder ? static_cast<uint32_t>(decoder->height) : 0;
}

bool VideoStream::HasSoundTrack() const
{
    return decoder && decoder->demuxer->HasStream(AVMEDIA_TYPE_AUDIO);
}

std::shared_ptr<video_detail::VideoDemuxer> VideoStream::Reader() const
{
    return decoder ? decoder->demuxer : nullptr;
}

uint32_t VideoStream::GetFramesTaken() const
{
    return decoder ? decoder->framesTaken : 0;
}

uint64_t VideoStream::GetBytesRead() const
{
    return decoder ? decoder->demuxer->BytesRead() : 0;
}

VideoAdvance VideoStream::Advance(double seconds)
{
    if (!decoder)
        return VideoAdvance::Ended;
    Decoder& d = *decoder;
    // A player takes up a sound created mid-play right after the step that found it.
    d.demuxer->DropLateKept();
    // Frames due by now are taken in turn; however closely a file stamps them, one call
    // decodes a bounded number, and the rest follow in the next calls.
    bool taken = false;
    for (int decoded = 0;
         d.FillPending(seconds), d.hasPending && d.pendingTime <= seconds && decoded < kMostFramesACall;
         ++decoded)
    {
        d.hasPending = false;
        // A frame due no later than the one taken before it overlaps that one (a cut's lead-in
        // stamped behind the end of the piece before it): it is never shown.
        if (d.hasCurrent && d.pendingTime <= d.currentTime)
            continue;
        std::swap(d.current, d.pending);
        d.hasCurrent = true;
        d.currentTime = d.pendingTime;
        d.currentEnd = d.pendingTime + d.DurationOf(d.current.get());
        ++d.framesTaken;
        taken = true;
    }
    if (taken)
        return VideoAdvance::NewFrame;
    if (d.exhausted && (!d.hasCurrent || seconds >= d.LastEnd()))
        return VideoAdvance::Ended;
    return VideoAdvance::SameFrame;
}

Result VideoStream::WriteFrame(const VideoFrameTarget& target)
{
    if (!decoder || !decoder->hasCurrent)
        return kVideoNotOpen;
    const AVPixelFormat pixels = TargetPixels(target.format);
    if (pixels == AV_PIX_FMT_NONE || !target.bits)
        return kInvalidArg;
    const AVFrame* frame = decoder->current.get();
    // A frame may differ from the size the stream declared; only what fits is written.
    const int width = std::min(frame->width, static_cast<int>(target.width));
    const int height = std::min(frame->height, static_cast<int>(target.height));
    if (width <= 0 || height <= 0)
        return kOk;
    const uint32_t bytesPerPixel = target.format == Format::X8R8G8B8 ? 4 : 2;
    if (target.pitch < target.width * bytesPerPixel)
        return kInvalidArg;
    SwsContext* scale = Av().sws_getCachedContext(
        decoder->scale.release(), width, height, static_cast<AVPixelFormat>(frame->format), width,
        height, pixels, SWS_POINT, nullptr, nullptr, nullptr);
    decoder->scale.reset(scale);
    if (!scale)
        return kVideoUnsupportedStream;
    uint8_t* planes[4] = {target.bits, nullptr, nullptr, nullptr};
    int pitches[4] = {static_cast<int>(target.pitch), 0, 0, 0};
    Av().sws_scale(scale, frame->data, frame->linesize, 0, height, planes, pitches);
    return kOk;
}

} // namespace plat
