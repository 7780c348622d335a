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

ResamplePtr MakeResampler(const AVCodecContext* codec, int channels)
{
    AVChannelLayout input{};
    if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        Av().av_channel_layout_default(&input, codec->ch_layout.nb_channels);
    else
        Av().av_channel_layout_copy(&input, &codec->ch_layout);
    AVChannelLayout output{};
    Av().av_channel_layout_default(&output, channels);
    SwrContext* made = nullptr;
    const int configured =
        Av().swr_alloc_set_opts2(&made, &output, AV_SAMPLE_FMT_S16, codec->sample_rate, &input,
                                 codec->sample_fmt, codec->sample_rate, 0, nullptr);
    ResamplePtr resample(made);
    Av().av_channel_layout_uninit(&input);
    Av().av_channel_layout_uninit(&output);
    if (configured < 0 || Av().swr_init(resample.get()) < 0)
        return nullptr;
    return resample;
}
} // namespace

struct VideoSoundTrack::Decoder
{
    FormatPtr format;
    CodecPtr codec;
    ResamplePtr resample;
    std::unique_ptr<PacketPump> pump;
    FramePtr frame{Av().av_frame_alloc()};
    uint32_t frameBytes = 0;
    // Converted samples of the last decoded frame that were not handed out yet.
    std::vector<uint8_t> pending;
    size_t pendingAt = 0;
    bool flushed = false;

    size_t PendingBytes() const { return pending.size() - pendingAt; }

    // Converts `inSamples` (none: what the resampler still holds) into `pending`.
    void Convert(const uint8_t** in, int inSamples)
    {
        pending.clear();
        pendingAt = 0;
        const int room = Av().swr_get_out_samples(resample.get(), inSamples);
        if (room <= 0)
            return;
        pending.resize(static_cast<size_t>(room) * frameBytes);
        uint8_t* out = pending.data();
        const int converted = Av().swr_convert(resample.get(), &out, room, in, inSamples);
        pending.resize(static_cast<size_t>(std::max(converted, 0)) * frameBytes);
    }

    // Decodes the next frame into `pending`; false once the track is spent.
    bool Refill()
    {
        if (flushed)
            return false;
        if (pump->Next(frame.get()))
            Convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        else
        {
            Convert(nullptr, 0);
            flushed = true;
        }
        return true;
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
    const int channels = std::min(made->codec->ch_layout.nb_channels, kMaxTrackChannels);
    made->resample = MakeResampler(made->codec.get(), channels);
    if (!made->resample)
        return kVideoUnsupportedStream;
    made->frameBytes = static_cast<uint32_t>(channels * kTrackSampleBytes);
    made->pump = std::make_unique<PacketPump>(made->format.get(), made->codec.get(), index);

    const uint32_t rate = static_cast<uint32_t>(made->codec->sample_rate);
    format.formatTag = kWaveFormatPcm;
    format.channels = static_cast<uint16_t>(channels);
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

uint32_t VideoSoundTrack::Read(uint8_t* out, uint32_t maxBytes)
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
            if (!d.Refill())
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
