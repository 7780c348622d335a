#pragma once

#include "platform/audio/WaveFormat.h"

#include <cstdint>
#include <vector>

namespace plat
{
// A streaming sound buffer: a ring of PCM that its owner keeps writing ahead of the play
// position, for sound too long to hold whole. While playing, the position advances on the
// platform clock at the format's rate, but never past what was written: the time it would have
// gone further is counted as starved (played as silence), and the sound that fell due meanwhile
// is skipped when it is written, so that playing goes on in step with the clock. A clock that
// reads earlier than before moves nothing. After the end is marked, playing stops where the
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
    // Sound that fell due while playing waited for it is taken and skipped. Nothing is taken
    // after the end was marked.
    uint32_t Write(const uint8_t* data, uint32_t bytes);
    // No more sound will be written.
    void MarkEnd();

    int32_t Play();
    int32_t Stop();
    int32_t GetStatus(uint32_t* status) const;
    int32_t SetVolume(int32_t hundredthsDb);
    int32_t GetVolume(int32_t* hundredthsDb) const;

    // Bytes since the start of the stream.
    uint64_t Written() const { return written; }
    uint64_t Played() const;
    uint64_t Starved() const;
    // The ring's bytes: stream byte n lies at n % Capacity() until it is overwritten.
    const std::vector<uint8_t>& Bytes() const { return ring; }

  private:
    // Only the device makes streams, after checking the format and the size.
    friend class SoundDevice;
    SoundStream(const WaveFormat& format, uint32_t capacity);

    void Advance() const;
    void Anchor() const;
    uint32_t Skip(uint32_t bytes);

    WaveFormat format;
    std::vector<uint8_t> ring;
    uint64_t written = 0;
    bool ended = false;
    int32_t volume = 0;
    // Mutable because reading the position catches it up with the clock.
    // The position is counted from an anchor that moves only when playing starts, waits for
    // sound or skips it, so no fraction of a sample is lost between readings; the time since is
    // added up reading by reading, so a clock that steps back adds nothing.
    mutable bool playing = false;
    mutable uint64_t played = 0;
    mutable uint64_t anchorPlayed = 0;
    mutable uint64_t millisecondsSinceAnchor = 0;
    mutable uint32_t lastTick = 0;
    mutable uint64_t starved = 0;
    // Starved bytes whose sound was not written, and so not skipped, yet.
    mutable uint64_t overdue = 0;
};
} // namespace plat
