#include "platform/video/VideoResampler.h"

#include <algorithm>
#include <cmath>

namespace plat
{
namespace video_detail
{
namespace
{
constexpr int kOutputSampleBytes = 2;
// Resamplers kept for the kinds of frame a track had last.
constexpr size_t kKeptResamplers = 4;
// The resampler's default: 32 taps at the output rate, 2^10 phases.
constexpr int kFullPhaseShift = 10;
constexpr int kLeastPhaseShift = 4;

// Setting a resampler up builds a table of its filter's taps for each phase, and downsampling
// by a factor r lengthens the filter r times: from 200 kHz to 8 kHz the default table is 845,000
// entries and takes tens of milliseconds. Fewer phases (interpolated between) for a longer
// filter keep the table near the default's 33,000 entries, a millisecond or two at most,
// whatever the rates.
int PhaseShiftFor(int fromRate, int toRate)
{
    if (fromRate <= toRate)
        return kFullPhaseShift;
    const int lengthening = static_cast<int>(std::ceil(std::log2(double(fromRate) / toRate)));
    return std::max(kFullPhaseShift - lengthening, kLeastPhaseShift);
}

// A resampler to interleaved 16-bit PCM of `channels` at `rate`.
ResamplePtr MakeResampler(const AVFrame& from, int channels, int rate)
{
    AVChannelLayout input{};
    if (from.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        Av().av_channel_layout_default(&input, from.ch_layout.nb_channels);
    else
        Av().av_channel_layout_copy(&input, &from.ch_layout);
    AVChannelLayout output{};
    Av().av_channel_layout_default(&output, channels);
    SwrContext* made = nullptr;
    const int configured = Av().swr_alloc_set_opts2(&made, &output, AV_SAMPLE_FMT_S16, rate, &input,
                                                    static_cast<AVSampleFormat>(from.format),
                                                    from.sample_rate, 0, nullptr);
    ResamplePtr resample(made);
    Av().av_channel_layout_uninit(&input);
    Av().av_channel_layout_uninit(&output);
    if (configured < 0 ||
        Av().av_opt_set_int(made, "phase_shift", PhaseShiftFor(from.sample_rate, rate), 0) < 0 ||
        Av().av_opt_set_int(made, "linear_interp", 1, 0) < 0 || Av().swr_init(made) < 0)
        return nullptr;
    return resample;
}
} // namespace

// What a resampler reads: the channel layout, rate and sample format of the frames it was set
// up for. Not in the unnamed namespace: a resampler kept by the class holds one.
struct ResampleSource
{
    AVChannelLayout layout{};
    int rate = 0;
    int format = AV_SAMPLE_FMT_NONE;

    explicit ResampleSource(const AVFrame& frame) : rate(frame.sample_rate), format(frame.format)
    {
        Av().av_channel_layout_copy(&layout, &frame.ch_layout);
    }
    ResampleSource(const ResampleSource&) = delete;
    ResampleSource& operator=(const ResampleSource&) = delete;
    ~ResampleSource() { Av().av_channel_layout_uninit(&layout); }

    // A layout that could not be copied matches nothing, so its frames set up again.
    bool Matches(const AVFrame& frame) const
    {
        return frame.sample_rate == rate && frame.format == format &&
               Av().av_channel_layout_compare(&frame.ch_layout, &layout) == 0;
    }
};

struct VideoResampler::Resampler
{
    Resampler(const AVFrame& frame, ResamplePtr context)
        : source(frame), context(std::move(context))
    {
    }

    ResampleSource source;
    ResamplePtr context;
    uint64_t lastUse = 0;
    // Drained at the end of its run of frames: it is set up afresh (its table kept) when its
    // kind of frame comes back.
    bool drained = false;
    bool stretching = false;
};

VideoResampler::VideoResampler(int channels, int rate)
    : channels(channels), rate(rate),
      frameBytes(static_cast<uint32_t>(channels * kOutputSampleBytes))
{
}

VideoResampler::~VideoResampler() = default;

bool VideoResampler::Reads(const AVFrame& frame) const
{
    return inUse && inUse->source.Matches(frame);
}

bool VideoResampler::SwitchTo(const AVFrame& frame, std::vector<uint8_t>& out)
{
    auto found = std::find_if(kept.begin(), kept.end(),
                              [&](const auto& kept) { return kept->source.Matches(frame); });
    Resampler* next = found == kept.end() ? nullptr : found->get();
    if (!next)
    {
        ResamplePtr made = MakeResampler(frame, channels, rate);
        if (!made)
            return false;
        if (kept.size() == kKeptResamplers)
            kept.erase(std::min_element(kept.begin(), kept.end(),
                                        [](const auto& a, const auto& b)
                                        { return a->lastUse < b->lastUse; }));
        kept.push_back(std::make_unique<Resampler>(frame, std::move(made)));
        next = kept.back().get();
    }
    else if (next->drained && Av().swr_init(next->context.get()) < 0)
        return false;
    if (inUse && inUse != next)
        Drain(out);
    inUse = next;
    inUse->drained = false;
    inUse->lastUse = ++uses;
    return true;
}

int VideoResampler::InputFor(const AVFrame& frame, int64_t outputFrames) const
{
    const double input = std::floor(double(outputFrames) * frame.sample_rate / rate);
    return static_cast<int>(std::clamp(input, 1.0, double(frame.nb_samples)));
}

void VideoResampler::Convert(const AVFrame& frame, int first, int count, std::vector<uint8_t>& out)
{
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const int sampleBytes = Av().av_get_bytes_per_sample(format);
    const bool planar = Av().av_sample_fmt_is_planar(format) != 0;
    const int sourceChannels = frame.ch_layout.nb_channels;
    // Channel counts were checked before the resampler was set up: 8 at most.
    const uint8_t* in[AV_NUM_DATA_POINTERS] = {};
    if (planar)
        for (int channel = 0; channel < sourceChannels; ++channel)
            in[channel] = frame.extended_data[channel] + size_t(first) * sampleBytes;
    else
        in[0] = frame.extended_data[0] + size_t(first) * sampleBytes * sourceChannels;
    Append(in, count, out);
}

// The resampler spreads the extra samples over the frame's output; once set to stretch, a
// resampler of one rate to the same resamples from then on.
void VideoResampler::Stretch(const AVFrame& frame, int extra)
{
    if (!inUse || (extra == 0 && !inUse->stretching) || frame.sample_rate <= 0)
        return;
    const int64_t output =
        std::max<int64_t>(std::llround(double(frame.nb_samples) * rate / frame.sample_rate), 1);
    if (Av().swr_set_compensation(inUse->context.get(), extra,
                                  extra != 0 ? static_cast<int>(output) : 0) >= 0)
        inUse->stretching = extra != 0;
}

void VideoResampler::Drain(std::vector<uint8_t>& out)
{
    if (!inUse || inUse->drained)
        return;
    Append(nullptr, 0, out);
    inUse->drained = true;
}

void VideoResampler::Append(const uint8_t** in, int count, std::vector<uint8_t>& out)
{
    SwrContext* context = inUse->context.get();
    const int room = Av().swr_get_out_samples(context, count);
    if (room <= 0)
        return;
    const size_t at = out.size();
    out.resize(at + size_t(room) * frameBytes);
    uint8_t* target = out.data() + at;
    const int converted = Av().swr_convert(context, &target, room, in, count);
    out.resize(at + size_t(std::max(converted, 0)) * frameBytes);
}

} // namespace video_detail
} // namespace plat
