#include "Sound/NSound.h"

#include "Sound/PSoundErrors.h"
#include "Sound/PVolumeLaw.h"
#include "core/PErrorLog.h"
#include "core/PResult.h"
#include "core/PSettings.h"
#include "platform/audio/AudioResult.h"
#include "platform/clock/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr const char* kSoundSource = "Sound/NSound";
// Tag the error log receives for a refused buffer.
constexpr int32_t kCreateReportTag = 1;

std::vector<CNSound*> liveSounds;
float liveVolume = 0.0f;
} // namespace

void SetAllSoundsVolume(float volume)
{
    liveVolume = volume;
    for (CNSound* sound : liveSounds)
        sound->ApplyVolume();
}

float GetAllSoundsVolume()
{
    return liveVolume;
}

const std::vector<CNSound*>& GetLiveSounds()
{
    return liveSounds;
}

CNSound::CNSound(plat::SoundDevice* device, const std::string& soundPath, int32_t flag3D)
    : wave(std::make_unique<CPWaveFile>()), is3D(flag3D), path(soundPath)
{
    // A failed open leaves no format and no data, so the buffer is refused below.
    if (Failed(wave->Open(path, nullptr, kWaveModeRead)))
        GetErrorLog()->Write(0, "Could not read the sound " + path);
    dataSize = wave->GetDataSize();
    Create(device);
}

void CNSound::Create(plat::SoundDevice* device)
{
    plat::SoundBufferDesc desc;
    desc.flags = plat::kBufferCtrlFrequency | plat::kBufferCtrlVolume;
    if (is3D == 1)
    {
        desc.flags |= plat::kBufferCtrl3D;
        desc.algorithm = cfg::bitrate == 16 ? plat::Sound3DAlgorithm::HrtfFull
                                            : plat::Sound3DAlgorithm::HrtfLight;
    }
    desc.bufferBytes = dataSize;
    if (const plat::WaveFormat* format = wave->GetFormat())
        desc.format = *format;

    const int32_t created = device ? device->CreateSoundBuffer(desc, &buffer) : plat::kInvalidArg;
    if (Failed(created))
    {
        ReportSoundError(kSoundSource, __LINE__, created, kCreateReportTag);
        return;
    }
    FillBuffer(false);
    buffer->SetCurrentPosition(0);

    buffer3D = buffer->Get3D();
    // Only a buffer made with 3D control has the interface, whatever flag the caller passed.
    if (is3D != 0 && buffer3D)
    {
        params3D.size = plat::kSound3DParamsSize;
        buffer3D->GetAllParameters(&params3D);
        params3D.mode = plat::kSound3DModeNormal;
        buffer3D->SetAllParameters(params3D, plat::kSound3DImmediate);
    }

    liveSounds.push_back(this);
    loaded = true;
    ApplyVolume();
}

CNSound::~CNSound()
{
    buffer3D = nullptr;
    buffer.reset();
    wave.reset();
    if (loaded)
        liveSounds.erase(std::remove(liveSounds.begin(), liveSounds.end(), this), liveSounds.end());
}

void CNSound::FillSilence(uint8_t* bytes, uint32_t count) const
{
    const plat::WaveFormat* format = wave->GetFormat();
    const uint8_t silence = format && format->bitsPerSample == 8 ? 0x80 : 0x00;
    std::memset(bytes, silence, count);
}

int32_t CNSound::FillBuffer(bool repeat)
{
    if (!buffer)
        return 0;
    RestoreBuffer();

    plat::SoundLock lock;
    const int32_t locked = buffer->Lock(0, dataSize, &lock);
    if (Failed(locked))
    {
        ReportSoundError(kSoundSource, __LINE__, locked);
        return locked;
    }

    uint32_t filled = 0;
    wave->ResetToData();
    wave->Read(lock.first, lock.firstBytes, &filled);
    // Repeating stops when a pass yields nothing, so empty data cannot spin forever.
    uint32_t got = filled;
    while (repeat && filled < lock.firstBytes && got > 0)
    {
        wave->ResetToData();
        got = 0;
        wave->Read(lock.first + filled, lock.firstBytes - filled, &got);
        filled += got;
    }
    FillSilence(lock.first + filled, lock.firstBytes - filled);
    buffer->Unlock(lock);

    const int32_t read = buffer->GetFrequency(&baseFrequency);
    if (Failed(read))
        ReportSoundError(kSoundSource, __LINE__, read);
    return 0;
}

int32_t CNSound::RestoreBuffer(bool* restored)
{
    if (!buffer)
        return 0;
    if (restored)
        *restored = false;
    uint32_t status = 0;
    buffer->GetStatus(&status);
    if (!(status & plat::kBufferStatusLost))
        return 1;

    // The device may keep the buffer for a long time; give up after a few tries and let the
    // next play or refill try again.
    int32_t result = plat::kAudioBufferLost;
    for (int attempt = 0; attempt < kRestoreAttempts; ++attempt)
    {
        if (attempt > 0 && result == plat::kAudioBufferLost)
            plat::Sleep(kRestoreWaitMs);
        result = buffer->Restore();
        if (!Failed(result))
        {
            if (restored)
                *restored = true;
            return 0;
        }
    }
    ReportSoundError(kSoundSource, __LINE__, result);
    return result;
}

int32_t CNSound::Play(uint32_t priority, uint32_t flags)
{
    if (!buffer)
        return 0;
    bool restored = false;
    RestoreBuffer(&restored);
    if (restored)
    {
        FillBuffer(false);
        Rewind();
    }
    const int32_t set = buffer->SetFrequency(baseFrequency);
    if (Failed(set))
    {
        ReportSoundError(kSoundSource, __LINE__, set);
        return 0;
    }
    return buffer->Play(priority, flags);
}

int32_t CNSound::Stop()
{
    return buffer ? buffer->Stop() : 0;
}

void CNSound::Rewind()
{
    if (buffer)
        buffer->SetCurrentPosition(0);
}

bool CNSound::IsPlaying() const
{
    uint32_t status = 0;
    return buffer && !Failed(buffer->GetStatus(&status)) && (status & plat::kBufferStatusPlaying);
}

void CNSound::SetFrequencyScale(float factor)
{
    if (!buffer)
        return;
    // The product is a float, as the factor is: 8000 x 0.501 gives 4008 Hz, where a double
    // product of the same float factor falls just short. A factor that does not give a
    // frequency at all is passed on as one the device refuses.
    const float hertz = std::trunc(float(baseFrequency) * factor);
    const bool representable = std::isfinite(hertz) && hertz >= 0.0f && hertz < 4294967296.0f;
    const int32_t set = buffer->SetFrequency(representable ? uint32_t(hertz) : UINT32_MAX);
    if (Failed(set))
        ReportSoundError(kSoundSource, __LINE__, set);
}

int32_t CNSound::ApplyVolume()
{
    return SetVolume(liveVolume);
}

int32_t CNSound::SetVolume(float volume)
{
    if (!buffer)
        return 0;
    const int32_t set = buffer->SetVolume(VolumeToAttenuation(volume));
    if (Failed(set))
    {
        ReportSoundError(kSoundSource, __LINE__, set);
        return 0;
    }
    return set;
}
