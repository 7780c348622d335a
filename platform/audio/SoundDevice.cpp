/*
 * Checks what callers ask for and then builds sound buffers and streams through one shared
 * creation step. Both create calls empty the caller's pointer before checking, so a failure leaves
 * it null and any object it held is gone. Refusals asked for are used up only by requests that
 * passed the checks.
 */
#include "platform/audio/SoundDevice.h"

#include "platform/audio/AudioResult.h"

#include <new>

namespace plat
{
namespace
{
bool ValidPcmFormat(const WaveFormat& format)
{
    // Stereo at 16 bits needs a blockAlign of 2 * 16 / 8 = 4. A format that passes has a
    // blockAlign of at least 1, which the stream size check relies on when dividing by it.
    const bool sampleSize = format.bitsPerSample == 8 || format.bitsPerSample == 16;
    return format.formatTag == kWaveFormatPcm && format.channels >= 1 && sampleSize &&
           format.blockAlign == format.channels * format.bitsPerSample / 8 &&
           format.samplesPerSec >= kFrequencyMin && format.samplesPerSec <= kFrequencyMax;
}

int32_t CheckDescription(const SoundBufferDesc& desc)
{
    const bool has3D = (desc.flags & kBufferCtrl3D) != 0;
    // The missing format is caught first because the later checks dereference it.
    if (!desc.format || desc.bufferBytes < kBufferBytesMin || desc.bufferBytes > kBufferBytesMax)
        return kInvalidArg;
    if (!has3D && desc.algorithm != Sound3DAlgorithm::Default)
        return kInvalidArg;
    if (!ValidPcmFormat(*desc.format))
        return kAudioBadFormat;
    // Positioning needs a mono source.
    if (has3D && desc.format->channels != 1)
        return kInvalidArg;
    return kOk;
}
} // namespace

template <typename Made, typename... Arguments>
int32_t SoundDevice::Make(std::unique_ptr<Made>* made, const Arguments&... arguments)
{
    if (creationsToRefuse > 0)
    {
        --creationsToRefuse;
        return kOutOfMemory;
    }
    try
    {
        // Plain new is used because the constructors are private and open to this class as a
        // friend, which std::make_unique is not.
        made->reset(new Made(arguments...));
    }
    catch (const std::bad_alloc&)
    {
        return kOutOfMemory;
    }
    return kOk;
}

int32_t SoundDevice::CreateSoundBuffer(const SoundBufferDesc& desc,
                                       std::unique_ptr<SoundBuffer>* buffer)
{
    if (!buffer)
        return kInvalidArg;
    buffer->reset();
    const int32_t check = CheckDescription(desc);
    if (Failed(check))
        return check;
    return Make(buffer, desc);
}

int32_t SoundDevice::CreateSoundStream(const WaveFormat& format, uint32_t bytes,
                                       std::unique_ptr<SoundStream>* stream)
{
    if (!stream)
        return kInvalidArg;
    stream->reset();
    if (!ValidPcmFormat(format))
        return kAudioBadFormat;
    // With 4-byte frames 4096 bytes pass and 4098 do not.
    if (bytes < kBufferBytesMin || bytes > kBufferBytesMax || bytes % format.blockAlign != 0)
        return kInvalidArg;
    return Make(stream, format, bytes);
}
} // namespace plat
