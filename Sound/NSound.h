#pragma once

#include "Sound/PWaveFile.h"
#include "core/PObject.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundDevice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One sound effect: a WAVE file read whole into one sound buffer, optionally positioned in 3D.
// A sound that was made successfully is in the live-sound list until it is destroyed.
class CNSound : public IPObject
{
  public:
    CNSound(plat::SoundDevice* device, const std::string& path, int32_t is3D);
    ~CNSound() override;

    int32_t GetByteSize() const override { return 116; }
    std::string GetTypeName() const override { return "CNSound_" + path; }

    int32_t Play(uint32_t priority, uint32_t flags);
    int32_t Stop();
    void Rewind();
    bool IsPlaying() const;
    void SetFrequencyScale(float factor);
    int32_t ApplyVolume();
    int32_t SetVolume(float volume);
    int32_t FillBuffer(bool repeat);
    // 1 when the buffer was not lost, 0 once restored; an error when the device kept
    // refusing. `restored` is set only when the buffer came back.
    int32_t RestoreBuffer(bool* restored = nullptr);

    bool IsLoaded() const { return loaded; }
    const std::string& GetPath() const { return path; }
    uint32_t GetDataSize() const { return dataSize; }
    uint32_t GetBaseFrequency() const { return baseFrequency; }
    plat::SoundBuffer* GetBuffer() const { return buffer.get(); }
    // Null for a sound made without 3D control.
    plat::SoundBuffer3D* Get3DBuffer() const { return buffer3D; }
    plat::Sound3DParams& Get3DParams() { return params3D; }

    // Frame the shots last restarted the sound in; the sound itself never reads it.
    int32_t stamp = -1;

  private:
    void Create(plat::SoundDevice* device);
    void FillSilence(uint8_t* bytes, uint32_t count) const;

    std::unique_ptr<plat::SoundBuffer> buffer;
    uint32_t dataSize = 0;
    std::unique_ptr<CPWaveFile> wave;
    int32_t is3D = 0;
    uint32_t baseFrequency = 0;
    std::string path;
    bool loaded = false;
    plat::SoundBuffer3D* buffer3D = nullptr;
    plat::Sound3DParams params3D;
};

// How often a lost buffer is asked back before the sound gives up until its next use.
constexpr int kRestoreAttempts = 10;
constexpr uint32_t kRestoreWaitMs = 10;

// Stores the live-sound volume and applies it to every live sound.
void SetAllSoundsVolume(float volume);
float GetAllSoundsVolume();
// The live sounds in creation order; the list holds no references.
const std::vector<CNSound*>& GetLiveSounds();
