#include "platform/audio/SoundStream.h"

#include "platform/Result.h"
#include "platform/audio/SoundBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat
{
namespace
{
// Sample frames no clock reading goes beyond: 2^50, thousands of years at any rate, so a
// position in bytes never overflows.
constexpr double kMaxClockFrames = 1125899906842624.0;
} // namespace

SoundStream::SoundStream(const WaveFormat& format, uint32_t capacity)
    : format(format), ring(capacity, 0)
{
}

uint64_t SoundStream::BytesAt(double seconds) const
{
    // A clock added up from steps in seconds lands a hair short of a whole sample as often as
    // on it; that hair is no reason to hold a sample back.
    constexpr double kRounding = 1e-6;
    const double frames =
        std::min(std::floor(seconds * format.samplesPerSec + kRounding), kMaxClockFrames);
    return static_cast<uint64_t>(frames) * format.blockAlign;
}

void SoundStream::FollowClock(double seconds)
{
    // NaN and times before the start fail the test and move nothing.
    if (!playing || !(seconds > 0.0))
        return;
    const uint64_t target = BytesAt(seconds);
    if (target <= due)
        return;
    const uint64_t waited = std::max(due, written);
    if (!ended && target > waited)
        starved += target - waited;
    due = target;
    if (PlayedOut())
        playing = false;
}

uint32_t SoundStream::Queued() const
{
    return written > due ? static_cast<uint32_t>(written - due) : 0;
}

uint64_t SoundStream::Played() const
{
    return std::min(due, written);
}

// The sound that fell due while playing waited for it is dropped as it comes: played late, it
// would leave the sound behind the clock, and behind the picture it goes with, for good.
uint32_t SoundStream::Write(const uint8_t* data, uint32_t bytes)
{
    if (ended || !data)
        return 0;
    const uint32_t whole = bytes / format.blockAlign * format.blockAlign;
    const uint32_t skipped =
        due > written ? static_cast<uint32_t>(std::min<uint64_t>(due - written, whole)) : 0;
    written += skipped;
    const uint32_t taken = std::min(whole - skipped, Room());
    const uint32_t at = static_cast<uint32_t>(written % ring.size());
    const uint32_t first = std::min<uint32_t>(taken, Capacity() - at);
    std::memcpy(ring.data() + at, data + skipped, first);
    std::memcpy(ring.data(), data + skipped + first, taken - first);
    written += taken;
    return skipped + taken;
}

void SoundStream::MarkEnd()
{
    ended = true;
    if (PlayedOut())
        playing = false;
}

int32_t SoundStream::Play()
{
    playing = !PlayedOut();
    return kOk;
}

int32_t SoundStream::Stop()
{
    playing = false;
    return kOk;
}

int32_t SoundStream::GetStatus(uint32_t* status) const
{
    if (!status)
        return kInvalidArg;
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
