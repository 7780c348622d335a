#pragma once

// Writes the sound track of a test video: one stream coded a part at a time, each part with its
// own rate and channel count, as files whose sound changes mid-way hold it. The samples are a
// sawtooth that restarts with each coded frame, so no frame is silent, or a sine tone that runs on
// across frames and parts, so that a cut in it shows.

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace videotest
{

// A stretch of the track with its own rate and channel count.
struct SoundPart
{
    int rate = 0;
    int channels = 0;
    double seconds = 0.0;
    // Samples in each coded frame, for codecs that take a frame length; 0: the codec's own.
    int frameSamples = 0;
};

// A stretch of the track's own time, counted from its first sample, that has no packets.
struct SoundGap
{
    double fromSeconds = 0.0;
    double toSeconds = 0.0;
};

// Stamps moved after coding, as damaged or oddly written files have them: the first packet timed
// at `fromSeconds` or later, alone (its decoding stamp kept, so the muxer takes it where it lies)
// or with every packet after it.
struct StampShift
{
    double fromSeconds = 0.0;
    double bySeconds = 0.0;
    bool onlyOne = true;
};

// The small generator of test data: the classic sequence, values 0..32767, its own state.
class TestRandom
{
  public:
    explicit TestRandom(uint32_t seed) : next(seed) {}
    int32_t Next()
    {
        next = next * 1103515245u + 12345u;
        return static_cast<int32_t>(next / 65536 % 32768);
    }
    // Uniform in [from, to].
    double Between(double from, double to) { return from + (to - from) * Next() / 32767.0; }

  private:
    uint32_t next;
};

// The tone's level and pitch: no usual rate holds a whole number of its periods, so a cut of any
// few milliseconds moves its phase.
constexpr double kToneHz = 1171.0;
constexpr double kToneLevel = 0.5;

// A second's marker on the tone: a burst of one of kMarkerKinds pitches, the second's number
// modulo kMarkerKinds, from the whole second on for kMarkerSeconds under a raised-cosine
// envelope. The pitches lie 150 Hz apart, the nearest 171 Hz from the tone, all under what every
// lossy codec keeps at 8 kHz; so a marker heard up to 7 s from its second is still told apart
// from the next of its pitch.
constexpr int kMarkerKinds = 16;
constexpr double kMarkerSeconds = 0.04;
constexpr double kMarkerLevel = 0.3;

inline double MarkerHz(int kind)
{
    return kind < 5 ? 400.0 + 150.0 * kind : 1350.0 + 150.0 * (kind - 5);
}

// The marker's sample `seconds` after its second starts; 0 outside it.
inline double MarkerAt(int second, double seconds)
{
    if (seconds < 0.0 || seconds >= kMarkerSeconds)
        return 0.0;
    const int kind = (second % kMarkerKinds + kMarkerKinds) % kMarkerKinds;
    const double envelope = 0.5 - 0.5 * std::cos(2.0 * M_PI * seconds / kMarkerSeconds);
    return kMarkerLevel * envelope * std::sin(2.0 * M_PI * MarkerHz(kind) * seconds);
}

// How the track's samples are made and coded.
struct SoundCoding
{
    bool tone = false;
    // MP3 at a variable rate (the quality scale) in place of a fixed one.
    bool variableRate = false;
    // Bits a second; 0: 64,000 a channel.
    int bitRate = 0;
    // The track as FFmpeg's own tool writes it (one part): the packets keep the stamps their
    // encoder gives, lossy codecs starting before zero by their priming samples, and the codec's
    // setup is in the stream's header where the container keeps it there (no ADTS headers).
    bool asFFmpegWrites = false;
    // Once this much of a one-part track is coded, its packets are written again in turn for the
    // rest of it, so that a track of hours is written in a moment (0: every packet coded).
    double repeatAfterSeconds = 0.0;
    // The tone carries a marker at each whole second of the file's time (its own time plus its
    // delay), so that where each second is heard can be told.
    bool secondMarkers = false;
    // The markers' clock reads the file's time plus this: each of its whole seconds is marked,
    // and named by it. A recording that goes on from another's end at 10 s reads 10 s at its
    // start; a piece cut from 11.48 s to play from 8.08 s on, -3.4 s.
    double markerClockSeconds = 0.0;
    // Read and coded as FFmpeg's tool does from a 16-bit WAV file, the video writer choosing when
    // (its asFFmpegRuns): 4096 bytes of samples a read, coded at the encoder's own bit rate
    // unless bitRate says otherwise (AAC: 128 kb/s for stereo, 69 kb/s for mono), each packet
    // handed to the muxer through MuxAsFFmpeg. One part only; implies asFFmpegWrites.
    bool asFFmpegRuns = false;
    // With asFFmpegRuns, a codec of fixed frames: the packets coded for one stretch this long are
    // written again in turn, stamped on, for the rest of the track, so that music of many minutes
    // at a high bit rate is written in a moment. The stretch starts kLoopFromFrames frames in,
    // clear of every marker, and must hold whole frames and a whole number of the markers' cycle
    // (kMarkerKinds seconds, in which the tone's periods are whole too), so that the tone and the
    // markers go on unbroken where it starts again (0: every packet coded).
    double loopSeconds = 0.0;
};

// Where a looped stretch starts, in frames: 0.17 s in at 48 kHz, away from the second's marker.
constexpr int kLoopFromFrames = 8;

// Where the track's packets are timed and how they reach the file.
struct SoundTiming
{
    // Each packet's stamp moves by up to this much either way, seeded; its decoding stamp lies
    // this much before its time, so that the muxer keeps the order.
    double jitterSeconds = 0.0;
    uint32_t jitterSeed = 1;
    std::vector<StampShift> shifts;
    // Packets from this time on keep its stamp (negative: never).
    double stampsStopAtSeconds = -1.0;
    // The first packet is timed this late against the file's start.
    double delaySeconds = 0.0;
    // No packet is written whose time starts in one of these; the later ones keep their times.
    std::vector<SoundGap> gaps;
    // Packets go to the file in the order they are written, not interleaved by time.
    bool inWrittenOrder = false;
    // Stretches of the track's own time whose packets are written a second time, with the same
    // stamps, straight after the last of them. Every packet's decoding stamp then lies as long
    // before its time as the longest stretch, so that the copies' stamps are not before it.
    std::vector<SoundGap> repeats;
    // Each packet stamped this many times its time (the track's delay not counted, nor any
    // priming).
    int stampScale = 1;
    // Each packet's stamps this many times its time from the track's start (1.001: a sound clock
    // 0.1% fast against the samples), the track's delay not counted; priming scales with it.
    double stampDrift = 1.0;
    // Each packet's stamps rounded down to a multiple of this (0: as they are), as a muxer or
    // capture of coarse time keeps them: AAC frames stamped to 1/20 s share a stamp two or three
    // at a time, their samples all there.
    double stampStepSeconds = 0.0;
};

// Track time is counted in ticks that every usual rate divides.
constexpr int64_t kTrackTicks = 705600000;

inline int64_t TrackTicks(double seconds)
{
    return std::llround(seconds * kTrackTicks);
}

// Moves a packet's stamps by the shifts begun by its time, `ticks` into its stream: a shift of
// one packet moves the first it meets, and its pts only, as a damaged stamp is; the others move
// every packet from their time on.
inline void ShiftStamps(AVPacket* packet, int64_t ticks, AVRational timeBase,
                        const std::vector<StampShift>& shifts, std::vector<bool>& done)
{
    for (size_t at = 0; at < shifts.size(); ++at)
    {
        const StampShift& shift = shifts[at];
        if (ticks < TrackTicks(shift.fromSeconds) || (shift.onlyOne && done[at]))
            continue;
        done[at] = true;
        const int64_t by = av_rescale_q(TrackTicks(shift.bySeconds), {1, kTrackTicks}, timeBase);
        packet->pts += by;
        if (!shift.onlyOne)
            packet->dts += by;
    }
}

// Stamp shifts for `count` packets in a row of a track whose packets last `frameSeconds`, from
// the first that starts at `fromSeconds` or later, each alone.
inline std::vector<StampShift> ShiftRun(double fromSeconds, int count, double frameSeconds,
                                        double bySeconds)
{
    const double first = std::ceil(fromSeconds / frameSeconds - 1e-9);
    std::vector<StampShift> shifts;
    for (int at = 0; at < count; ++at)
        shifts.push_back({(first + at - 0.5) * frameSeconds, bySeconds, true});
    return shifts;
}

// Hands a packet to the muxer, which interleaves it by time unless the caller keeps the order.
inline bool Mux(AVFormatContext* output, AVPacket* packet, bool inWrittenOrder)
{
    return (inWrittenOrder ? av_write_frame(output, packet)
                           : av_interleaved_write_frame(output, packet)) >= 0;
}

// Hands a packet to the interleaving muxer as FFmpeg's tool does: a decoding stamp after the
// packet's time gives way to the middle one of the two and the stream's last plus one, and one
// that does not follow the stream's last is set just after it (to it, where the format takes
// equal stamps), the packet's time raised to it where it lay before it ("Non-monotonous DTS ...
// changing to"). `lastDts` is the stream's last, in its time base (AV_NOPTS_VALUE: none yet).
inline bool MuxAsFFmpeg(AVFormatContext* output, AVPacket* packet, int64_t& lastDts)
{
    const AVMediaType kind = output->streams[packet->stream_index]->codecpar->codec_type;
    if (!(output->oformat->flags & AVFMT_NOTIMESTAMPS))
    {
        if (packet->dts != AV_NOPTS_VALUE && packet->pts != AV_NOPTS_VALUE &&
            packet->dts > packet->pts)
        {
            const int64_t next = lastDts == AV_NOPTS_VALUE ? INT64_MIN : lastDts + 1;
            const int64_t middle = std::max(std::min(packet->pts, packet->dts),
                                            std::min(std::max(packet->pts, packet->dts), next));
            packet->pts = packet->dts = middle;
        }
        const bool timed = kind == AVMEDIA_TYPE_AUDIO || kind == AVMEDIA_TYPE_VIDEO ||
                           kind == AVMEDIA_TYPE_SUBTITLE;
        const int64_t least = lastDts == AV_NOPTS_VALUE
                                  ? INT64_MIN
                                  : lastDts + !(output->oformat->flags & AVFMT_TS_NONSTRICT);
        if (timed && packet->dts != AV_NOPTS_VALUE && packet->dts < least)
        {
            if (packet->pts >= packet->dts)
                packet->pts = std::max(packet->pts, least);
            packet->dts = least;
        }
    }
    lastDts = packet->dts;
    return av_interleaved_write_frame(output, packet) >= 0;
}

// A stream's last decoding stamp as FFmpeg's tool weighs it to choose which stream to feed next:
// in microseconds, none before all.
inline int64_t ToolWeight(const AVStream* stream, int64_t lastDts)
{
    return lastDts == AV_NOPTS_VALUE ? INT64_MIN
                                     : av_rescale_q(lastDts, stream->time_base, AV_TIME_BASE_Q);
}

class SoundTrackWriter
{
  public:
    ~SoundTrackWriter()
    {
        av_frame_free(&sawtooth);
        avcodec_free_context(&coder);
        for (AVPacket*& kept : repeated)
            av_packet_free(&kept);
        for (AVPacket*& kept : copies)
            av_packet_free(&kept);
        for (AVPacket*& kept : looped)
            av_packet_free(&kept);
    }

    // Adds the track's stream to `output`, declared as its first part is coded.
    // Codecs that take frames of any length get one a picture.
    bool Begin(AVFormatContext* output, AVCodecID codec, std::vector<SoundPart> parts,
               int picturesPerSecond, const SoundTiming& timing = {},
               const SoundCoding& coding = {})
    {
        this->output = output;
        this->parts = std::move(parts);
        this->picturesPerSecond = picturesPerSecond;
        this->coding = coding;
        this->coding.asFFmpegWrites |= coding.asFFmpegRuns;
        this->timing = timing;
        inWrittenOrder = timing.inWrittenOrder;
        random = TestRandom(timing.jitterSeed);
        shiftsDone.assign(timing.shifts.size(), false);
        if ((this->coding.asFFmpegWrites || coding.repeatAfterSeconds > 0.0) &&
            this->parts.size() != 1)
            return false;
        repeatTicks = coding.repeatAfterSeconds > 0.0 ? TrackTicks(coding.repeatAfterSeconds) : 0;
        encoder = avcodec_find_encoder(codec);
        if (!encoder || this->parts.empty() || !TakeTiming(timing) || !LearnFrameLengths())
            return false;
        stream = avformat_new_stream(output, nullptr);
        if (!stream || !OpenPart() || avcodec_parameters_from_context(stream->codecpar, coder) < 0)
            return false;
        DeclareFrameLengths(stream->codecpar);
        stream->time_base = coder->time_base;
        return StartLoop();
    }

    // Codes the track's samples up to `ticks` from its start.
    bool WriteUntil(int64_t ticks)
    {
        while (part < parts.size() && sentTicks < ticks)
        {
            if (!coder && !OpenPart())
                return false;
            const int64_t left = partSamples - partSent;
            if (left <= 0)
            {
                if (!coderFlushed && !Drain(nullptr))
                    return false;
                avcodec_free_context(&coder);
                ++part;
                continue;
            }
            if (repeatTicks > 0 && sentTicks >= repeatTicks)
            {
                if (!WriteRepeated())
                    return false;
                continue;
            }
            const int64_t samples = std::min({left, int64_t{FrameSamples()}, SamplesToGapEdge()});
            if (!SendFrame(static_cast<int>(samples)))
                return false;
        }
        return true;
    }

    bool Finish() { return WriteUntil(INT64_MAX) && WriteCopies(); }

    // Codes the next read of the track as FFmpeg's tool reads a 16-bit WAV file (its
    // asFFmpegRuns): the frames whose samples have all been read, the last one short. The coder is
    // flushed by Finish.
    bool WriteRead()
    {
        if (!coder || part != 0)
            return false;
        readSamples = std::min(partSamples, readSamples + WavReadSamples());
        while (partSent < readSamples)
        {
            const int64_t samples =
                std::min({partSamples - partSent, int64_t{FrameSamples()}, SamplesToGapEdge()});
            if (partSent + samples > readSamples)
                break;
            if (loopSamples > 0 && partSent >= loopRealUntil)
            {
                // Read, not coded: the loop's packets stand for it.
                partSent += samples;
                sentTicks += av_rescale(samples, kTrackTicks, coder->sample_rate);
            }
            else if (!SendFrame(static_cast<int>(samples)))
                return false;
        }
        return WriteLooped();
    }

    bool AllRead() const { return readSamples >= partSamples; }

    // The bytes of the packets handed to the muxer.
    int64_t Bytes() const { return bytes; }

    // The stream's last decoding stamp handed to the muxer, as ToolWeight weighs it.
    int64_t LastMuxedWeight() const { return ToolWeight(stream, lastMuxedDts); }

    // The track's length as written, gaps included: what its coded frames decode to.
    double Seconds() const { return static_cast<double>(writtenTicks) / kTrackTicks; }

    // The seconds named by the markers written whole (on the markers' clock): those in the track
    // that lie in no gap, nor within two coded frames (at least 50 ms) of one, where a lossy
    // codec's overlap reaches.
    std::vector<int> MarkedSeconds() const
    {
        std::vector<int> seconds;
        if (!coding.secondMarkers || !coding.tone)
            return seconds;
        const int64_t margin = std::max(TrackTicks(0.05), 2 * longestFrameTicks);
        const int64_t clock = delayTicks + TrackTicks(coding.markerClockSeconds);
        for (const auto& [from, to] : writtenStretches)
        {
            const int64_t first = from + clock + (from > 0 ? margin : 0);
            const int64_t last = std::min(to, sentTicks) + clock -
                                 (to < writtenTicks ? margin : 0) - TrackTicks(kMarkerSeconds);
            for (int64_t second = CeilDiv(first, kTrackTicks); second * kTrackTicks <= last;
                 ++second)
                seconds.push_back(static_cast<int>(second));
        }
        return seconds;
    }

  private:
    bool StartLoop()
    {
        if (coding.loopSeconds <= 0.0)
            return true;
        const int frame = coder->frame_size;
        loopSamples = std::llround(coding.loopSeconds * coder->sample_rate);
        if (!coding.asFFmpegRuns || frame <= 0 || loopSamples % frame != 0 ||
            std::fmod(coding.loopSeconds, kMarkerKinds) != 0.0 ||
            std::fmod(coding.loopSeconds * kToneHz, 1.0) != 0.0 || !gapTicks.empty())
            return false;
        loopFrom = int64_t{kLoopFromFrames} * frame;
        // The encoder gives a frame's packet a frame or so after it is sent: the frames after the
        // stretch are coded until its last packet has come.
        loopRealUntil = loopFrom + loopSamples + 2 * frame;
        return true;
    }

    // The looped packets due by what has been read, each stamped where the track has come to.
    bool WriteLooped()
    {
        if (loopSamples <= 0 || partSent < loopRealUntil || looped.empty())
            return true;
        const int64_t frame = coder->frame_size;
        const int64_t count = static_cast<int64_t>(looped.size());
        for (;;)
        {
            const int64_t start = loopFrom + loopSamples + loopNext * frame;
            if (!(start + frame <= partSent || (AllRead() && start < partSamples)))
                return true;
            AVPacket* packet = av_packet_clone(looped[static_cast<size_t>(loopNext % count)]);
            if (!packet)
                return false;
            const int64_t by = (loopNext / count + 1) * loopSamples;
            packet->pts += by;
            packet->dts += by;
            ++loopNext;
            const int64_t from = writtenTicks;
            bool ok = Stamp(packet);
            if (ok)
            {
                NoteWritten(from, writtenTicks);
                ok = WritePacket(packet);
            }
            av_packet_free(&packet);
            if (!ok)
                return false;
        }
    }

    // Rounded up, for either sign.
    static int64_t CeilDiv(int64_t ticks, int64_t by)
    {
        return ticks >= 0 ? (ticks + by - 1) / by : -(-ticks / by);
    }

    // AVI times its sound by the bytes before it, so it can neither delay the track nor leave
    // holes in it.
    bool TakeTiming(const SoundTiming& timing)
    {
        const bool timed = timing.delaySeconds != 0.0 || !timing.gaps.empty();
        if (timing.delaySeconds < 0.0 || (timed && std::strcmp(output->oformat->name, "avi") == 0))
            return false;
        delayTicks = TrackTicks(timing.delaySeconds);
        for (const SoundGap& gap : timing.gaps)
        {
            if (gap.fromSeconds < 0.0 || gap.toSeconds <= gap.fromSeconds)
                return false;
            gapTicks.emplace_back(TrackTicks(gap.fromSeconds), TrackTicks(gap.toSeconds));
        }
        for (const SoundGap& stretch : timing.repeats)
        {
            if (stretch.fromSeconds < 0.0 || stretch.toSeconds <= stretch.fromSeconds)
                return false;
            copiedTicks.emplace_back(TrackTicks(stretch.fromSeconds),
                                     TrackTicks(stretch.toSeconds));
            repeatLagTicks =
                std::max(repeatLagTicks, copiedTicks.back().second - copiedTicks.back().first);
        }
        return timing.stampScale >= 1 && timing.stampDrift > 0.0;
    }

    AVCodecContext* OpenCoder(const SoundPart& with) const
    {
        AVCodecContext* opened = avcodec_alloc_context3(encoder);
        if (!opened)
            return nullptr;
        opened->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        opened->sample_rate = with.rate;
        av_channel_layout_default(&opened->ch_layout, with.channels);
        opened->time_base = {1, with.rate};
        if (coding.bitRate > 0 || !coding.asFFmpegRuns)
            opened->bit_rate = coding.bitRate > 0 ? coding.bitRate : 64000 * with.channels;
        if (coding.asFFmpegWrites && (output->oformat->flags & AVFMT_GLOBALHEADER))
            opened->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (coding.variableRate)
        {
            opened->flags |= AV_CODEC_FLAG_QSCALE;
            opened->global_quality = FF_QP2LAMBDA * 4;
        }
        if (!AnyFrameLength())
            opened->frame_size = with.frameSamples;
        // A codec that keeps its own frame length can't code the one asked for.
        if (avcodec_open2(opened, encoder, nullptr) < 0 ||
            (with.frameSamples > 0 && !AnyFrameLength() && opened->frame_size != with.frameSamples))
            avcodec_free_context(&opened);
        return opened;
    }

    bool AnyFrameLength() const { return encoder->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE; }

    // Opens each part's coder once, so that a part the codec refuses fails before anything is
    // written, and the track's header can declare every part's frame length.
    bool LearnFrameLengths()
    {
        for (size_t at = 0; at < parts.size(); ++at)
        {
            AVCodecContext* probe = OpenCoder(parts[at]);
            if (!probe)
                return false;
            const int64_t samples = PartSamples(parts[at]);
            const int length = probe->frame_size;
            avcodec_free_context(&probe);
            shortestFrame = std::min(shortestFrame, length);
            longestFrame = std::max(longestFrame, length);
            longestFrameTicks =
                std::max(longestFrameTicks, av_rescale(length, kTrackTicks, parts[at].rate));
            if (length > 0 && samples % length != 0 && at + 1 < parts.size())
                shortestFrame = std::min(shortestFrame, static_cast<int>(samples % length));
        }
        return true;
    }

    // A FLAC stream's header bounds the length of its frames and its decoder refuses longer
    // ones, so a track of several parts declares them all. The frames' byte sizes are left
    // unknown.
    void DeclareFrameLengths(AVCodecParameters* declared) const
    {
        if (parts.size() < 2 || declared->codec_id != AV_CODEC_ID_FLAC ||
            declared->extradata_size < 10)
            return;
        uint8_t* info = declared->extradata;
        info[0] = static_cast<uint8_t>(shortestFrame >> 8);
        info[1] = static_cast<uint8_t>(shortestFrame);
        info[2] = static_cast<uint8_t>(longestFrame >> 8);
        info[3] = static_cast<uint8_t>(longestFrame);
        std::memset(info + 4, 0, 6);
    }

    static int64_t PartSamples(const SoundPart& of)
    {
        return static_cast<int64_t>(of.seconds * of.rate + 0.5);
    }

    bool OpenPart()
    {
        const SoundPart& now = parts[part];
        coder = OpenCoder(now);
        partSamples = PartSamples(now);
        partSent = 0;
        frameSamples = coder && coder->frame_size > 0 ? coder->frame_size
                       : now.frameSamples > 0         ? now.frameSamples
                       : coding.asFFmpegRuns          ? WavReadSamples()
                                                      : now.rate / picturesPerSecond;
        av_frame_free(&sawtooth);
        return coder != nullptr;
    }

    int FrameSamples() const { return frameSamples; }

    // The samples in one read of FFmpeg's WAV reader: 4096 bytes of whole 16-bit samples.
    int64_t WavReadSamples() const { return 4096 / (2 * parts[part].channels); }

    // Frames of any length end where a gap starts or stops, so that the gap is exact.
    int64_t SamplesToGapEdge() const
    {
        int64_t nearest = INT64_MAX;
        for (const auto& [from, to] : gapTicks)
            for (const int64_t edge : {from, to})
                if (edge > sentTicks)
                    nearest = std::min(nearest, edge);
        if (coder->frame_size > 0 || nearest == INT64_MAX)
            return INT64_MAX;
        return av_rescale_rnd(nearest - sentTicks, coder->sample_rate, kTrackTicks, AV_ROUND_UP);
    }

    bool SendFrame(int samples)
    {
        AVFrame* frame = coding.tone ? Tone(samples) : Sawtooth(samples);
        if (!frame)
            return false;
        frame->pts = partSent;
        partSent += samples;
        sentTicks += av_rescale(samples, kTrackTicks, coder->sample_rate);
        return Drain(frame);
    }

    AVFrame* NewFrame(int samples) const
    {
        AVFrame* made = av_frame_alloc();
        if (!made)
            return nullptr;
        made->format = coder->sample_fmt;
        made->sample_rate = coder->sample_rate;
        made->nb_samples = samples;
        av_channel_layout_copy(&made->ch_layout, &coder->ch_layout);
        if (av_frame_get_buffer(made, 0) < 0)
            av_frame_free(&made);
        return made;
    }

    // Frames of one length are alike, so one is made for each run of them and sent again;
    // neither the coder nor this writer changes its samples once made.
    AVFrame* Sawtooth(int samples)
    {
        if (sawtooth && sawtooth->nb_samples == samples)
            return sawtooth;
        av_frame_free(&sawtooth);
        sawtooth = NewFrame(samples);
        if (sawtooth)
            FillFrame(sawtooth, [](int64_t sample, int channel, int channels)
                      { return SawtoothAt(sample * channels + channel); });
        return sawtooth;
    }

    // The tone goes on where the last frame left it, in the track's time, whatever the part's rate.
    AVFrame* Tone(int samples)
    {
        av_frame_free(&sawtooth);
        sawtooth = NewFrame(samples);
        if (!sawtooth)
            return nullptr;
        const double start = static_cast<double>(sentTicks) / kTrackTicks;
        const double rate = coder->sample_rate;
        const double delay =
            coding.secondMarkers ? static_cast<double>(delayTicks) / kTrackTicks : -1.0;
        const double clock = coding.markerClockSeconds;
        // Every channel carries the same tone, worked out once a sample.
        int64_t worked = -1;
        int16_t level = 0;
        FillFrame(sawtooth,
                  [start, rate, delay, clock, worked, level](int64_t sample, int, int) mutable
                  {
                      if (sample == worked)
                          return level;
                      worked = sample;
                      const double t = start + static_cast<double>(sample) / rate;
                      double value = kToneLevel * std::sin(2.0 * M_PI * kToneHz * t);
                      if (delay >= 0.0)
                      {
                          const double fileTime = t + delay + clock;
                          const double second = std::floor(fileTime);
                          value += MarkerAt(static_cast<int>(second), fileTime - second);
                      }
                      level = static_cast<int16_t>(std::lround(32767.0 * value));
                      return level;
                  });
        return sawtooth;
    }

    // The value of the `index`th sample of a frame, counted across its channels.
    static int16_t SawtoothAt(int64_t index)
    {
        return static_cast<int16_t>((index % 64 - 32) * 500);
    }

    // `valueAt(sample, channel, channels)` gives each sample as 16 bits, a sample's channels in
    // turn.
    template <typename ValueAt> static void FillFrame(AVFrame* frame, ValueAt valueAt)
    {
        const auto format = static_cast<AVSampleFormat>(frame->format);
        const AVSampleFormat packed = av_get_packed_sample_fmt(format);
        const int channels = frame->ch_layout.nb_channels;
        const bool planar = av_sample_fmt_is_planar(format);
        for (int64_t n = 0; n < frame->nb_samples; ++n)
            for (int c = 0; c < channels; ++c)
                Put(frame->extended_data[planar ? c : 0], packed, planar ? n : n * channels + c,
                    valueAt(n, c, channels));
    }

    static void Put(uint8_t* plane, AVSampleFormat packed, int64_t at, int16_t v)
    {
        switch (packed)
        {
        case AV_SAMPLE_FMT_U8:
            reinterpret_cast<uint8_t*>(plane)[at] = static_cast<uint8_t>(v / 256 + 128);
            return;
        case AV_SAMPLE_FMT_S16:
            reinterpret_cast<int16_t*>(plane)[at] = v;
            return;
        case AV_SAMPLE_FMT_S32:
            reinterpret_cast<int32_t*>(plane)[at] = int32_t{v} * 65536;
            return;
        case AV_SAMPLE_FMT_S64:
            reinterpret_cast<int64_t*>(plane)[at] = int64_t{v} << 48;
            return;
        case AV_SAMPLE_FMT_FLT:
            reinterpret_cast<float*>(plane)[at] = v / 32768.0f;
            return;
        case AV_SAMPLE_FMT_DBL:
            reinterpret_cast<double*>(plane)[at] = v / 32768.0;
            return;
        default:
            return;
        }
    }

    // The first packets, coded, kept and written again in turn; the coder is flushed first so
    // that its last packets are kept too.
    bool WriteRepeated()
    {
        if (!coderFlushed)
        {
            coderFlushed = true;
            if (!Drain(nullptr))
                return false;
        }
        if (repeated.empty())
            return false;
        AVPacket* packet = av_packet_clone(repeated[nextRepeated++ % repeated.size()]);
        if (!packet)
            return false;
        partSent += coder->frame_size;
        sentTicks += av_rescale(coder->frame_size, kTrackTicks, coder->sample_rate);
        const bool ok = Stamp(packet) && WritePacket(packet);
        av_packet_free(&packet);
        return ok;
    }

    // Sends the frame (none: the end of the part) and writes the packets it gives, each stamped
    // where the track has come to.
    bool Drain(const AVFrame* frame)
    {
        if (avcodec_send_frame(coder, frame) < 0)
            return false;
        AVPacket* packet = av_packet_alloc();
        bool ok = true;
        for (;;)
        {
            const int received = avcodec_receive_packet(coder, packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                break;
            ok = received >= 0 && Place(packet);
            if (!ok)
                break;
        }
        av_packet_free(&packet);
        return ok;
    }

    bool Place(AVPacket* packet)
    {
        // An empty packet only brings the part's final header (FLAC's); one part's header is
        // the track's, but a later part's would declare the whole track as that part.
        if (packet->size == 0)
            return parts.size() > 1 || WritePacket(StampedAtEnd(packet));
        if (loopSamples > 0 && packet->pts >= loopFrom + loopSamples)
            return true;
        if (loopSamples > 0 && packet->pts >= loopFrom)
        {
            AVPacket* kept = av_packet_clone(packet);
            if (!kept)
                return false;
            looped.push_back(kept);
        }
        if (repeatTicks > 0 && sentTicks <= repeatTicks)
        {
            AVPacket* kept = av_packet_clone(packet);
            if (!kept)
                return false;
            repeated.push_back(kept);
        }
        const int64_t from = writtenTicks;
        if (!Stamp(packet))
            return false;
        if (InGap(from))
            return true;
        NoteWritten(from, writtenTicks);
        // A stretch's copies follow its last packet; a packet inside one is kept for them.
        if (!InStretch(from, copiedTicks))
            return WriteCopies() && WritePacket(packet);
        AVPacket* copy = av_packet_clone(packet);
        if (!copy)
            return false;
        copies.push_back(copy);
        return WritePacket(packet);
    }

    static bool InStretch(int64_t ticks, const std::vector<std::pair<int64_t, int64_t>>& stretches)
    {
        return std::any_of(stretches.begin(), stretches.end(),
                           [ticks](const auto& stretch)
                           { return stretch.first <= ticks && ticks < stretch.second; });
    }

    bool InGap(int64_t ticks) const { return InStretch(ticks, gapTicks); }

    void NoteWritten(int64_t from, int64_t to)
    {
        if (!writtenStretches.empty() && writtenStretches.back().second == from)
            writtenStretches.back().second = to;
        else
            writtenStretches.emplace_back(from, to);
    }

    // The copies of a stretch just written, written again with their stamps, decoding at the
    // last one's so that the muxer takes them.
    bool WriteCopies()
    {
        bool ok = true;
        for (AVPacket*& copy : copies)
        {
            copy->dts = lastDts;
            ok = ok && WritePacket(copy);
            av_packet_free(&copy);
        }
        copies.clear();
        return ok;
    }

    AVPacket* StampedAtEnd(AVPacket* packet) const
    {
        packet->pts = packet->dts = FileTime(writtenTicks);
        packet->duration = 0;
        packet->stream_index = stream->index;
        return packet;
    }

    int64_t FileTime(int64_t ticks) const
    {
        return av_rescale_q(ticks + delayTicks, {1, kTrackTicks}, stream->time_base);
    }

    bool Stamp(AVPacket* packet)
    {
        // A FLAC part's last frame decodes to its own length, and Vorbis frames are of two
        // lengths whatever the coder's frame size says; other codecs' to a whole frame.
        const bool ownLength =
            coder->codec_id == AV_CODEC_ID_FLAC || coder->codec_id == AV_CODEC_ID_VORBIS;
        const int64_t samples =
            coder->frame_size > 0 && !ownLength ? coder->frame_size : packet->duration;
        const int64_t end = writtenTicks + av_rescale(samples, kTrackTicks, coder->sample_rate);
        if (coding.asFFmpegWrites)
        {
            const int64_t delay = av_rescale_q(delayTicks, {1, kTrackTicks}, stream->time_base);
            av_packet_rescale_ts(packet, coder->time_base, stream->time_base);
            packet->pts += delay;
            packet->dts += delay;
        }
        else
        {
            packet->pts = packet->dts = FileTime(writtenTicks);
            packet->duration = FileTime(end) - packet->pts;
        }
        Restamp(packet, writtenTicks);
        writtenTicks = end;
        packet->stream_index = stream->index;
        return coder->codec_id != AV_CODEC_ID_AAC || coding.asFFmpegWrites ||
               WithAdtsHeader(packet);
    }

    // The crafted changes to a packet's stamps; `ticks` is its time in the track.
    void Restamp(AVPacket* packet, int64_t ticks)
    {
        if (timing.stampScale > 1)
            packet->pts = packet->dts = FileTime(ticks * timing.stampScale);
        if (timing.stampDrift != 1.0)
        {
            const int64_t start = FileTime(0);
            const auto drifted = [&](int64_t stamp) {
                return start + std::llround(static_cast<double>(stamp - start) * timing.stampDrift);
            };
            packet->pts = drifted(packet->pts);
            packet->dts = drifted(packet->dts);
        }
        if (repeatLagTicks > 0)
            packet->dts = packet->pts - av_rescale_q(repeatLagTicks + TrackTicks(0.01),
                                                     {1, kTrackTicks}, stream->time_base);
        if (timing.stampsStopAtSeconds >= 0.0 && ticks >= TrackTicks(timing.stampsStopAtSeconds))
            packet->pts = packet->dts = FileTime(TrackTicks(timing.stampsStopAtSeconds));
        if (timing.jitterSeconds > 0.0)
        {
            const double jitter = random.Between(-timing.jitterSeconds, timing.jitterSeconds);
            packet->dts = packet->pts - av_rescale_q(TrackTicks(timing.jitterSeconds),
                                                     {1, kTrackTicks}, stream->time_base);
            packet->pts +=
                av_rescale_q(std::llround(jitter * 1e6), {1, 1000000}, stream->time_base);
        }
        ShiftStamps(packet, ticks, stream->time_base, timing.shifts, shiftsDone);
        if (timing.stampStepSeconds > 0.0)
        {
            const int64_t step = av_rescale_q(TrackTicks(timing.stampStepSeconds), {1, kTrackTicks},
                                              stream->time_base);
            const auto down = [step](int64_t stamp)
            { return (stamp >= 0 ? stamp / step : -((-stamp + step - 1) / step)) * step; };
            packet->pts = down(packet->pts);
            packet->dts = down(packet->dts);
        }
    }

    // AAC frames carry ADTS headers, so that each declares its own rate and channels.
    bool WithAdtsHeader(AVPacket* packet) const
    {
        static const int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                     22050, 16000, 12000, 11025, 8000,  7350};
        const int rateIndex = static_cast<int>(
            std::find(std::begin(kRates), std::end(kRates), coder->sample_rate) - kRates);
        const int channels = coder->ch_layout.nb_channels;
        const int length = packet->size + 7;
        const uint8_t header[7] = {0xFF,
                                   0xF1, // MPEG-4, no checksum
                                   static_cast<uint8_t>(1 << 6 | rateIndex << 2 | channels >> 2),
                                   static_cast<uint8_t>((channels & 3) << 6 | length >> 11),
                                   static_cast<uint8_t>(length >> 3),
                                   static_cast<uint8_t>((length & 7) << 5 | 0x1F),
                                   0xFC};
        const int size = packet->size;
        if (av_grow_packet(packet, 7) < 0)
            return false;
        std::memmove(packet->data + 7, packet->data, size);
        std::memcpy(packet->data, header, 7);
        return true;
    }

    bool WritePacket(AVPacket* packet)
    {
        lastDts = packet->dts;
        bytes += packet->size;
        return coding.asFFmpegRuns ? MuxAsFFmpeg(output, packet, lastMuxedDts)
                                   : Mux(output, packet, inWrittenOrder);
    }

    AVFormatContext* output = nullptr;
    const AVCodec* encoder = nullptr;
    AVStream* stream = nullptr;
    AVCodecContext* coder = nullptr;
    AVFrame* sawtooth = nullptr;
    SoundCoding coding;
    SoundTiming timing;
    TestRandom random{1};
    std::vector<bool> shiftsDone;
    int64_t repeatTicks = 0;
    std::vector<AVPacket*> repeated;
    size_t nextRepeated = 0;
    bool coderFlushed = false;
    std::vector<SoundPart> parts;
    size_t part = 0;
    int picturesPerSecond = 0;
    int frameSamples = 0;
    int shortestFrame = INT32_MAX;
    int longestFrame = 0;
    int64_t partSamples = 0;
    int64_t partSent = 0;
    int64_t sentTicks = 0;
    int64_t writtenTicks = 0;
    int64_t delayTicks = 0;
    std::vector<std::pair<int64_t, int64_t>> gapTicks;
    std::vector<std::pair<int64_t, int64_t>> copiedTicks;
    int64_t repeatLagTicks = 0;
    std::vector<AVPacket*> copies;
    int64_t lastDts = 0;
    int64_t lastMuxedDts = AV_NOPTS_VALUE;
    int64_t readSamples = 0;
    // The loop (see SoundCoding::loopSeconds), in samples.
    int64_t loopSamples = 0;
    int64_t loopFrom = 0;
    int64_t loopRealUntil = 0;
    int64_t loopNext = 0;
    std::vector<AVPacket*> looped;
    int64_t bytes = 0;
    int64_t longestFrameTicks = 0;
    // Stretches of the track's time whose packets were written, joined where they meet.
    std::vector<std::pair<int64_t, int64_t>> writtenStretches;
    bool inWrittenOrder = false;
};

} // namespace videotest
