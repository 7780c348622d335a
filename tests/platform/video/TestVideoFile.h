#pragma once

// Writes small video files for the video tests and benchmarks: pictures (MPEG-4, or another codec
// the libraries encode), each frame one solid colour (or a pattern), optionally with a sound
// track (16-bit PCM, or any codec the libraries encode, joined from parts of other rates and
// channels, timed or stored apart from its picture as damaged or unusual files have it), in an
// AVI or another container, with the muxer's options as FFmpeg's own tool takes them. Nothing
// here is committed as data; every test makes the files it plays.

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
}

#include "platform/gfx/GfxTypes.h"
#include "tests/platform/video/TestSoundTrack.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace videotest
{

struct Rgb
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

struct VideoSpec
{
    int width = 32;
    int height = 32;
    int framesPerSecond = 10;
    // One solid colour per frame; an empty list with frameCount > 0 writes a moving pattern.
    std::vector<Rgb> colours;
    int frameCount = 0;
    int soundRate = 0; // 0: no sound track
    int soundChannels = 1;
    // In place of soundRate and soundChannels: a track joined from parts.
    std::vector<SoundPart> soundParts;
    AVCodecID soundCodec = AV_CODEC_ID_PCM_S16LE;
    const char* container = "avi";
    // The sound's timestamps start this much after the picture's (not before it; not in AVI).
    double soundDelaySeconds = 0.0;
    // Stretches of the sound's own time with no packets; the later packets keep their times (not
    // in AVI).
    std::vector<SoundGap> soundGaps;
    // Each sound packet is stored beside the picture this much after its own time (before it, if
    // negative); the rest of the sound follows the last picture.
    double soundStoredLateSeconds = 0.0;
    // A text subtitle stream whose one packet is timed at 1000 s and is the file's first
    // (Matroska only).
    bool farOutSubtitle = false;

    AVCodecID pictureCodec = AV_CODEC_ID_MPEG4;
    // The picture stream's tag in place of its codec's own ("XVID" on MPEG-4 in AVI).
    const char* pictureTag = nullptr;
    // In place of framesPerSecond when set, as 30000/1001.
    AVRational frameRate{0, 1};
    // The picture's timestamps start this much after the sound's (not in AVI).
    double pictureDelaySeconds = 0.0;
    // Picture stamps moved after coding.
    std::vector<StampShift> pictureShifts;
    // Pictures from this time on all keep the stamp of the first of them, as moved (negative:
    // never).
    double pictureStampsStandAtSeconds = -1.0;
    // Stretches of time left without pictures, as FFmpeg's mpdecimate at a variable rate leaves
    // a still screen: the pictures due in one are not coded, the later ones keep their times.
    std::vector<SoundGap> picturesLeftOut;
    // Each picture shows its number, counted from 0 with the ones left out, as 4 x 4 black or
    // white blocks, the lowest bit top left, row by row: the number of the picture shown can be
    // read back however the player skipped.
    bool numberedPictures = false;
    // Added to each picture's number: a recording that goes on from another's picture N shows
    // N on.
    int pictureNumberBase = 0;
    // Each picture a photograph's worth of detail (shading and grain over its number's blocks),
    // so that x264 codes a 640 x 480 one in 100-200 KB as it codes a photo; the numbers still
    // read back.
    bool photos = false;
    // Each picture's own length, as a concat list gives them (`file imgN.png` / `duration D`):
    // the pictures are stamped at the sum of the lengths before them, on the 1/25 s time base
    // the concat demuxer gives still pictures, and their count is the list's.
    std::vector<double> pictureSeconds;
    // The rate the encoder is opened with and declares, when it cannot take the pictures' own:
    // FFmpeg's tool takes the nearest the encoder lists (MPEG-2 at 1/12 fps: 24000/32032, about
    // 0.75 fps), and the pictures keep their times rounded to its ticks (12.012 s apart).
    AVRational encoderRate{0, 1};
    // Each picture carries an H.264 filler unit of this many bytes: a recording at a high data
    // rate, quick to code.
    int pictureFillerBytes = 0;
    // H.264 as FFmpeg's tool sets x264 up at this preset ("medium": as with no -preset): x264's
    // own keyframe interval and B-frames, its threads as many as the machine's. Not set: preset
    // veryfast with 2 B-frames and a keyframe every 12 pictures, quick to write.
    const char* x264Preset = nullptr;
    // Pictures and sound coded and handed to the muxer in the order FFmpeg's tool does when it
    // reads a picture file and a 16-bit WAV (`ffmpeg -framerate 1/12 -i img%d.png -i music.wav
    // ...`): each encoder is opened with its first frame, the picture's first; then the stream
    // whose last packet handed to the muxer has the earliest decoding stamp (one with none yet
    // first, the picture on a tie) is fed, a picture or a read of the WAV at a time; each
    // packet goes through MuxAsFFmpeg, and the encoders are flushed at the end, the picture's
    // first. An encoder that holds pictures back (x264's look-ahead) so stores them after the
    // sound of their time, or after all the sound.
    bool asFFmpegRuns = false;
    // Stretches of the picture's time whose pictures each carry filler (an H.264 filler unit) of
    // as many bytes as the file's packets carried on average in a picture's time before the
    // first stretch: the file's data rate doubles there.
    std::vector<SoundGap> pictureBursts;
    // Each picture packet carries a Matroska block addition of this many bytes or more, up to
    // the most, seeded.
    int pictureSideDataBytes = 0;
    int pictureSideDataMostBytes = 0;
    // The muxer's options ("movflags", "output_ts_offset").
    std::vector<std::pair<std::string, std::string>> muxerOptions;
    // What FFmpeg's own tool sets as the muxer's delay (0.7 s); negative: the library's default.
    double muxDelaySeconds = -1.0;
    SoundCoding soundCoding;
    SoundTiming soundTiming; // in place of the fields above when it says more
};

class VideoWriter
{
  public:
    ~VideoWriter() { Free(); }

    bool Write(const std::string& path, const VideoSpec& spec)
    {
        this->spec = spec;
        pictureStamps.clear();
        const bool written = Begin(path) && Frames() && Finish();
        soundSeconds = sound ? sound->Seconds() : 0.0;
        markedSeconds = sound ? sound->MarkedSeconds() : std::vector<int>{};
        Free();
        return written;
    }

    // The sound track's length as written.
    double SoundSeconds() const { return soundSeconds; }
    // Each picture's time as coded, by its number from the number base, before any stamp was
    // moved; NaN for one left out.
    const std::vector<double>& PictureStamps() const { return pictureStamps; }
    // The seconds named by the sound's markers written whole.
    const std::vector<int>& MarkedSeconds() const { return markedSeconds; }

  private:
    int Count() const
    {
        if (!spec.pictureSeconds.empty())
            return static_cast<int>(spec.pictureSeconds.size());
        return spec.colours.empty() ? spec.frameCount : static_cast<int>(spec.colours.size());
    }

    AVRational Rate() const
    {
        return spec.frameRate.num > 0 ? spec.frameRate : AVRational{spec.framesPerSecond, 1};
    }

    // The encoder's rate, whose ticks stamp the pictures.
    AVRational CodedRate() const
    {
        if (spec.encoderRate.num > 0)
            return spec.encoderRate;
        return spec.pictureSeconds.empty() ? Rate() : AVRational{25, 1};
    }

    // Picture `i`'s time as meant, before the encoder's ticks round it.
    double PictureTime(int i) const
    {
        if (spec.pictureSeconds.empty())
            return i * av_q2d(av_inv_q(Rate()));
        double seconds = 0.0;
        for (int at = 0; at < i; ++at)
            seconds += spec.pictureSeconds[at];
        return seconds;
    }

    // The encoders each as FFmpeg's tool sets them up by default, but for speed.
    bool OpenPicture(const AVCodec* codec)
    {
        AVDictionary* options = nullptr;
        switch (spec.pictureCodec)
        {
        case AV_CODEC_ID_H264:
            if (spec.x264Preset)
            {
                av_dict_set(&options, "preset", spec.x264Preset, 0);
                av_dict_set(&options, "threads", "auto", 0);
                // The wrapper's own defaults, which leave both to x264's preset.
                video->gop_size = -1;
                video->max_b_frames = -1;
                break;
            }
            av_dict_set(&options, "preset", "veryfast", 0);
            video->max_b_frames = 2;
            break;
        case AV_CODEC_ID_MPEG2VIDEO:
            // The tool leaves MPEG-2 at its encoder's defaults: 200 kb/s, a key picture every 12.
            if (spec.asFFmpegRuns)
                break;
            video->flags |= AV_CODEC_FLAG_QSCALE;
            video->global_quality = FF_QP2LAMBDA * 2;
            break;
        case AV_CODEC_ID_VP8:
            av_dict_set(&options, "deadline", "realtime", 0);
            av_dict_set(&options, "cpu-used", "8", 0);
            video->bit_rate = 400000;
            break;
        case AV_CODEC_ID_MJPEG:
            video->pix_fmt = AV_PIX_FMT_YUVJ420P;
            [[fallthrough]];
        default:
            video->flags |= AV_CODEC_FLAG_QSCALE;
            video->global_quality = FF_QP2LAMBDA * 2;
            break;
        }
        const bool opened = avcodec_open2(video, codec, &options) >= 0;
        av_dict_free(&options);
        return opened;
    }

    bool Begin(const std::string& path)
    {
        av_log_set_level(AV_LOG_QUIET);
        if (avformat_alloc_output_context2(&output, nullptr, spec.container, path.c_str()) < 0)
            return false;
        if (spec.muxDelaySeconds >= 0.0)
            output->max_delay = static_cast<int>(spec.muxDelaySeconds * AV_TIME_BASE);
        const AVCodec* videoCodec = avcodec_find_encoder(spec.pictureCodec);
        if (!videoCodec)
            return false;
        videoStream = avformat_new_stream(output, nullptr);
        video = avcodec_alloc_context3(videoCodec);
        video->width = spec.width;
        video->height = spec.height;
        video->time_base = av_inv_q(CodedRate());
        video->framerate = CodedRate();
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        video->gop_size = 12;
        video->max_b_frames = 0;
        if (output->oformat->flags & AVFMT_GLOBALHEADER)
            video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (!OpenPicture(videoCodec) ||
            avcodec_parameters_from_context(videoStream->codecpar, video) < 0)
            return false;
        if (spec.pictureTag)
            videoStream->codecpar->codec_tag = AV_RL32(spec.pictureTag);
        videoStream->time_base = video->time_base;
        // The tool declares its frame rate, which Matroska keeps as each picture's length.
        if (spec.asFFmpegRuns)
        {
            videoStream->avg_frame_rate = CodedRate();
            videoStream->codecpar->field_order = AV_FIELD_PROGRESSIVE;
        }
        if (spec.pictureDelaySeconds < 0.0 ||
            (spec.pictureDelaySeconds > 0.0 && std::strcmp(output->oformat->name, "avi") == 0))
            return false;
        random = TestRandom(spec.soundTiming.jitterSeed);
        pictureShiftsDone.assign(spec.pictureShifts.size(), false);
        standingStamp = AV_NOPTS_VALUE;
        lastPictureDts = AV_NOPTS_VALUE;
        pictureBytes = 0;
        burstFillerBytes = -1;
        if ((!spec.pictureBursts.empty() || spec.pictureFillerBytes > 0) &&
            spec.pictureCodec != AV_CODEC_ID_H264)
            return false;
        if (spec.numberedPictures && (spec.width % 4 != 0 || spec.height % 4 != 0))
            return false;

        if (!BeginSound() || !BeginSubtitle())
            return false;
        if (avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
            return false;
        AVDictionary* options = nullptr;
        for (const auto& [key, value] : spec.muxerOptions)
            av_dict_set(&options, key.c_str(), value.c_str(), 0);
        const bool header = avformat_write_header(output, &options) >= 0;
        const bool allTaken = av_dict_count(options) == 0;
        av_dict_free(&options);
        return header && allTaken && WriteFarOutSubtitle();
    }

    bool BeginSound()
    {
        std::vector<SoundPart> parts = spec.soundParts;
        if (parts.empty() && spec.soundRate > 0)
            parts.push_back({spec.soundRate, spec.soundChannels,
                             static_cast<double>(Count()) / spec.framesPerSecond});
        if (parts.empty())
            return true;
        SoundTiming timing = spec.soundTiming;
        timing.delaySeconds = spec.soundDelaySeconds;
        timing.gaps = spec.soundGaps;
        timing.inWrittenOrder = InWrittenOrder();
        SoundCoding coding = spec.soundCoding;
        coding.asFFmpegRuns |= spec.asFFmpegRuns;
        sound = std::make_unique<SoundTrackWriter>();
        return sound->Begin(output, spec.soundCodec, std::move(parts),
                            std::max(1, static_cast<int>(std::lround(av_q2d(Rate())))), timing,
                            coding);
    }

    // Sound stored away from its picture's time, or stamped away from where it lies, must not be
    // put back there by the muxer.
    bool InWrittenOrder() const
    {
        if (spec.asFFmpegRuns)
            return false;
        return spec.soundStoredLateSeconds != 0.0 || spec.soundTiming.stampScale > 1 ||
               std::any_of(spec.soundTiming.shifts.begin(), spec.soundTiming.shifts.end(),
                           [](const StampShift& shift) { return !shift.onlyOne; });
    }

    // The sound's own time up to which it is stored beside the picture that ends at `ticks`.
    int64_t SoundStoredBy(int64_t ticks) const
    {
        return ticks - TrackTicks(spec.soundDelaySeconds + spec.soundStoredLateSeconds);
    }

    static constexpr int64_t kFarOutSeconds = 1000;

    // Matroska only: MP4 can store the packet first, but its reader hands it over by time.
    bool BeginSubtitle()
    {
        if (!spec.farOutSubtitle)
            return true;
        if (std::strcmp(output->oformat->name, "matroska") != 0)
            return false;
        subtitleStream = avformat_new_stream(output, nullptr);
        if (!subtitleStream)
            return false;
        subtitleStream->codecpar->codec_type = AVMEDIA_TYPE_SUBTITLE;
        subtitleStream->codecpar->codec_id = AV_CODEC_ID_SUBRIP;
        subtitleStream->time_base = {1, 1000};
        return true;
    }

    // Written ahead of the muxer's interleaving, which would hold it back to the file's end.
    bool WriteFarOutSubtitle()
    {
        if (!subtitleStream)
            return true;
        static const char kText[] = "far out";
        AVPacket* packet = av_packet_alloc();
        bool ok = packet && av_new_packet(packet, sizeof kText - 1) >= 0;
        if (ok)
        {
            std::memcpy(packet->data, kText, sizeof kText - 1);
            packet->pts = packet->dts =
                av_rescale_q(kFarOutSeconds, {1, 1}, subtitleStream->time_base);
            packet->duration = av_rescale_q(1, {1, 1}, subtitleStream->time_base);
            packet->stream_index = subtitleStream->index;
            packet->flags |= AV_PKT_FLAG_KEY;
            ok = av_write_frame(output, packet) >= 0;
        }
        av_packet_free(&packet);
        return ok;
    }

    bool Frames()
    {
        AVFrame* frame = av_frame_alloc();
        if (!frame)
            return false;
        frame->format = video->pix_fmt;
        frame->width = spec.width;
        frame->height = spec.height;
        const bool ok = av_frame_get_buffer(frame, 0) >= 0 &&
                        (spec.asFFmpegRuns ? FramesAsFFmpegRuns(frame) : FramesInTurn(frame));
        av_frame_free(&frame);
        return ok;
    }

    bool FramesInTurn(AVFrame* frame)
    {
        bool ok = true;
        for (int i = 0; ok && i < Count(); ++i)
        {
            ok = Picture(frame, i);
            // Each picture is followed by the sound of its time.
            if (ok && sound)
                ok = sound->WriteUntil(
                    SoundStoredBy(av_rescale_q(i + 1, av_inv_q(Rate()), {1, kTrackTicks}) +
                                  TrackTicks(spec.pictureDelaySeconds)));
        }
        return ok;
    }

    // Codes picture `i`, unless it is left out.
    bool Picture(AVFrame* frame, int i)
    {
        const int64_t ticks = std::llround(PictureTime(i) * av_q2d(CodedRate()));
        const double stamp = ticks * av_q2d(av_inv_q(CodedRate())) + spec.pictureDelaySeconds;
        const bool leftOut = InStretch(spec.picturesLeftOut, stamp);
        pictureStamps.push_back(leftOut ? std::nan("") : stamp);
        if (leftOut)
            return true;
        const bool writable = av_frame_make_writable(frame) >= 0;
        Paint(frame, i + spec.pictureNumberBase);
        frame->pts = ticks;
        frame->quality = video->global_quality;
        return writable && Encode(video, videoStream, frame);
    }

    static bool InStretch(const std::vector<SoundGap>& stretches, double seconds)
    {
        return std::any_of(stretches.begin(), stretches.end(),
                           [seconds](const SoundGap& stretch) {
                               return stretch.fromSeconds <= seconds && seconds < stretch.toSeconds;
                           });
    }

    // See asFFmpegRuns.
    bool FramesAsFFmpegRuns(AVFrame* frame)
    {
        bool ok = Picture(frame, 0) && (!sound || sound->WriteRead());
        int next = 1;
        bool picturesDone = false;
        bool soundDone = !sound;
        while (ok && !(picturesDone && soundDone))
        {
            const bool pictureNext =
                !picturesDone &&
                (soundDone || ToolWeight(videoStream, lastPictureDts) <= sound->LastMuxedWeight());
            if (pictureNext && next < Count())
                ok = Picture(frame, next++);
            else if (pictureNext)
                picturesDone = true;
            else if (!sound->AllRead())
                ok = sound->WriteRead();
            else
                soundDone = true;
        }
        return ok;
    }

    void Paint(AVFrame* frame, int index) const
    {
        if (spec.photos)
        {
            PaintPhoto(frame, index);
            return;
        }
        for (int y = 0; y < spec.height; ++y)
            for (int x = 0; x < spec.width; ++x)
            {
                const Rgb c = spec.numberedPictures  ? NumberBlock(x, y, index)
                              : spec.colours.empty() ? Pattern(x, y, index)
                                                     : spec.colours[index];
                frame->data[0][y * frame->linesize[0] + x] = Luma(c);
                if (x % 2 == 0 && y % 2 == 0)
                {
                    frame->data[1][y / 2 * frame->linesize[1] + x / 2] = ChromaB(c);
                    frame->data[2][y / 2 * frame->linesize[2] + x / 2] = ChromaR(c);
                }
            }
    }

    // The number's blocks, dark or light, under shading that moves with the picture and a grain
    // of its own: detail enough that x264 spends on it what it spends on a photograph, while
    // each block's middle stays on its side of half.
    void PaintPhoto(AVFrame* frame, int index) const
    {
        uint32_t grain = 2166136261u ^ static_cast<uint32_t>(index) * 16777619u;
        const double phase = index * 0.7;
        for (int y = 0; y < spec.height; ++y)
            for (int x = 0; x < spec.width; ++x)
            {
                grain = grain * 1664525u + 1013904223u;
                const double shade =
                    24.0 * std::sin(x * 0.031 + phase) * std::cos(y * 0.023 - phase);
                const int noise = static_cast<int>(grain >> 24) % kPhotoGrain - kPhotoGrain / 2;
                const int base = NumberBlock(x, y, index).r > 0 ? 190 : 60;
                frame->data[0][y * frame->linesize[0] + x] = Clip(base + shade + noise);
                if (x % 2 == 0 && y % 2 == 0)
                {
                    frame->data[1][y / 2 * frame->linesize[1] + x / 2] =
                        Clip(128 + 30.0 * std::sin(x * 0.011 + y * 0.007 + phase) + noise / 4);
                    frame->data[2][y / 2 * frame->linesize[2] + x / 2] =
                        Clip(128 + 30.0 * std::cos(x * 0.009 - y * 0.013 + phase) - noise / 4);
                }
            }
    }

    // The grain's spread in luma steps.
    static constexpr int kPhotoGrain = 40;

    Rgb NumberBlock(int x, int y, int index) const
    {
        const int bit = y / (spec.height / 4) * 4 + x / (spec.width / 4);
        const uint8_t level = (index >> bit & 1) ? 255 : 0;
        return {level, level, level};
    }

    static Rgb Pattern(int x, int y, int index)
    {
        return {static_cast<uint8_t>(x + index * 3), static_cast<uint8_t>(y + index * 5),
                static_cast<uint8_t>((x ^ y) + index)};
    }

    // Limited-range BT.601, as the decoder's converter assumes for untagged video.
    static uint8_t Clip(double v)
    {
        return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v + 0.5);
    }
    static uint8_t Luma(Rgb c) { return Clip(16 + 0.2568 * c.r + 0.5041 * c.g + 0.0979 * c.b); }
    static uint8_t ChromaB(Rgb c) { return Clip(128 - 0.1482 * c.r - 0.2910 * c.g + 0.4392 * c.b); }
    static uint8_t ChromaR(Rgb c) { return Clip(128 + 0.4392 * c.r - 0.3678 * c.g - 0.0714 * c.b); }

    bool Encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame)
    {
        if (avcodec_send_frame(codec, frame) < 0)
            return false;
        AVPacket* packet = av_packet_alloc();
        bool ok = true;
        for (;;)
        {
            const int received = avcodec_receive_packet(codec, packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                break;
            if (received < 0)
            {
                ok = false;
                break;
            }
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            ok = Restamp(packet) && WithSideData(packet) && WithBurstFiller(packet) &&
                 (spec.asFFmpegRuns ? MuxAsFFmpeg(output, packet, lastPictureDts)
                                    : Mux(output, packet, InWrittenOrder()));
            if (!ok)
                break;
        }
        av_packet_free(&packet);
        return ok;
    }

    bool Restamp(AVPacket* packet)
    {
        const AVRational timeBase = videoStream->time_base;
        const int64_t ticks = av_rescale_q(packet->pts, timeBase, {1, kTrackTicks});
        const int64_t delay =
            av_rescale_q(TrackTicks(spec.pictureDelaySeconds), {1, kTrackTicks}, timeBase);
        packet->pts += delay;
        packet->dts += delay;
        ShiftStamps(packet, ticks, timeBase, spec.pictureShifts, pictureShiftsDone);
        if (spec.pictureStampsStandAtSeconds >= 0.0 &&
            ticks >= TrackTicks(spec.pictureStampsStandAtSeconds))
        {
            if (standingStamp == AV_NOPTS_VALUE)
                standingStamp = packet->pts;
            packet->pts = packet->dts = standingStamp;
        }
        return true;
    }

    // The block addition's first 8 bytes name it: 1, the one Matroska keeps in every block group.
    bool WithSideData(AVPacket* packet)
    {
        if (spec.pictureSideDataBytes <= 0)
            return true;
        const int bytes = static_cast<int>(std::lround(
            random.Between(spec.pictureSideDataBytes,
                           std::max(spec.pictureSideDataBytes, spec.pictureSideDataMostBytes))));
        uint8_t* data = av_packet_new_side_data(packet, AV_PKT_DATA_MATROSKA_BLOCKADDITIONAL,
                                                static_cast<size_t>(bytes) + 8);
        if (!data)
            return false;
        AV_WB64(data, 1);
        for (int at = 0; at < bytes; ++at)
            data[8 + at] = static_cast<uint8_t>(at * 7 + packet->pts);
        return true;
    }

    // An H.264 filler unit (type 12: bytes of 0xFF ended by 0x80, which decoders skip) after the
    // picture, in its Annex B form, which the muxers take and convert.
    bool WithBurstFiller(AVPacket* packet)
    {
        if (spec.pictureFillerBytes > 0)
            return WithFiller(packet, spec.pictureFillerBytes);
        if (spec.pictureBursts.empty())
            return true;
        const double stamp = static_cast<double>(packet->pts) * av_q2d(videoStream->time_base) -
                             spec.pictureDelaySeconds;
        if (burstFillerBytes < 0 && stamp >= spec.pictureBursts.front().fromSeconds)
            burstFillerBytes = AverageBytesBy(spec.pictureBursts.front().fromSeconds);
        pictureBytes += packet->size;
        if (!InStretch(spec.pictureBursts, stamp) || burstFillerBytes <= 0)
            return true;
        return WithFiller(packet, burstFillerBytes);
    }

    static bool WithFiller(AVPacket* packet, int bytes)
    {
        static const uint8_t kFillerStart[] = {0, 0, 0, 1, 12};
        const int size = packet->size;
        const int filler = static_cast<int>(sizeof kFillerStart) + bytes + 1;
        if (av_grow_packet(packet, filler) < 0)
            return false;
        uint8_t* at = packet->data + size;
        std::memcpy(at, kFillerStart, sizeof kFillerStart);
        std::memset(at + sizeof kFillerStart, 0xFF, static_cast<size_t>(bytes));
        at[filler - 1] = 0x80;
        return true;
    }

    // The bytes of the packets coded in a picture's time, on average, up to `seconds`.
    int AverageBytesBy(double seconds) const
    {
        const double bytes = static_cast<double>(pictureBytes + (sound ? sound->Bytes() : 0));
        return seconds > 0.0 ? static_cast<int>(std::lround(bytes / seconds / av_q2d(Rate()))) : 0;
    }

    bool Finish()
    {
        bool ok = Encode(video, videoStream, nullptr);
        if (sound)
            ok = sound->Finish() && ok;
        ok = av_write_trailer(output) >= 0 && ok;
        return avio_closep(&output->pb) >= 0 && ok;
    }

    void Free()
    {
        avcodec_free_context(&video);
        sound.reset();
        subtitleStream = nullptr;
        if (output)
        {
            if (output->pb)
                avio_closep(&output->pb);
            avformat_free_context(output);
            output = nullptr;
        }
    }

    VideoSpec spec;
    AVFormatContext* output = nullptr;
    AVCodecContext* video = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* subtitleStream = nullptr;
    std::unique_ptr<SoundTrackWriter> sound;
    double soundSeconds = 0.0;
    TestRandom random{1};
    std::vector<bool> pictureShiftsDone;
    int64_t standingStamp = AV_NOPTS_VALUE;
    int64_t lastPictureDts = AV_NOPTS_VALUE;
    int64_t pictureBytes = 0;
    int burstFillerBytes = -1;
    std::vector<double> pictureStamps;
    std::vector<int> markedSeconds;
};

// What a picture's number blocks read as: luma of each block's middle above half, a bit set.
// `lumaAt(x, y)` gives 0..255.
template <typename LumaAt> int ReadPictureNumber(int width, int height, LumaAt lumaAt)
{
    int number = 0;
    for (int bit = 0; bit < 16; ++bit)
    {
        const int x = (bit % 4) * (width / 4) + width / 8;
        const int y = (bit / 4) * (height / 4) + height / 8;
        if (lumaAt(x, y) >= 128)
            number |= 1 << bit;
    }
    return number;
}

// X8R8G8B8 and R5G6B5 pixels read back as 8-bit channels.
inline Rgb PixelAt(const std::vector<uint8_t>& bits, uint32_t pitch, plat::Format format, int x,
                   int y)
{
    const uint8_t* row = bits.data() + size_t(y) * pitch;
    if (format == plat::Format::X8R8G8B8)
    {
        uint32_t word = 0;
        std::memcpy(&word, row + x * 4, 4);
        return {uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)};
    }
    uint16_t word = 0;
    std::memcpy(&word, row + x * 2, 2);
    return {uint8_t((word >> 11) << 3), uint8_t(((word >> 5) & 63) << 2),
            uint8_t((word & 31) << 3)};
}

