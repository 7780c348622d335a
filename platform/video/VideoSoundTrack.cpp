#include "platform/video/VideoSoundTrack.h"

#include "platform/fs/Path.h"
#include "platform/video/StreamFrames.h"
#include "platform/video/VideoDemuxer.h"
#include "platform/video/VideoResampler.h"
#include "platform/video/VideoResult.h"
#include "platform/video/VideoStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace plat
{

using namespace video_detail;

namespace
{
constexpr int kMaxTrackChannels = 2;
constexpr int kTrackSampleBytes = 2;
// A track that opens at a lower rate is played at this one: a later frame of a high rate would
// otherwise be downsampled hundreds of times, and its filter alone take most of a second.
constexpr int kMinTrackRate = 8000;
// A track whose sound only its frames tell plays at the rate most sound is made at.
constexpr int kUntoldTrackRate = 48000;
constexpr int kUntoldTrackChannels = 2;

// What the codec says its frames are, before the first is decoded.
AVFrame KindOfFrames(const AVCodecContext& codec)
{
    AVFrame kind{};
    kind.ch_layout = codec.ch_layout; // borrowed, never freed here
    kind.sample_rate = codec.sample_rate;
    kind.format = codec.sample_fmt;
    return kind;
}
} // namespace

struct VideoSoundTrack::Decoder
{
    std::shared_ptr<VideoDemuxer> demuxer;
    CodecPtr codec;
    int streamIndex = -1;
    std::unique_ptr<StreamFrames> frames;
    std::unique_ptr<VideoResampler> resampler;
    FramePtr frame{Av().av_frame_alloc()};
    int rate = 0;
    uint32_t frameBytes = 0;
    // The decoded frame being converted, and how many of its sample frames were.
    bool hasFrame = false;
    int frameUsed = 0;
    // Sample frames of silence due before the frame's sound (sound missing), and seconds of the
    // frames' sound still to drop (sound repeated).
    int64_t silence = 0;
    double dropSeconds = 0.0;
    // Converted sound not handed out yet: no more than one read's worth and what the
    // resampler gives on top.
    std::vector<uint8_t> converted;
    size_t convertedAt = 0;
    bool flushed = false;

    size_t ConvertedLeft() const { return converted.size() - convertedAt; }
    bool FrameLeft() const { return hasFrame && frameUsed < frame->nb_samples; }

    static uint32_t HandOut(const void* from, uint32_t bytes, uint8_t* out)
    {
        if (from)
            std::memcpy(out, from, bytes);
        else
            std::memset(out, 0, bytes);
        return bytes;
    }

    uint32_t HandOutConverted(uint8_t* out, uint32_t room)
    {
        const uint32_t bytes = static_cast<uint32_t>(std::min<size_t>(room, ConvertedLeft()));
        HandOut(converted.data() + convertedAt, bytes, out);
        convertedAt += bytes;
        if (convertedAt == converted.size())
        {
            converted.clear();
            convertedAt = 0;
        }
        return bytes;
    }

    // What the resampler still holds comes out, and nothing after it.
    void EndHere()
    {
        silence = 0;
        hasFrame = false;
        resampler->Drain(converted);
        flushed = true;
    }

    uint32_t HandOutSilence(uint8_t* out, uint32_t room)
    {
        const int64_t frames = std::min<int64_t>(silence, room / frameBytes);
        silence -= frames;
        return HandOut(nullptr, static_cast<uint32_t>(frames) * frameBytes, out);
    }

    // Converts only what the read still wants of the frame, so a frame is never converted
    // whole, however many times larger its sound becomes at the track's rate.
    void ConvertPiece(uint32_t room)
    {
        const int count =
            std::min(resampler->InputFor(*frame, room / frameBytes), frame->nb_samples - frameUsed);
        resampler->Convert(*frame, frameUsed, count, converted);
        frameUsed += count;
    }

    // Decodes the next frame and places it on the time line; false when the reader can give
    // nothing for now.
    bool NextFrame()
    {
        hasFrame = false;
        const double before = frames->Line().End();
        double start = 0.0;
        switch (frames->Next(frame, start))
        {
        case PumpResult::Frame:
            Place(*frame, start - before);
            return true;
        case PumpResult::Later:
            return false;
        case PumpResult::End:
            EndHere();
            return true;
        }
        return false;
    }

    // A frame out of bounds, or one no resampler can be set up for, is dropped.
    bool ReadyFor(const AVFrame& decoded)
    {
        return resampler->Reads(decoded) ||
               (SoundWithinBounds(decoded.sample_rate, decoded.ch_layout.nb_channels) &&
                resampler->SwitchTo(decoded, converted));
    }

    // The decoded samples play on from where the line placed the frame, `gap` after the end of
    // the frame before: sound missing is silence, which the track waits out; sound repeated is
    // dropped from the frames' starts (see StampLine). A dropped frame's time is silence.
    void Place(const AVFrame& decoded, double gap)
    {
        frameUsed = 0;
        hasFrame = ReadyFor(decoded);
        if (hasFrame)
            resampler->Stretch(decoded, frames->Line().ExtraSamples());
        if (!hasFrame)
            gap += LengthOf(decoded);
        gap -= dropSeconds;
        dropSeconds = std::max(-gap, 0.0);
        if (gap > 0.0)
            silence += std::llround(gap * rate);
        if (!hasFrame || dropSeconds <= 0.0)
            return;
        frameUsed = static_cast<int>(
            std::min<double>(std::llround(dropSeconds * decoded.sample_rate), decoded.nb_samples));
        dropSeconds = std::max(dropSeconds - LengthOf(decoded), 0.0);
    }

    static double LengthOf(const AVFrame& decoded)
    {
        return decoded.sample_rate > 0
                   ? static_cast<double>(decoded.nb_samples) / decoded.sample_rate
                   : 0.0;
    }
};

VideoSoundTrack::VideoSoundTrack() = default;

VideoSoundTrack::~VideoSoundTrack() = default;

Result VideoSoundTrack::Open(const std::string& realPath)
{
    Close();
    if (!GetVideoLibrary())
        return IsRegularFile(realPath) ? kVideoUnsupportedStream : kVideoFileNotFound;
    auto made = std::make_unique<Decoder>();
    made->demuxer = std::make_shared<VideoDemuxer>();
    const Result opened = made->demuxer->Open(realPath);
    if (Failed(opened))
        return opened;
    return OpenReader(std::move(made));
}

Result VideoSoundTrack::Open(const VideoStream& picture)
{
    Close();
    std::shared_ptr<VideoDemuxer> reader = picture.Reader();
    if (!reader)
        return kVideoNotOpen;
    auto made = std::make_unique<Decoder>();
    made->demuxer = std::move(reader);
    return OpenReader(std::move(made));
}

Result VideoSoundTrack::OpenReader(std::unique_ptr<Decoder> made)
{
    if (!made->frame)
        return kOutOfMemory;
    made->streamIndex = made->demuxer->OpenStream(AVMEDIA_TYPE_AUDIO, made->codec);
    if (made->streamIndex < 0)
        return kVideoUnsupportedStream;
    // From here on the stream's pump closes it again whatever happens.
    made->frames = std::make_unique<StreamFrames>(made->demuxer, made->codec.get(),
                                                  made->streamIndex, Decoder::LengthOf);
    const AVCodecContext& codec = *made->codec;
    const bool told = codec.sample_rate > 0;
    const int channels = told ? std::min(codec.ch_layout.nb_channels, kMaxTrackChannels)
                              : kUntoldTrackChannels;
    made->rate = told ? std::max(codec.sample_rate, kMinTrackRate) : kUntoldTrackRate;
    made->frames->Line().SetOutputRate(made->rate);
    made->frameBytes = static_cast<uint32_t>(channels * kTrackSampleBytes);
    made->resampler = std::make_unique<VideoResampler>(channels, made->rate);
    if (told && !made->resampler->SwitchTo(KindOfFrames(codec), made->converted))
        return kVideoUnsupportedStream;

    const uint32_t rate = static_cast<uint32_t>(made->rate);
    format.formatTag = kWaveFormatPcm;
    format.channels = static_cast<uint16_t>(channels);
    format.samplesPerSec = rate;
    format.blockAlign = static_cast<uint16_t>(made->frameBytes);
    format.avgBytesPerSec = rate * made->frameBytes;
    format.bitsPerSample = 8 * kTrackSampleBytes;
    decoder = std::move(made);
    return kOk;
}

void VideoSoundTrack::Close()
{
    decoder.reset();
    format = {};
}

bool VideoSoundTrack::IsOpen() const
{
    return decoder != nullptr;
}

const WaveFormat& VideoSoundTrack::GetFormat() const
{
    return format;
}

uint32_t VideoSoundTrack::Read(uint8_t* out, uint32_t maxBytes)
{
    if (!decoder || !out)
        return 0;
    Decoder& d = *decoder;
    const uint32_t wanted = maxBytes / d.frameBytes * d.frameBytes;
    uint32_t done = 0;
    while (done < wanted)
    {
        if (d.ConvertedLeft() > 0)
            done += d.HandOutConverted(out + done, wanted - done);
        else if (d.silence > 0)
            done += d.HandOutSilence(out + done, wanted - done);
        else if (d.FrameLeft())
            d.ConvertPiece(wanted - done);
        else if (d.flushed || !d.NextFrame())
            break;
    }
    return done;
}

bool VideoSoundTrack::AtEnd() const
{
    return !decoder || (decoder->flushed && decoder->ConvertedLeft() == 0 &&
                        decoder->silence == 0 && !decoder->FrameLeft());
}

} // namespace plat
