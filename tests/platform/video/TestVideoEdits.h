#pragma once

// Edits of test video files as FFmpeg's own tool makes them with `-c copy`: a remux into another
// container, a cut, and a join of pieces by the concat demuxer, each packet copied with its stamps
// and handed to the muxer as the tool hands it; recordings written to be joined; and what joined
// files hold as content played end to end.

extern "C"
{
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include "tests/platform/video/TestVideoFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace videotest
{

// `pictures` numbered 32 x 32 pictures at `fps` over `soundSeconds` of the marked tone, 16-bit at
// 48 kHz in `channels` as a WAV holds it, coded and muxed as FFmpeg's tool does from a picture
// file and a WAV: `ffmpeg -framerate FPS -i img%d.png -i music.wav -c:v libx264 [-preset P]
// -c:a C out`.
inline VideoSpec AsFFmpegEncodes(int pictures, AVRational fps, double soundSeconds,
                                 const char* container, AVCodecID sound = AV_CODEC_ID_AAC,
                                 const char* preset = "medium", int channels = 2)
{
    VideoSpec video;
    video.width = video.height = 32;
    video.numberedPictures = true;
    video.frameRate = fps;
    video.framesPerSecond = std::max(1, fps.num / fps.den);
    video.frameCount = pictures;
    video.container = container;
    video.pictureCodec = AV_CODEC_ID_H264;
    video.x264Preset = preset;
    video.soundCodec = sound;
    video.soundParts = {{48000, channels, soundSeconds}};
    video.soundCoding.tone = true;
    video.soundCoding.secondMarkers = true;
    video.muxDelaySeconds = 0.7;
    video.asFFmpegRuns = true;
    return video;
}

// A recording `seconds` long at 25 pictures a second with mono sound, as `ffmpeg ... -c:v
// libx264 -c:a aac rec.ts` writes it.
inline VideoSpec RecordingAsFFmpeg(double seconds, const char* container)
{
    return AsFFmpegEncodes(static_cast<int>(std::lround(seconds * 25)), {25, 1}, seconds, container,
                           AV_CODEC_ID_AAC, "medium", 1);
}

// How a stream copy is made, as the tool's options say it.
struct StreamCopy
{
    // -copyts: the stamps kept as read. Without it the input's start (or the -ss point) is
    // moved to 0.
    bool copyTimestamps = false;
    // -ss before -i (negative: none): the input is sought to the key picture at or before this
    // time and its stamps moved back by it, so that the packets before it, the lead-in, are
    // stamped before 0 (and hidden by an MP4's edit list).
    double seekSeconds = -1.0;
    // -t after -i (negative: none): a stream's packets decoded this long after the start or
    // later are left out, and reading stops once every stream has met one.
    double recordSeconds = -1.0;
    // -f before -i ("concat"); otherwise found from the file.
    const char* inputFormat = nullptr;
    // The output's container; otherwise by its name.
    const char* container = nullptr;
    // -probesize and -analyzeduration large enough to read the whole input before copying, as
    // the tool needs where a stream's first packets lie behind megabytes of another's (it stops
    // otherwise: "Could not find codec parameters ... unspecified size").
    bool probeWhole = false;
};

// Copies the input's best picture and sound streams (those the tool picks without -map) as
// `ffmpeg [-copyts] [-ss S] [-f F] -i from [-t T] -c copy to` does. Inputs whose packets lack a
// decoding stamp, and MPEG-TS inputs copied without -copyts (whose jumps the tool smooths), are
// refused.
class StreamCopier
{
  public:
    ~StreamCopier() { Free(); }

    bool Copy(const std::string& from, const std::string& to, const StreamCopy& how)
    {
        this->how = how;
        const bool copied = Open(from) && Create(to) && Packets() && Finish();
        Free();
        return copied;
    }

  private:
    // A copied stream: its input, and the tool's state for it.
    struct Track
    {
        int input = -1;
        AVStream* stream = nullptr;
        int64_t lastDts = AV_NOPTS_VALUE;
        int64_t copied = 0;
        bool ended = false;
    };

    bool Open(const std::string& from)
    {
        av_log_set_level(AV_LOG_QUIET);
        const AVInputFormat* format = nullptr;
        if (how.inputFormat && !(format = av_find_input_format(how.inputFormat)))
            return false;
        AVDictionary* options = nullptr;
        // The tool reads every program of an MPEG-TS; the list names pieces by any path.
        av_dict_set(&options, "scan_all_pmts", "1", 0);
        av_dict_set(&options, "safe", "0", 0);
        if (how.probeWhole)
        {
            av_dict_set(&options, "probesize", "2000000000", 0);
            av_dict_set(&options, "analyzeduration", "2000000000", 0);
        }
        const int opened = avformat_open_input(&input, from.c_str(), format, &options);
        av_dict_free(&options);
        if (opened < 0 || avformat_find_stream_info(input, nullptr) < 0)
            return false;
        if (!how.copyTimestamps && (input->iformat->flags & AVFMT_TS_DISCONT))
            return false;
        return Seek();
    }

    // The start the tool moves to 0: the -ss point on the input's own start.
    bool Seek()
    {
        int64_t start = how.seekSeconds >= 0.0 ? std::llround(how.seekSeconds * AV_TIME_BASE) : 0;
        if (input->start_time != AV_NOPTS_VALUE)
            start += input->start_time;
        offset = how.copyTimestamps ? 0 : -start;
        if (how.seekSeconds < 0.0)
            return true;
        // Where the format seeks by decoding stamps, B-frames put the key picture before them.
        int64_t seekTo = start;
        bool reordered = false;
        for (unsigned at = 0; at < input->nb_streams; ++at)
            reordered |= input->streams[at]->codecpar->video_delay > 0;
        if (reordered && !(input->iformat->flags & AVFMT_SEEK_TO_PTS))
            seekTo -= 3 * AV_TIME_BASE / 23;
        return avformat_seek_file(input, -1, INT64_MIN, seekTo, seekTo, 0) >= 0;
    }

    bool Create(const std::string& to)
    {
        if (avformat_alloc_output_context2(&output, nullptr, how.container, to.c_str()) < 0)
            return false;
        // The tool's -muxdelay.
        output->max_delay = 700000;
        tracksByInput.assign(input->nb_streams, -1);
        for (AVMediaType kind : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO})
        {
            const int index = av_find_best_stream(input, kind, -1, -1, nullptr, 0);
            if (index >= 0 && !AddTrack(index))
                return false;
        }
        if (tracks.empty() || avio_open(&output->pb, to.c_str(), AVIO_FLAG_WRITE) < 0)
            return false;
        return avformat_write_header(output, nullptr) >= 0;
    }

    bool AddTrack(int index)
    {
        const AVStream* from = input->streams[index];
        AVStream* stream = avformat_new_stream(output, nullptr);
        if (!stream || avcodec_parameters_copy(stream->codecpar, from->codecpar) < 0)
            return false;
        stream->codecpar->codec_tag = KeptTag(from->codecpar);
        stream->time_base = from->time_base;
        stream->avg_frame_rate = from->avg_frame_rate;
        tracksByInput[index] = static_cast<int>(tracks.size());
        tracks.push_back({index, stream});
        return true;
    }

    // The input's codec tag where the output's container takes it for the codec.
    unsigned KeptTag(const AVCodecParameters* from) const
    {
        const AVCodecTag* const* tags = output->oformat->codec_tag;
        unsigned unused = 0;
        const bool kept = !tags || av_codec_get_id(tags, from->codec_tag) == from->codec_id ||
                          !av_codec_get_tag2(tags, from->codec_id, &unused);
        return kept ? from->codec_tag : 0;
    }

    bool Packets()
    {
        AVPacket* packet = av_packet_alloc();
        bool ok = packet != nullptr;
        while (ok && !AllEnded() && av_read_frame(input, packet) >= 0)
        {
            const int track = tracksByInput[packet->stream_index];
            ok = track < 0 || CopyPacket(packet, tracks[track]);
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        return ok;
    }

    bool AllEnded() const
    {
        return std::all_of(tracks.begin(), tracks.end(), [](const Track& t) { return t.ended; });
    }

    bool CopyPacket(AVPacket* packet, Track& track)
    {
        const AVRational from = input->streams[track.input]->time_base;
        if (packet->dts == AV_NOPTS_VALUE)
            return false;
        const int64_t shift = av_rescale_q(offset, AV_TIME_BASE_Q, from);
        packet->dts += shift;
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts += shift;
        // A stream's copy starts at a key picture.
        if (track.copied == 0 && !(packet->flags & AV_PKT_FLAG_KEY))
            return true;
        if (how.recordSeconds >= 0.0 && av_rescale_q(packet->dts, from, AV_TIME_BASE_Q) >=
                                            std::llround(how.recordSeconds * AV_TIME_BASE))
        {
            track.ended = true;
            return true;
        }
        // Sound is timed by its decoding stamps.
        if (track.stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            packet->pts = packet->dts;
        av_packet_rescale_ts(packet, from, track.stream->time_base);
        packet->stream_index = track.stream->index;
        ++track.copied;
        return MuxAsFFmpeg(output, packet, track.lastDts);
    }

    bool Finish()
    {
        const bool trailer = av_write_trailer(output) >= 0;
        return avio_closep(&output->pb) >= 0 && trailer;
    }

    void Free()
    {
        avformat_close_input(&input);
        if (output)
        {
            if (output->pb)
                avio_closep(&output->pb);
            avformat_free_context(output);
            output = nullptr;
        }
        tracks.clear();
    }

    StreamCopy how;
    AVFormatContext* input = nullptr;
    AVFormatContext* output = nullptr;
    int64_t offset = 0;
    std::vector<Track> tracks;
    std::vector<int> tracksByInput;
};

inline bool CopyStreams(const std::string& from, const std::string& to, const StreamCopy& how = {})
{
    return StreamCopier().Copy(from, to, how);
}

// `ffmpeg -copyts -i from -c copy to`.
inline bool RemuxKeepingStamps(const std::string& from, const std::string& to)
{
    StreamCopy how;
    how.copyTimestamps = true;
    return CopyStreams(from, to, how);
}

// `ffmpeg -ss startSeconds -i from -t seconds -c copy to`.
inline bool CutAsFFmpeg(const std::string& from, const std::string& to, double startSeconds,
                        double seconds)
{
    StreamCopy how;
    how.seekSeconds = startSeconds;
    how.recordSeconds = seconds;
    return CopyStreams(from, to, how);
}

// `ffmpeg -f concat -i list.txt -c copy to`, the list naming `pieces` in order; it is written
// beside `to`, as `to` + ".txt".
inline bool ConcatAsFFmpeg(const std::vector<std::string>& pieces, const std::string& to)
{
    const std::string list = to + ".txt";
    {
        std::ofstream out(list);
        out << "ffconcat version 1.0\n";
        for (const std::string& piece : pieces)
        {
            std::string quoted;
            for (const char c : piece)
                quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
            out << "file '" << quoted << "'\n";
        }
        if (!out.flush())
            return false;
    }
    StreamCopy how;
    how.inputFormat = "concat";
    return CopyStreams(list, to, how);
}

// The file's length as FFmpeg's reader gives it (the concat demuxer plays the next piece from
// there); negative when it cannot be read.
inline double ReadDurationSeconds(const std::string& path)
{
    AVFormatContext* file = nullptr;
    if (avformat_open_input(&file, path.c_str(), nullptr, nullptr) < 0)
        return -1.0;
    double seconds = -1.0;
    if (avformat_find_stream_info(file, nullptr) >= 0 && file->duration != AV_NOPTS_VALUE)
        seconds = static_cast<double>(file->duration) / AV_TIME_BASE;
    avformat_close_input(&file);
    return seconds;
}

// `video` with its numbers and markers going on from content `seconds` long before it, whose
// last picture was `pictures` on.
inline VideoSpec GoingOn(VideoSpec video, int pictures, double seconds)
{
    video.pictureNumberBase += pictures;
    video.soundCoding.markerClockSeconds += seconds;
    return video;
}

// Adds `piece`, whose content plays from `fromSeconds` on, to what was played before it.
inline void PlayAfter(WrittenVideo& played, const WrittenVideo& piece, double fromSeconds)
{
    for (const double stamp : piece.pictureStamps)
        played.pictureStamps.push_back(stamp + fromSeconds);
    played.markedSeconds.insert(played.markedSeconds.end(), piece.markedSeconds.begin(),
                                piece.markedSeconds.end());
    played.soundSeconds = fromSeconds + piece.soundSeconds;
}

// Writes `recording` with the muxer's output_ts_offset set so that its first picture is stamped
// `stampedAt` on MPEG-TS's clock, 33 bits of 90 kHz that go round every 26.5 hours: MPEG-TS adds
// its own delay to every stamp, more where the first decoding stamp lies before 0, so the offset
// is found by writing once and moving it by what was missed. Where the first decoding stamp would
// lie before 0, the recording is written a round of the clock on, as a broadcast whose clock went
// round between its first decoding stamp and its first picture: the muxer keeps 33 bits of each.
inline bool WriteStampedFrom(const std::string& path, const VideoSpec& recording, double stampedAt,
                             WrittenVideo& written)
{
    constexpr double kClockRound = double(int64_t{1} << 33) / 90000;
    double offset = stampedAt;
    for (int pass = 0; pass < 3; ++pass)
    {
        VideoSpec stamped = recording;
        stamped.muxerOptions.emplace_back("output_ts_offset", std::to_string(offset));
        if (!WriteVideo(path, stamped, written))
            return false;
        const double first = FirstPictureStamp(path);
        if (std::isnan(first))
            return false;
        const double missed = std::remainder(stampedAt - first, kClockRound);
        if (std::abs(missed) < 1e-4)
            return true;
        const double decodedFirst = ReadPacketStamps(path, AVMEDIA_TYPE_VIDEO).front().dts;
        if (pass == 0 && stampedAt < first - decodedFirst)
            offset += kClockRound;
        else
            offset += missed;
    }
    return false;
}

// What a video holds end to end, in seconds: its pictures' lengths, or its pictures at its rate.
inline double ContentSeconds(const VideoSpec& video)
{
    if (!video.pictureSeconds.empty())
    {
        double seconds = 0.0;
        for (const double length : video.pictureSeconds)
            seconds += length;
        return seconds;
    }
    const AVRational rate =
        video.frameRate.num > 0 ? video.frameRate : AVRational{video.framesPerSecond, 1};
    return video.frameCount / av_q2d(rate);
}

inline int PictureCount(const VideoSpec& video)
{
    return video.pictureSeconds.empty() ? video.frameCount
                                        : static_cast<int>(video.pictureSeconds.size());
}

// One recording of a join: what it holds, and where its first picture is stamped against the
// first recording's first picture (the first's own is written as it is).
struct JoinedRecording
{
    VideoSpec video;
    double stampedAt = 0.0;
};

// Recordings (MPEG-TS, as `ffmpeg ... -output_ts_offset S rec.ts` writes them) joined byte for
// byte into `path` as `cat` joins them, each on its own clock; each goes on from the content of
// those before it in its numbers and markers, and its sound keeps its own delay against its
// picture (none: a recording without sound). `played` answers what the join holds played end to
// end: its pictures in turn, the markers written, and where the last sound ends. The recordings'
// files are `path` + ".recN.ts".
inline bool WriteJoined(const std::string& path, const std::vector<JoinedRecording>& recordings,
                        WrittenVideo& played)
{
    played = {};
    std::vector<std::string> parts;
    double firstStamp = 0.0;
    double start = 0.0;
    int pictures = 0;
    for (size_t at = 0; at < recordings.size(); ++at)
    {
        const VideoSpec recording = GoingOn(recordings[at].video, pictures, start);
        parts.push_back(path + ".rec" + std::to_string(at) + ".ts");
        WrittenVideo written;
        if (at == 0 ? !WriteVideo(parts.back(), recording, written)
                    : !WriteStampedFrom(parts.back(), recording,
                                        firstStamp + recordings[at].stampedAt, written))
            return false;
        if (at == 0)
            firstStamp = FirstPictureStamp(parts.back());
        const double soundEnd = played.soundSeconds;
        PlayAfter(played, written, start);
        played.soundSeconds = written.soundSeconds > 0.0
                                  ? start + recording.soundDelaySeconds + written.soundSeconds
                                  : soundEnd;
        start += ContentSeconds(recording);
        pictures += PictureCount(recording);
    }
    return !recordings.empty() && !std::isnan(firstStamp) && JoinFiles(path, parts);
}

// Recordings of `video`, one for each of `stampStarts`, joined as WriteJoined joins them. The
// recording's length must be whole seconds.
inline bool WriteJoinedRecordings(const std::string& path, const VideoSpec& video,
                                  const std::vector<double>& stampStarts, WrittenVideo& played)
{
    const double seconds = ContentSeconds(video);
    if (seconds != std::floor(seconds))
        return false;
    std::vector<JoinedRecording> recordings;
    for (const double stampedAt : stampStarts)
        recordings.push_back({video, stampedAt});
    return WriteJoined(path, recordings, played);
}

// A piece of a join: cut from `fromSeconds` on, `seconds` long (-ss and -t).
struct Cut
{
    double fromSeconds = 0.0;
    double seconds = 0.0;
};

// What a piece cut from `fromSeconds` of a source written as `written` plays from `startSeconds`
// of a join on: its pictures from the cut on, by the source's numbers, and the marked seconds of
// its sound clear of its ends (the lead-in before the cut is not content).
inline bool PieceContent(const std::string& piece, const WrittenVideo& written, double fromSeconds,
                         double startSeconds, WrittenVideo& content)
{
    const std::vector<PacketStamps> pictures = ReadPacketStamps(piece, AVMEDIA_TYPE_VIDEO);
    const std::vector<PacketStamps> sound = ReadPacketStamps(piece, AVMEDIA_TYPE_AUDIO);
    if (pictures.empty() || sound.empty())
        return false;
    content.pictureStamps.assign(written.pictureStamps.size(), std::nan(""));
    for (const PacketStamps& picture : pictures)
    {
        const double sourceTime = picture.pts + fromSeconds;
        const auto number = std::find_if(written.pictureStamps.begin(), written.pictureStamps.end(),
                                         [sourceTime](double stamp)
                                         { return std::abs(stamp - sourceTime) < 1e-3; });
        if (picture.pts >= -1e-3 && number != written.pictureStamps.end())
            content.pictureStamps[number - written.pictureStamps.begin()] = picture.pts;
    }
    double soundEnd = 0.0;
    for (const PacketStamps& packet : sound)
        soundEnd = std::max(soundEnd, packet.pts + packet.duration);
    content.soundSeconds = soundEnd;
    constexpr double kClear = 0.05;
    for (const int second : written.markedSeconds)
        if (second >= startSeconds + (fromSeconds > 0.0 ? kClear : 0.0) &&
            second + kMarkerSeconds <= startSeconds + soundEnd - kClear)
            content.markedSeconds.push_back(second);
    return true;
}

// Pieces cut as CutAsFFmpeg cuts them, each from its own source written from `video` (MP4) whose
// numbers and markers go on from the content before the piece, joined by ConcatAsFFmpeg into
// `path`. `played` answers what the join holds played end to end; the pictures of each piece's
// lead-in, stamped together at the join, are not content (NaN). The pieces' files are `path`
// + ".pieceN.mp4".
inline bool WriteJoinedCuts(const std::string& path, const VideoSpec& video,
                            const std::vector<Cut>& cuts, WrittenVideo& played)
{
    played = {};
    std::vector<std::string> pieces;
    double start = 0.0;
    for (size_t at = 0; at < cuts.size(); ++at)
    {
        const VideoSpec source =
            GoingOn(video, static_cast<int>(at) * video.frameCount, start - cuts[at].fromSeconds);
        const std::string name = path + ".piece" + std::to_string(at);
        pieces.push_back(name + ".mp4");
        WrittenVideo written;
        WrittenVideo content;
        if (!WriteVideo(name + ".source.mp4", source, written) ||
            !CutAsFFmpeg(name + ".source.mp4", pieces.back(), cuts[at].fromSeconds,
                         cuts[at].seconds) ||
            !PieceContent(pieces.back(), written, cuts[at].fromSeconds, start, content))
            return false;
        PlayAfter(played, content, start);
        const double length = ReadDurationSeconds(pieces.back());
        if (length <= 0.0)
            return false;
        start += length;
    }
    return ConcatAsFFmpeg(pieces, path);
}

} // namespace videotest