// Lossy coding and 5-6-5 rounding move a solid colour by a few steps at most.
inline bool Near(Rgb a, Rgb b)
{
    return std::abs(a.r - b.r) <= 14 && std::abs(a.g - b.g) <= 14 && std::abs(a.b - b.b) <= 14;
}

inline bool WriteVideo(const std::string& path, const VideoSpec& spec)
{
    return VideoWriter().Write(path, spec);
}

// The files one after the other in one, byte for byte, as `cat` joins them.
inline bool JoinFiles(const std::string& path, const std::vector<std::string>& parts)
{
    std::ofstream out(path, std::ios::binary);
    for (const std::string& part : parts)
    {
        std::ifstream in(part, std::ios::binary);
        if (!in.is_open())
            return false;
        out << in.rdbuf();
    }
    return static_cast<bool>(out.flush());
}

// Also answers the sound track's length as written.
inline bool WriteVideo(const std::string& path, const VideoSpec& spec, double& soundSeconds)
{
    VideoWriter writer;
    const bool written = writer.Write(path, spec);
    soundSeconds = writer.SoundSeconds();
    return written;
}

// What was written, for the checks that measure against it.
struct WrittenVideo
{
    double soundSeconds = 0.0;
    std::vector<double> pictureStamps; // by number; NaN: left out
    std::vector<int> markedSeconds;
};

