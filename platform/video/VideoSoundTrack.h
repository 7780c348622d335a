#pragma once

#include "platform/Result.h"
#include "platform/audio/WaveFormat.h"

#include <cstdint>
#include <memory>
#include <string>

namespace plat
{

class VideoStream;

// The sound track of a video file, decoded a piece at a time, as it is asked for, into
// interleaved 16-bit PCM (mono or stereo; more channels are mixed down to two) at the rate the
// track opens with (8 kHz at least), whatever its later frames change to.
// What Read hands out lies on the video's one time line, which the picture shares: byte n of it
// is the sound due n / avgBytesPerSec seconds after the line's start. The decoded samples play
// on, one frame after another; the track's timestamps place its start, and only a difference
// from them that holds is followed: sound missing is silence at its time, sound repeated is
// dropped (see StampLine).
class VideoSoundTrack
{
  public:
    VideoSoundTrack();
    ~VideoSoundTrack();
    VideoSoundTrack(const VideoSoundTrack&) = delete;
    VideoSoundTrack& operator=(const VideoSoundTrack&) = delete;

    // The track of a file read for it alone: kOk, kVideoFileNotFound, kVideoInvalidFile (not a
    // container we read) or kVideoUnsupportedStream (no sound track we can decode).
    Result Open(const std::string& realPath);
    // The track of an open picture's file, read by the picture's reader: kOk, kVideoNotOpen or
    // kVideoUnsupportedStream.
    Result Open(const VideoStream& picture);
    // A failed open leaves the track closed; closing it drops its packets from the reader.
    void Close();
    bool IsOpen() const;
    // The PCM that Read hands out; an empty record while closed.
    const WaveFormat& GetFormat() const;

    // The next whole sample frames of the time line into `out`, at most `maxBytes`; answers the
    // bytes written: fewer than asked at the end of the track, or while the reader can take no
    // more of the file (its bound is full of the picture's packets, which the picture takes as
    // it plays).
    uint32_t Read(uint8_t* out, uint32_t maxBytes);
    bool AtEnd() const;

  private:
    struct Decoder;
    Result OpenReader(std::unique_ptr<Decoder> made);

    std::unique_ptr<Decoder> decoder;
    WaveFormat format;
};

} // namespace plat
