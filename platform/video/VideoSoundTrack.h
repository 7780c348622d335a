#pragma once

#include "platform/Result.h"
#include "platform/audio/WaveFormat.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace plat
{

// The sound track of a video file, decoded a piece at a time, as it is asked for, into
// interleaved 16-bit PCM (mono or stereo; more channels are mixed down to two) at the rate the
// track opens with, whatever its later frames change to. It reads the file on its own, so the
// sound can run ahead of the picture without holding the picture's packets, and a track of any
// length costs the same to open.
class VideoSoundTrack
{
  public:
    VideoSoundTrack();
    ~VideoSoundTrack();
    VideoSoundTrack(const VideoSoundTrack&) = delete;
    VideoSoundTrack& operator=(const VideoSoundTrack&) = delete;

    // kOk, kVideoFileNotFound, kVideoInvalidFile (not a container we read) or
    // kVideoUnsupportedStream (no sound track we can decode). A failed open leaves the track
    // closed.
    Result Open(const std::string& realPath);
    bool IsOpen() const;
    // The PCM that Read hands out; an empty record while closed.
    const WaveFormat& GetFormat() const;

    // Decodes the next whole sample frames into `out`, at most `maxBytes`, reading the file no
    // further than its other streams' packets timed up to `readUntil` (seconds from its
    // start); answers the bytes written, fewer than asked at the end of the track or when the
    // rest of it lies past that limit.
    uint32_t Read(uint8_t* out, uint32_t maxBytes,
                  double readUntil = std::numeric_limits<double>::infinity());
    bool AtEnd() const;

  private:
    struct Decoder;
    std::unique_ptr<Decoder> decoder;
    WaveFormat format;
};

} // namespace plat
