#include "platform/audio/SoundStream.h"

#include "platform/Result.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/clock/Clock.h"

#include <algorithm>
#include <cstring>

namespace plat
{
SoundStream::SoundStream(const WaveFormat& format, uint32_t capacity)
    : format(format), ring(capacity, 0)
{
}

void SoundStream::Advance() const
{
    if (!playing)
        return;
    // Only time that moved forward since the last reading counts, modulo 2^32 so that the
    // count's wrap is no jump: a clock that reads earlier than before would move the position
    // back, and the ring would then claim to hold more than it can.
    const uint32_t now = GetMilliseconds();
    const uint32_t step = now - lastTick;
    lastTick = now;
    if (static_cast<int32_t>(step) > 0)
        millisecondsSinceAnchor += step;
    const uint64_t frames = millisecondsSinceAnchor * format.samplesPerSec / 1000;
    const uint64_t reached = anchorPlayed + frames * format.blockAlign;
    if (reached < written || (reached == written && !ended))
    {
        played = reached;
        return;
    }
    if (!ended)
    {
        starved += reached - written;
        overdue += reached - written;
    }
    played = written;
    Anchor();
    playing = !ended;
}

void SoundStream::Anchor() const
{
    anchorPlayed = played;
    millisecondsSinceAnchor = 0;
}

// The sound that fell due while playing waited for it is dropped as it comes: played late, it
// would leave the sound behind the clock, and behind the picture it goes with, for good.
uint32_t SoundStream::Skip(uint32_t bytes)
{
    Advance();
    const uint32_t skipped = static_cast<uint32_t>(std::min<uint64_t>(overdue, bytes));
    if (skipped == 0)
        return 0;
    // Nothing is queued while sound is overdue: playing waits at the written end.
    overdue -= skipped;
    written += skipped;
    played = written;
    Anchor();
    return skipped;
}

uint32_t SoundStream::Queued() const
{
    Advance();
    return static_cast<uint32_t>(written - played);
}

uint64_t SoundStream::Played() const
{
    Advance();
    return played;
}

uint64_t SoundStream::Starved() const
{
    Advance();
    return starved;
}

uint32_t SoundStream::Write(const uint8_t* data, uint32_t bytes)
{
    if (ended || !data)
        return 0;
    const uint32_t skipped = Skip(bytes / format.blockAlign * format.blockAlign);
    const uint32_t taken =
        std::min(bytes - skipped, Room()) / format.blockAlign * format.blockAlign;
    const uint32_t at = static_cast<uint32_t>(written % ring.size());
    const uint32_t first = std::min<uint32_t>(taken, Capacity() - at);
    std::memcpy(ring.data() + at, data + skipped, first);
    std::memcpy(ring.data(), data + skipped + first, taken - first);
    written += taken;
    return skipped + taken;
}

void SoundStream::MarkEnd()
{
    // Time already waited for sound stays counted as starved.
    Advance();
    ended = true;
}

int32_t SoundStream::Play()
{
    Advance();
    Anchor();
    lastTick = GetMilliseconds();
    playing = true;
    return kOk;
}

int32_t SoundStream::Stop()
{
    Advance();
    playing = false;
    return kOk;
}

int32_t SoundStream::GetStatus(uint32_t* status) const
{
    if (!status)
        return kInvalidArg;
    Advance();
    *status = playing ? kBufferStatusPlaying : 0;
    return kOk;
}

int32_t SoundStream::SetVolume(int32_t hundredthsDb)
{
    if (hundredthsDb < kVolumeMin || hundredthsDb > kVolumeMax)
        return kInvalidArg;
    volume = hundredthsDb;
    return kOk;
}

int32_t SoundStream::GetVolume(int32_t* hundredthsDb) const
{
    if (!hundredthsDb)
        return kInvalidArg;
    *hundredthsDb = volume;
    return kOk;
}
} // namespace plat
