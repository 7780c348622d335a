/*
 * Holds PCM bytes in memory and works out a play cursor from the millisecond clock, with nothing
 * running in the background to move it. The state is a position and the tick it was taken at:
 * Advance settles wraps and ends, Cursor adds the time since, and Anchor stores the result as a
 * new starting pair. Code that changes the rate, the looping or the position anchors first. A lost
 * buffer refuses Lock and Play until Restore succeeds.
 */
#include "platform/audio/SoundBuffer.h"

#include "platform/audio/AudioResult.h"
#include "platform/clock/Clock.h"

#include <algorithm>
#include <cmath>

namespace plat
{
namespace
{
// What a restored buffer holds before it is refilled: its old contents are gone.
constexpr uint8_t kRestoredGarbage = 0xA5;

// Infinity would pass the comparison alone, so it is ruled out separately; zero, negatives and NaN
// fail too.
bool ValidDistance(float value)
{
    return std::isfinite(value) && value > 0.0f;
}
} // namespace

int32_t SoundBuffer3D::GetAllParameters(Sound3DParams* params) const
{
    if (!params || params->size != kSound3DParamsSize)
        return kInvalidArg;
    *params = current;
    return kOk;
}

int32_t SoundBuffer3D::SetAllParameters(const Sound3DParams& params, uint32_t apply)
{
    // All checks come before the first store, so one bad field leaves the earlier parameters and
    // the deferred flag as they were.
    const bool valid = params.size == kSound3DParamsSize && apply <= kSound3DDeferred &&
                       params.insideConeAngle <= 360 && params.outsideConeAngle <= 360 &&
                       params.coneOutsideVolume >= kVolumeMin &&
                       params.coneOutsideVolume <= kVolumeMax &&
                       ValidDistance(params.minDistance) && ValidDistance(params.maxDistance) &&
                       params.mode <= kSound3DModeDisable;
    if (!valid)
        return kInvalidArg;
    // Deferred parameters are stored at once too, and GetAllParameters returns them straight away;
    // only the flag tells the two cases apart.
    current = params;
    deferred = apply == kSound3DDeferred;
    return kOk;
}

SoundBuffer::SoundBuffer(const SoundBufferDesc& description)
    : desc(description), bytes(description.bufferBytes, 0)
{
    if (desc.flags & kBufferCtrl3D)
        sound3D = std::make_unique<SoundBuffer3D>();
}

uint64_t SoundBuffer::BytesPerSecond() const
{
    // The device refuses a description without a format, so the dereference holds. 22050 Hz with
    // 2-byte frames gives 44100 bytes per second.
    const WaveFormat& format = *desc.format;
    const uint32_t hertz = frequency == kFrequencyOriginal ? format.samplesPerSec : frequency;
    return uint64_t(hertz) * format.blockAlign;
}

// The cursor is the position at the last anchor plus the bytes played since, wrapping when
// looping; a single play ends at the buffer's end and leaves the cursor at the start. The anchor
// moves only when playback changes, so slow buffers lose no fraction of a byte.
void SoundBuffer::Advance() const
{
    if (!playing)
        return;
    const uint32_t now = GetMilliseconds();
    // Unsigned subtraction keeps the elapsed time right when the tick counter wraps between two
    // readings. Dividing last keeps precision: 15 ms at 44100 bytes per second is 661 bytes, not
    // 15 times 44.
    const uint64_t reached = position + uint64_t(now - lastTick) * BytesPerSecond() / 1000;
    if (reached < bytes.size())
        return;
    if (looping)
    {
        // A 44100-byte buffer that reached 66150 goes on from 22050. The tick moves along with it,
        // or the same time would be counted again.
        position = static_cast<uint32_t>(reached % bytes.size());
        lastTick = now;
        return;
    }
    playing = false;
    position = 0;
}

uint32_t SoundBuffer::Cursor() const
{
    Advance();
    if (!playing)
        return position;
    const uint32_t elapsed = GetMilliseconds() - lastTick;
    return static_cast<uint32_t>(position + uint64_t(elapsed) * BytesPerSecond() / 1000);
}

void SoundBuffer::Anchor()
{
    position = Cursor();
    lastTick = GetMilliseconds();
}

int32_t SoundBuffer::Lock(uint32_t offset, uint32_t count, SoundLock* lock)
{
    if (!lock || offset >= bytes.size() || count == 0 || count > bytes.size())
        return kInvalidArg;
    if (lost)
        return kAudioBufferLost;
    if (failLocks)
        return kAudioInvalidCall;
    *lock = {};
    lock->first = bytes.data() + offset;
    // In a 1000-byte buffer, 300 bytes from offset 900 become 100 bytes there and 200 at the
    // start. Without a wrap the second part stays null and empty.
    lock->firstBytes = std::min<uint32_t>(count, bytes.size() - offset);
    if (lock->firstBytes < count)
    {
        lock->second = bytes.data();
        lock->secondBytes = count - lock->firstBytes;
    }
    return kOk;
}

int32_t SoundBuffer::Unlock(const SoundLock& lock)
{
    // Lock hands out pointers straight into the buffer, so there is nothing to copy back here.
    return lock.first ? kOk : kInvalidArg;
}

int32_t SoundBuffer::Play(uint32_t priority, uint32_t flags)
{
    if (lost)
        return kAudioBufferLost;
    // Settles the time so far under the old looping flag, so it must precede the change. It also
    // renews the tick, so that time spent stopped does not count as played.
    Anchor();
    lastPriority = priority;
    looping = (flags & kPlayLooping) != 0;
    playing = true;
    return kOk;
}

int32_t SoundBuffer::Stop()
{
    // Once playing is false, Cursor answers with the stored position, so the point reached has to
    // be saved first.
    Anchor();
    playing = false;
    return kOk;
}

int32_t SoundBuffer::SetCurrentPosition(uint32_t newPosition)
{
    if (newPosition >= bytes.size())
        return kInvalidArg;
    // The position is replaced at once; the fresh tick is what counts, as an old one would put a
    // playing buffer ahead of newPosition.
    Anchor();
    position = newPosition;
    return kOk;
}

int32_t SoundBuffer::GetCurrentPosition(uint32_t* play) const
{
    if (!play)
        return kInvalidArg;
    *play = Cursor();
    return kOk;
}

int32_t SoundBuffer::GetStatus(uint32_t* status) const
{
    if (!status)
        return kInvalidArg;
    // A single play that has run out since the last call is noticed here, so it is not reported as
    // still playing.
    Advance();
    *status = 0;
    if (playing)
        *status |= kBufferStatusPlaying | (looping ? kBufferStatusLooping : 0);
    if (lost)
        *status |= kBufferStatusLost;
    return kOk;
}

int32_t SoundBuffer::SetVolume(int32_t hundredthsDb)
{
    if (!(desc.flags & kBufferCtrlVolume))
        return kAudioControlUnavailable;
    if (hundredthsDb < kVolumeMin || hundredthsDb > kVolumeMax)
        return kInvalidArg;
    volume = hundredthsDb;
    return kOk;
}

int32_t SoundBuffer::GetVolume(int32_t* hundredthsDb) const
{
    if (!(desc.flags & kBufferCtrlVolume))
        return kAudioControlUnavailable;
    if (!hundredthsDb)
        return kInvalidArg;
    *hundredthsDb = volume;
    return kOk;
}

int32_t SoundBuffer::SetPan(int32_t newPan)
{
    if (!(desc.flags & kBufferCtrlPan))
        return kAudioControlUnavailable;
    if (newPan < kPanLeft || newPan > kPanRight)
        return kInvalidArg;
    pan = newPan;
    return kOk;
}

int32_t SoundBuffer::GetPan(int32_t* result) const
{
    if (!(desc.flags & kBufferCtrlPan))
        return kAudioControlUnavailable;
    if (!result)
        return kInvalidArg;
    *result = pan;
    return kOk;
}

int32_t SoundBuffer::SetFrequency(uint32_t hertz)
{
    if (!(desc.flags & kBufferCtrlFrequency))
        return kAudioControlUnavailable;
    if (hertz != kFrequencyOriginal && (hertz < kFrequencyMin || hertz > kFrequencyMax))
        return kInvalidArg;
    // Time already played must be counted at the old rate; otherwise doubling the rate would also
    // double the bytes since the last anchor.
    Anchor();
    frequency = hertz;
    return kOk;
}

int32_t SoundBuffer::GetFrequency(uint32_t* hertz) const
{
    if (!(desc.flags & kBufferCtrlFrequency))
        return kAudioControlUnavailable;
    if (!hertz)
        return kInvalidArg;
    *hertz = frequency == kFrequencyOriginal ? desc.format->samplesPerSec : frequency;
    return kOk;
}

int32_t SoundBuffer::Restore()
{
    if (!lost)
        return kOk;
    if (restoresToRefuse > 0)
    {
        --restoresToRefuse;
        return kAudioBufferLost;
    }
    // Playback stays stopped after a restore: the caller refills the bytes and calls Play again.
    lost = false;
    std::fill(bytes.begin(), bytes.end(), kRestoredGarbage);
    return kOk;
}

void SoundBuffer::MakeLost()
{
    playing = false;
    lost = true;
}
} // namespace plat
