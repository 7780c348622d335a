#pragma once

#include "platform/audio/WaveFormat.h"

#include <cstdint>
#include <vector>

namespace plat
{
// A streaming sound buffer: a ring of PCM that its owner keeps writing ahead of the play
// position, for sound too long to hold whole. Its position follows the clock it is given (the
// time on the sound's own line, from its first byte), forward only and only while playing, but
// never past what was written: the time it would have gone further is counted as starved
// (played as silence), and the sound that fell due meanwhile is skipped when it is written, so
// that playing goes on in step with the clock. After the end is marked, playing stops where the
// written sound ends. No audio output is opened.
class SoundStream
{
  public:
    const WaveFormat& Format() const { return format; }
    uint32_t Capacity() const { return static_cast<uint32_t>(ring.size()); }
    // Written and not yet played.
    uint32_t Queued() const;
    // What can be written without overwriting anything still to play.
    uint32_t Room() const { return Capacity() - Queued(); }

    // Appends whole sample frames, no more than there is room for; answers the bytes taken.
    // Sound whose time the clock has passed is taken and skipped. Nothing is taken after the
    // end was marked.
    uint32_t Write(const uint8_t* data, uint32_t bytes);
    // No more sound will be written.
    void MarkEnd();

    // Moves the play position to `seconds` on the sound's line while playing; a time earlier
    // than one given before, or one given while stopped, moves nothing.
    void FollowClock(double seconds);

    int32_t Play();
    int32_t Stop();
    int32_t GetStatus(uint32_t* status) const;
    int32_t SetVolume(int32_t hundredthsDb);
    int32_t GetVolume(int32_t* hundredthsDb) const;

    // Bytes since the start of the stream.
    uint64_t Written() const { return written; }
    uint64_t Played() const;
    uint64_t Starved() const { return starved; }
    // The ring's bytes: stream byte n lies at n % Capacity() until it is overwritten.
    const std::vector<uint8_t>& Bytes() const { return ring; }

  private:
    // Only the device makes streams, after checking the format and the size.
    friend class SoundDevice;
    SoundStream(const WaveFormat& format, uint32_t capacity);

    uint64_t BytesAt(double seconds) const;
    bool PlayedOut() const { return ended && due >= written; }

    WaveFormat format;
    std::vector<uint8_t> ring;
    uint64_t written = 0;
    // Where the clock has taken the play position; past `written` while starved.
    uint64_t due = 0;
    uint64_t starved = 0;
    bool ended = false;
    bool playing = false;
    int32_t volume = 0;
};
} // namespace plat
