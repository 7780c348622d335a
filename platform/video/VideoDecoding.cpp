#include "platform/video/VideoDecoding.h"

#include "platform/fs/Path.h"
#include "platform/gfx/ImageInfo.h"
#include "platform/video/VideoFileInput.h"
#include "platform/video/VideoResult.h"

#include <utility>

namespace plat
{
namespace video_detail
{
namespace
{

// The library's own chatter about broken files would reach standard error; failures reach
// the engine as result codes instead.
void QuietLibraries()
{
    static const bool quiet = (Av().av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
}

// What a file declares is checked before a decoder, scaler or resampler is set up from it: the
// libraries size their tables and buffers by these numbers, and a resampler made for a
// billion samples a second takes most of a minute and hundreds of megabytes to set up.
constexpr int kMinSampleRate = 100;
constexpr int kMaxSampleRate = 200000;
constexpr int kMaxSourceChannels = 8; // 7.1 sound at most

// Checked as the file declares it, and again once the decoder has read its own headers. A
// picture whose size, or a sound whose rate and channels, only its frames tell (no frame within
// what the file's opening reads, or a stream MPEG-TS creates where it meets its first packet) is
// checked by its frames.
template <typename Parameters> bool WithinBounds(AVMediaType kind, const Parameters* stream)
{
    if (kind != AVMEDIA_TYPE_VIDEO)
        return (stream->sample_rate == 0 && stream->ch_layout.nb_channels == 0) ||
               SoundWithinBounds(stream->sample_rate, stream->ch_layout.nb_channels);
    return (stream->width == 0 && stream->height == 0) ||
           PictureWithinBounds(stream->width, stream->height);
}

} // namespace

bool PictureWithinBounds(int width, int height)
{
    // Frames larger than any texture could never be shown.
    const int maxEdge = static_cast<int>(kMaxImageEdge);
    return width > 0 && height > 0 && width <= maxEdge && height <= maxEdge;
}

bool SoundWithinBounds(int sampleRate, int channels)
{
    return sampleRate >= kMinSampleRate && sampleRate <= kMaxSampleRate && channels > 0 &&
           channels <= kMaxSourceChannels;
}

void FormatCloser::operator()(AVFormatContext* context) const
{
    AVIOContext* input = context->pb;
    Av().avformat_close_input(&context);
    CloseFileInput(input);
}

Result OpenContainer(const std::string& realPath, FormatPtr& format, const AVInputFormat* known,
                     size_t blockBytes, BlockSeen seen)
{
    QuietLibraries();
    if (!IsRegularFile(realPath))
        return kVideoFileNotFound;
    AVIOContext* input = OpenFileInput(realPath, blockBytes, std::move(seen));
    AVFormatContext* opened = input ? Av().avformat_alloc_context() : nullptr;
    if (!opened)
    {
        CloseFileInput(input);
        return kVideoInvalidFile;
    }
    opened->pb = input;
    // MPEG-TS and MPEG-PS are read from their end to estimate a length nothing here needs.
    AVDictionary* options = nullptr;
    Av().av_dict_set(&options, "skip_estimate_duration_from_pts", "1", 0);
    // Every reading of the file carries its stamps past their count's wrap by one rule
    // (StampWrap), not each by one of its own.
    Av().av_dict_set(&options, "correct_ts_overflow", "0", 0);
    // A failed open frees the format but not the input.
    const int openedInput = Av().avformat_open_input(&opened, realPath.c_str(), known, &options);
    Av().av_dict_free(&options);
    if (openedInput < 0)
    {
        CloseFileInput(input);
        return kVideoInvalidFile;
    }
    format.reset(opened);
    if (!known && Av().avformat_find_stream_info(opened, nullptr) < 0)
        return kVideoInvalidFile;
    return kOk;
}

int FindBestStream(AVFormatContext* format, AVMediaType kind, const AVCodec** decoder)
{
    const int best = Av().av_find_best_stream(format, kind, -1, -1, decoder, 0);
    if (best >= 0 || kind != AVMEDIA_TYPE_AUDIO)
        return best;
    // FFmpeg passes over a sound whose rate and channels are not known yet.
    for (unsigned i = 0; i < format->nb_streams; ++i)
    {
        const AVCodecParameters* stream = format->streams[i]->codecpar;
        const AVCodec* found =
            stream->codec_type == kind ? Av().avcodec_find_decoder(stream->codec_id) : nullptr;
        if (!found)
            continue;
        if (decoder)
            *decoder = found;
        return static_cast<int>(i);
    }
    return best;
}

int OpenBestStream(AVFormatContext* format, AVMediaType kind, CodecPtr& codec)
{
    const AVCodec* decoder = nullptr;
    const int index = FindBestStream(format, kind, &decoder);
    if (index < 0 || !decoder || !WithinBounds(kind, format->streams[index]->codecpar))
        return -1;
    codec.reset(Av().avcodec_alloc_context3(decoder));
    if (!codec ||
        Av().avcodec_parameters_to_context(codec.get(), format->streams[index]->codecpar) < 0)
        return -1;
    // Frames are decoded on the caller's thread, one after another, as the players need them.
    codec->thread_count = 1;
    if (Av().avcodec_open2(codec.get(), decoder, nullptr) < 0 || !WithinBounds(kind, codec.get()))
        return -1;
    return index;
}

} // namespace video_detail
} // namespace plat
