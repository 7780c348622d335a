#include "platform/video/VideoSoundTrack.h"

#include "platform/fs/Path.h"
#include "platform/video/VideoDecoding.h"
#include "platform/video/VideoResult.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace plat
{

using namespace video_detail;

namespace
{
constexpr int kMaxTrackChannels = 2;
constexpr int kTrackSampleBytes = 2;
} // namespace

// Not in the unnamed namespace: the track's decoder, a member of a class with linkage, holds
// a ResampleSource.
namespace video_detail
{
// What a resampler reads: the channel layout, rate and sample format of the frames it was set
// up for.
struct ResampleSource
{
    AVChannelLayout layout{};
    int rate = 0;
    int format = AV_SAMPLE_FMT_NONE;

    ResampleSource() = default;
    ResampleSource(const ResampleSource&) = delete;
    ResampleSource& operator=(const ResampleSource&) = delete;
    ~ResampleSource() { Av().av_channel_layout_uninit(&layout); }

    bool Matches(const AVFrame& frame) const
    {
        return frame.sample_rate == rate && frame.format == format &&
               Av().av_channel_layout_compare(&frame.ch_layout, &layout) == 0;
    }

    // A layout that cannot be copied matches nothing, so the next frame sets up again.
    void Set(const AVChannelLayout& fromLayout, int fromRate, int fromFormat)
    {
        Av().av_channel_layout_copy(&layout, &fromLayout);
        rate = fromRate;
        format = fromFormat;
    }
};

// A resampler to interleaved 16-bit PCM of `channels` at `rate`.
ResamplePtr MakeResampler(const AVChannelLayout& fromLayout, int fromRate, int fromFormat,
                          int channels, int rate)
{
    AVChannelLayout input{};
    if (fromLayout.order == AV_CHANNEL_ORDER_UNSPEC)
        Av().av_channel_layout_default(&input, fromLayout.nb_channels);
    else
        Av().av_channel_layout_copy(&input, &fromLayout);
    AVChannelLayout output{};
    Av().av_channel_layout_default(&output, channels);
    SwrContext* made = nullptr;
    const int configured =
        Av().swr_alloc_set_opts2(&made, &output, AV_SAMPLE_FMT_S16, rate, &input,
                                 static_cast<AVSampleFormat>(fromFormat), fromRate, 0, nullptr);
    ResamplePtr resample(made);
    Av().av_channel_layout_uninit(&input);
    Av().av_channel_layout_uninit(&output);
    if (configured < 0 || Av().swr_init(resample.get()) < 0)
        return nullptr;
    return resample;
}
} // namespace video_detail

struct VideoSoundTrack::Decoder
{
    FormatPtr format;
    CodecPtr codec;
    ResamplePtr resample;
    ResampleSource source;
    int channels = 0;
    int rate = 0;
    std::unique_ptr<PacketPump> pump;
    FramePtr frame{Av().av_frame_alloc()};
    uint32_t frameBytes = 0;
    // Converted samples of the last decoded frame that were not handed out yet.
    std::vector<uint8_t> pending;
    size_t pendingAt = 0;
    bool flushed = false;

    size_t PendingBytes() const { return pending.size() - pendingAt; }

    // A track may change its channels, rate or sample format mid-way (sound joined from
    // pieces): a resampler set up for other frames would read channels they do not have, or
    // play them at the wrong speed. It is set up again for the frame, after handing out what
    // the old one still holds; the output format stays. False when the frame cannot be read.
    bool ReadyFor(const AVFrame& decoded)
    {
        return source.Matches(decoded) ||
               (SoundWithinBounds(decoded.sample_rate, decoded.ch_layout.nb_channels) &&
                SetUpFor(decoded.ch_layout, decoded.sample_rate, decoded.format));
    }

    // Sets the resampler up for frames of this layout, rate and sample format, into the
    // track's output format; false when it cannot be, the old one then kept.
    bool SetUpFor(const AVChannelLayout& fromLayout, int fromRate, int fromFormat)
    {
        ResamplePtr made = MakeResampler(fromLayout, fromRate, fromFormat, channels, rate);
        if (!made)
            return false;
        if (resample)
            Convert(nullptr);
        resample = std::move(made);
        source.Set(fromLayout, fromRate, fromFormat);
        return true;
    }

    // Appends what the resampler makes of `in` (none: what it still holds) to `pending`.
    void Convert(const AVFrame* in)
    {
        const int inSamples = in ? in->nb_samples : 0;
        const int room = Av().swr_get_out_samples(resample.get(), inSamples);
        if (room <= 0)
            return;
        const size_t at = pending.size();
        pending.resize(at + static_cast<size_t>(room) * frameBytes);
        uint8_t* out = pending.data() + at;
        const uint8_t** inData = in ? const_cast<const uint8_t**>(in->extended_data) : nullptr;
        const int converted = Av().swr_convert(resample.get(), &out, room, inData, inSamples);
        pending.resize(at + static_cast<size_t>(std::max(converted, 0)) * frameBytes);
    }

    // Decodes the next frame into `pending`; at the end of the track, what the resampler
    // still holds.
    PumpResult Refill(double readUntil)
    {
        pending.clear();
        pendingAt = 0;
        const PumpResult next = pump->Next(frame.get(), readUntil);
        if (next == PumpResult::Frame && ReadyFor(*frame))
            Convert(frame.get());
        else if (next == PumpResult::End)
        {
            Convert(nullptr);
            flushed = true;
        }
        return next;
    }
};

VideoSoundTrack::VideoSoundTrack() = default;

VideoSoundTrack::~VideoSoundTrack() = default;

Result VideoSoundTrack::Open(const std::string& realPath)
{
    decoder.reset();
    format = {};
    if (!GetVideoLibrary())
        return IsRegularFile(realPath) ? kVideoUnsupportedStream : kVideoFileNotFound;
    auto made = std::make_unique<Decoder>();
    if (!made->frame)
        return kOutOfMemory;
    const Result opened = OpenContainer(realPath, made->format);
    if (Failed(opened))
        return opened;
    const int index = OpenBestStream(made->format.get(), AVMEDIA_TYPE_AUDIO, made->codec);
    if (index < 0)
        return kVideoUnsupportedStream;
    const AVCodecContext& codec = *made->codec;
    made->channels = std::min(codec.ch_layout.nb_channels, kMaxTrackChannels);
    made->rate = codec.sample_rate;
    if (!made->SetUpFor(codec.ch_layout, codec.sample_rate, codec.sample_fmt))
        return kVideoUnsupportedStream;
    made->frameBytes = static_cast<uint32_t>(made->channels * kTrackSampleBytes);
    made->pump = std::make_unique<PacketPump>(made->format.get(), made->codec.get(), index);

    const uint32_t rate = static_cast<uint32_t>(made->rate);
    format.formatTag = kWaveFormatPcm;
    format.channels = static_cast<uint16_t>(made->channels);
    format.samplesPerSec = rate;
    format.blockAlign = static_cast<uint16_t>(made->frameBytes);
    format.avgBytesPerSec = rate * made->frameBytes;
    format.bitsPerSample = 8 * kTrackSampleBytes;
    decoder = std::move(made);
    return kOk;
}

bool VideoSoundTrack::IsOpen() const
{
    return decoder != nullptr;
}

const WaveFormat& VideoSoundTrack::GetFormat() const
{
    return format;
}

uint32_t VideoSoundTrack::Read(uint8_t* out, uint32_t maxBytes, double readUntil)
{
    if (!decoder || !out)
        return 0;
    Decoder& d = *decoder;
    const uint32_t wanted = maxBytes / d.frameBytes * d.frameBytes;
    uint32_t done = 0;
    while (done < wanted)
    {
        if (d.PendingBytes() == 0)
        {
            if (d.flushed || d.Refill(readUntil) == PumpResult::Later)
                break;
            continue;
        }
        const size_t count = std::min<size_t>(wanted - done, d.PendingBytes());
        std::memcpy(out + done, d.pending.data() + d.pendingAt, count);
        d.pendingAt += count;
        done += static_cast<uint32_t>(count);
    }
    return done;
}

bool VideoSoundTrack::AtEnd() const
{
    return !decoder || (decoder->flushed && decoder->PendingBytes() == 0);
}

} // namespace plat