inline bool WriteVideo(const std::string& path, const VideoSpec& video, WrittenVideo& written)
{
    VideoWriter writer;
    const bool ok = writer.Write(path, video);
    written = {writer.SoundSeconds(), writer.PictureStamps(), writer.MarkedSeconds()};
    return ok;
}

// A packet as FFmpeg's demuxer hands it out: stamps in seconds (NaN: none), and where it lay.
struct PacketStamps
{
    double pts = 0.0;
    double dts = 0.0;
    double duration = 0.0;
    int64_t position = -1;
};

// The packets of the file's best stream of `kind`, in the order the demuxer reads them.
inline std::vector<PacketStamps> ReadPacketStamps(const std::string& path, AVMediaType kind)
{
    std::vector<PacketStamps> read;
    AVFormatContext* file = nullptr;
    if (avformat_open_input(&file, path.c_str(), nullptr, nullptr) < 0)
        return read;
    const int index = avformat_find_stream_info(file, nullptr) >= 0
                          ? av_find_best_stream(file, kind, -1, -1, nullptr, 0)
                          : -1;
    AVPacket* packet = av_packet_alloc();
    while (index >= 0 && packet && av_read_frame(file, packet) >= 0)
    {
        if (packet->stream_index == index)
        {
            const double base = av_q2d(file->streams[index]->time_base);
            const auto seconds = [base](int64_t stamp)
            { return stamp == AV_NOPTS_VALUE ? std::nan("") : static_cast<double>(stamp) * base; };
            read.push_back({seconds(packet->pts), seconds(packet->dts),
                            static_cast<double>(packet->duration) * base, packet->pos});
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&file);
    return read;
}

// The first stamp of the best picture and sound streams, as FFmpeg's opening finds them (NaN:
// no such stream, or no stamp).
struct StreamStarts
{
    double picture = std::nan("");
    double sound = std::nan("");
};

inline StreamStarts ReadStreamStarts(const std::string& path)
{
    StreamStarts starts;
    AVFormatContext* file = nullptr;
    if (avformat_open_input(&file, path.c_str(), nullptr, nullptr) < 0)
        return starts;
    if (avformat_find_stream_info(file, nullptr) >= 0)
        for (AVMediaType kind : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO})
        {
            const int index = av_find_best_stream(file, kind, -1, -1, nullptr, 0);
            if (index < 0 || file->streams[index]->start_time == AV_NOPTS_VALUE)
                continue;
            const AVStream* stream = file->streams[index];
            (kind == AVMEDIA_TYPE_VIDEO ? starts.picture : starts.sound) =
                static_cast<double>(stream->start_time) * av_q2d(stream->time_base);
        }
    avformat_close_input(&file);
    return starts;
}

