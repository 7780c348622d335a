#pragma once

// Files as FFmpeg's ordinary commands write them, for the players' tests: slideshows of photos
// over music shorter or longer than the pictures, in each container with the codecs asked for
// or with the container's own (MPEG-2 and MP2 in MPEG-TS), pictures of their own lengths from a
// concat list, recordings joined with `cat` on clocks of their own (one's sound starting late,
// one without sound), music moved later with -itsoffset, and a recording at a high data rate
// whose sound has a hole. The comments give what the tool wrote for the same input; the checks in
// VideoTestFilesTest.cpp read it back.

#include "tests/platform/video/TestVideoEdits.h"

#include <string>
#include <vector>

namespace videotest
{

// The photographs' size.
constexpr int kPhotoWidth = 640;
constexpr int kPhotoHeight = 480;

// `video` with photographs of 640 x 480 for pictures.
inline VideoSpec WithPhotos(VideoSpec video)
{
    video.width = kPhotoWidth;
    video.height = kPhotoHeight;
    video.photos = true;
    return video;
}

// The music as a 256 kb/s AAC track: stereo at 48 kHz, of which 16 s is coded and the rest
// written from its packets (the tone and the markers go on unbroken).
inline VideoSpec WithAacAt256(VideoSpec video)
{
    video.soundCodec = AV_CODEC_ID_AAC;
    video.soundCoding.bitRate = 256000;
    video.soundCoding.loopSeconds = 16;
    return video;
}

// `ffmpeg -framerate 1/EVERY -i img%d.png -i music.wav -c:v libx264 -c:a C out`: `pictures`
// photographs EVERY s apart over `musicSeconds` of stereo music. x264's default holds all 25 of
// 25 pictures back until its input ends, so the muxer stores them after the sound but the last
// 10 s it holds for interleaving, or by their time beside the sound after the music's end.
// With 150 s of PCM under 300 s of pictures into Matroska the tool stored the first 14 after
// 6,563 sound packets (140 s), at byte 26,929,274, then one more beside the last sound, the rest
// after it.
inline VideoSpec PhotoSlideshow(int pictures, int every, double musicSeconds, const char* container,
                                AVCodecID sound)
{
    return WithPhotos(AsFFmpegEncodes(pictures, {1, every}, musicSeconds, container, sound));
}

// `ffmpeg -framerate 1/EVERY -i img%d.png -i music.wav out.ts`: no codec named, so the
// container's own, MPEG-2 at its defaults (200 kb/s, a key picture every 12, no B-frames) and
// MP2 (384 kb/s stereo, its first packet 481 samples before 0). MPEG-2 has no rate of 1/12 fps:
// the tool opens it at the nearest it lists, 24000/32032 (0.749 fps), whose ticks stamp the
// pictures 9 ticks (12.012 s) apart; the encoder stamps each picture's decoding one picture
// before its time, and the muxer moves both streams on by that much. From five pictures 1/12 s
// over 40 s of music the tool wrote pictures at 13.412 s + 12.012 s each, decoding at 1.4 s +
// 12.012 s each, and the sound from 13.401978 s.
inline VideoSpec Mpeg2Slideshow(int pictures, int every, double musicSeconds)
{
    VideoSpec video =
        AsFFmpegEncodes(pictures, {1, every}, musicSeconds, "mpegts", AV_CODEC_ID_MP2);
    video.pictureCodec = AV_CODEC_ID_MPEG2VIDEO;
    video.x264Preset = nullptr;
    video.encoderRate = {24000, 32032};
    return video;
}

// `ffmpeg -f concat -i list.txt -i music.wav out.ts`, the list naming each picture with its
// length (`file imgN.png` / `duration D`): the concat demuxer stamps each picture at the sum of
// those before it on a 1/25 s time base, and MPEG-2 stamps each picture's decoding at the one
// before's time, the first's one picture's length before it. From 3, 20, 7.5, 5 and 4 s
// without music the tool wrote pictures at 4.4, 7.4, 27.4, 34.92 and 39.92 s (7.5 s rounds to
// the 1/25 s grid), decoding at 1.4, 4.4, 7.4, 27.4 and 34.92 s.
inline VideoSpec ConcatSlideshow(const std::vector<double>& lengths, double musicSeconds)
{
    VideoSpec video = AsFFmpegEncodes(0, {25, 1}, musicSeconds, "mpegts", AV_CODEC_ID_MP2);
    video.pictureSeconds = lengths;
    video.pictureCodec = AV_CODEC_ID_MPEG2VIDEO;
    video.x264Preset = nullptr;
    return video;
}

// A recording as RecordingAsFFmpeg writes it whose sound starts `late` seconds after its
// picture and ends with it, as a recording cut from a broadcast starts.
inline VideoSpec RecordingWithLateSound(double seconds, double late)
{
    VideoSpec video = RecordingAsFFmpeg(seconds, "mpegts");
    video.soundDelaySeconds = late;
    video.soundParts[0].seconds = seconds - late;
    return video;
}

// The same without sound (`-an`).
inline VideoSpec RecordingWithoutSound(double seconds)
{
    VideoSpec video = RecordingAsFFmpeg(seconds, "mpegts");
    video.soundParts.clear();
    return video;
}

// `ffmpeg -framerate 1/EVERY -i img%d.png -itsoffset LATE -i music.wav -c:v libx264 -c:a aac
// out`: the music moved `late` seconds on. x264 holds the pictures back behind more sound than
// FFmpeg's opening reads, which then reports the picture stream's start as the file's, the
// sound's. From 25 pictures 1/12 s over 300 s of music moved 1.3 s on, the tool stored the
// first picture at byte 4,734,823 of the Matroska file, stamped 0, and FFmpeg reported both
// streams and the file to start at 1.279 s (the sound's priming 21 ms before 1.3 s); in
// MPEG-TS, the first picture stamped 1.4 s and all three starts 2.678667 s.
inline VideoSpec SlideshowWithLateMusic(int pictures, int every, double musicSeconds, double late,
                                        const char* container)
{
    VideoSpec video = AsFFmpegEncodes(pictures, {1, every}, musicSeconds, container,
                                      AV_CODEC_ID_AAC, "medium", 1);
    video.soundDelaySeconds = late;
    return video;
}

// A recording at `megabits` a second (filler in each picture) over mono AAC, whose sound has a
// hole: the muxer stores the sound after it beside the pictures of its time.
inline VideoSpec FastRecordingWithHole(double seconds, double megabits, SoundGap hole)
{
    VideoSpec video = RecordingAsFFmpeg(seconds, "matroska");
    video.pictureFillerBytes = static_cast<int>(megabits * 1e6 / 8 / 25);
    video.soundGaps = {hole};
    return video;
}

} // namespace videotest
