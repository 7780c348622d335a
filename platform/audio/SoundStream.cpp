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
        starved += reached - written;
    played = written;
    Anchor();
    playing = !ended;
}

void SoundStream::Anchor() const
{
    anchorPlayed = played;
    millisecondsSinceAnchor = 0;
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
    const uint32_t taken = std::min(bytes, Room()) / format.blockAlign * format.blockAlign;
    const uint32_t at = static_cast<uint32_t>(written % ring.size());
    const uint32_t first = std::min<uint32_t>(taken, Capacity() - at);
    std::memcpy(ring.data() + at, data, first);
    std::memcpy(ring.data(), data + first, taken - first);
    written += taken;
    return taken;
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