// The earliest stamp of the file's best picture stream's packets (NaN: none). FFmpeg's opening
// reports a stream whose packets lie beyond what it reads as starting where the file does, so a
// slideshow whose pictures are stored behind its sound reports the sound's start for them.
inline double FirstPictureStamp(const std::string& path)
{
    double first = std::nan("");
    for (const PacketStamps& packet : ReadPacketStamps(path, AVMEDIA_TYPE_VIDEO))
        if (!std::isnan(packet.pts) && !(packet.pts >= first))
            first = packet.pts;
    return first;
}

// A 2 s FLAC track in Matroska under 2 s of picture at 30 fps: one short frame at 101 Hz, then a
// frame at a time alternately at 199,970 and 199,990 Hz, mono.
inline VideoSpec RateFlipFlacSpec()
{
    constexpr double kSeconds = 2.0;
    constexpr int kShortFrame = 32;
    constexpr int kFrame = 4608;
    VideoSpec spec;
    spec.framesPerSecond = 30;
    spec.frameCount = static_cast<int>(kSeconds * spec.framesPerSecond);
    spec.container = "matroska";
    spec.soundCodec = AV_CODEC_ID_FLAC;
    spec.soundParts.push_back({101, 1, kShortFrame / 101.0, kShortFrame});
    double seconds = spec.soundParts.back().seconds;
    for (int i = 0; seconds < kSeconds; ++i)
    {
        const int rate = i % 2 == 0 ? 199970 : 199990;
        const double partSeconds = std::min(static_cast<double>(kFrame) / rate, kSeconds - seconds);
        spec.soundParts.push_back({rate, 1, partSeconds, kFrame});
        seconds += partSeconds;
    }
    return spec;
}

// A FLAC track in Matroska of about 0.7 MB: 1.7 s of 200 kHz mono sound with two frames of 65,535
// samples at 100 Hz (22 minutes) after its first 1.3 s, under a picture at 1 fps as long as the
// track.
inline VideoSpec LongLowRateFramesFlacSpec()
{
    constexpr int kLongFrame = 65535;
    VideoSpec spec;
    spec.framesPerSecond = 1;
    spec.container = "matroska";
    spec.soundCodec = AV_CODEC_ID_FLAC;
    spec.soundParts = {
        {200000, 1, 1.3}, {100, 1, 2.0 * kLongFrame / 100, kLongFrame}, {200000, 1, 0.4}};
    double seconds = 0.0;
    for (const SoundPart& part : spec.soundParts)
        seconds += part.seconds;
    spec.frameCount = static_cast<int>(std::ceil(seconds * spec.framesPerSecond));
    return spec;
}

// MPEG-TS: moves by `bySeconds` the stamps in the header of the sound's first PES packet that
// starts at `fromSeconds` or later (as demuxed), in place, as a damaged stream has them. Only a
// packet's first frame is stamped there; the demuxer times the frames after it from it.
inline bool MovePesStamp(const std::string& path, double fromSeconds, double bySeconds)
{
    const std::vector<PacketStamps> packets = ReadPacketStamps(path, AVMEDIA_TYPE_AUDIO);
    const auto first = std::find_if(packets.begin(), packets.end(),
                                    [fromSeconds](const PacketStamps& p)
                                    { return p.position >= 0 && p.pts >= fromSeconds; });
    if (first == packets.end())
        return false;
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    uint8_t ts[188];
    if (!file.seekg(first->position) || !file.read(reinterpret_cast<char*>(ts), sizeof ts))
        return false;
    // A payload that starts a PES packet, after the adaptation field if there is one.
    size_t at = 4 + ((ts[3] & 0x20) ? 1 + ts[4] : 0);
    if (ts[0] != 0x47 || !(ts[1] & 0x40) || at + 19 > sizeof ts || ts[at] != 0 || ts[at + 1] != 0 ||
        ts[at + 2] != 1 || !(ts[at + 7] & 0x80))
        return false;
    const int64_t by = std::llround(bySeconds * 90000);
    // PTS, and DTS after it when there is one: 33 bits in 5 bytes between marker bits.
    for (size_t stamp = at + 9; stamp <= at + ((ts[at + 7] & 0x40) ? 14 : 9); stamp += 5)
    {
        uint8_t* b = ts + stamp;
        int64_t value = int64_t(b[0] >> 1 & 7) << 30 | int64_t(b[1]) << 22 |
                        int64_t(b[2] >> 1) << 15 | int64_t(b[3]) << 7 | int64_t(b[4] >> 1);
        value = (value + by) & ((int64_t{1} << 33) - 1);
        b[0] = static_cast<uint8_t>((b[0] & 0xF0) | (value >> 29 & 0x0E) | 1);
        b[1] = static_cast<uint8_t>(value >> 22);
        b[2] = static_cast<uint8_t>((value >> 14 & 0xFE) | 1);
        b[3] = static_cast<uint8_t>(value >> 7);
        b[4] = static_cast<uint8_t>((value << 1 & 0xFE) | 1);
    }
    return static_cast<bool>(file.seekp(first->position)) &&
           static_cast<bool>(file.write(reinterpret_cast<const char*>(ts), sizeof ts));
}

} // namespace videotest
