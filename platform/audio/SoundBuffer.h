#pragma once

#include "platform/audio/WaveFormat.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace plat
{
// Creation flags of a sound buffer: which controls it offers.
constexpr uint32_t kBufferCtrl3D = 0x10;
constexpr uint32_t kBufferCtrlFrequency = 0x20;
constexpr uint32_t kBufferCtrlPan = 0x40;
constexpr uint32_t kBufferCtrlVolume = 0x80;

// Status bits and play flags.
constexpr uint32_t kBufferStatusPlaying = 1;
constexpr uint32_t kBufferStatusLost = 2;
constexpr uint32_t kBufferStatusLooping = 4;
constexpr uint32_t kPlayLooping = 1;

// Ranges the device accepts.
constexpr int32_t kVolumeMin = -10000;
constexpr int32_t kVolumeMax = 0;
constexpr int32_t kPanLeft = -10000;
constexpr int32_t kPanRight = 10000;
constexpr uint32_t kFrequencyOriginal = 0;
constexpr uint32_t kFrequencyMin = 100;
constexpr uint32_t kFrequencyMax = 200000;
constexpr uint32_t kBufferBytesMin = 4;
constexpr uint32_t kBufferBytesMax = 0x0FFFFFFF;

enum class Sound3DAlgorithm
{
    Default,
    NoVirtualization,
    HrtfFull,
    HrtfLight
};

struct SoundBufferDesc
{
    uint32_t flags = 0;
    uint32_t bufferBytes = 0;
    std::optional<WaveFormat> format;
    Sound3DAlgorithm algorithm = Sound3DAlgorithm::Default;
};

struct SoundVector
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// 3D modes and how a change is applied.
constexpr uint32_t kSound3DModeNormal = 0;
constexpr uint32_t kSound3DModeHeadRelative = 1;
constexpr uint32_t kSound3DModeDisable = 2;
constexpr uint32_t kSound3DImmediate = 0;
constexpr uint32_t kSound3DDeferred = 1;
constexpr uint32_t kSound3DParamsSize = 64;

// All 3D parameters of a buffer; `size` must be set to kSound3DParamsSize before use.
struct Sound3DParams
{
    uint32_t size = 0;
    SoundVector position;
    SoundVector velocity;
    uint32_t insideConeAngle = 360;
    uint32_t outsideConeAngle = 360;
    SoundVector coneOrientation{0.0f, 0.0f, 1.0f};
    int32_t coneOutsideVolume = 0;
    float minDistance = 1.0f;
    float maxDistance = 1.0e9f;
    uint32_t mode = kSound3DModeNormal;
};

class SoundBuffer3D
{
  public:
    SoundBuffer3D() { current.size = kSound3DParamsSize; }

    int32_t GetAllParameters(Sound3DParams* params) const;
    int32_t SetAllParameters(const Sound3DParams& params, uint32_t apply);

    bool LastChangeDeferred() const { return deferred; }

  private:
    Sound3DParams current;
    bool deferred = false;
};

// Region handed out by Lock: a lock that runs past the end wraps to the start.
struct SoundLock
{
    uint8_t* first = nullptr;
    uint32_t firstBytes = 0;
    uint8_t* second = nullptr;
    uint32_t secondBytes = 0;
};

// A secondary sound buffer: PCM bytes and playback state, no audio output. The play
// cursor advances on the platform clock at the buffer's frequency.
class SoundBuffer
{
  public:
    const SoundBufferDesc& Description() const { return desc; }

    int32_t Lock(uint32_t offset, uint32_t bytes, SoundLock* lock);
    int32_t Unlock(const SoundLock& lock);
    int32_t Play(uint32_t priority, uint32_t flags);
    int32_t Stop();
    int32_t SetCurrentPosition(uint32_t position);
    int32_t GetCurrentPosition(uint32_t* play) const;
    int32_t GetStatus(uint32_t* status) const;
    int32_t SetVolume(int32_t hundredthsDb);
    int32_t GetVolume(int32_t* hundredthsDb) const;
    int32_t SetPan(int32_t pan);
    int32_t GetPan(int32_t* pan) const;
    int32_t SetFrequency(uint32_t hertz);
    int32_t GetFrequency(uint32_t* hertz) const;
    int32_t Restore();
    // Null for a buffer created without 3D control.
    SoundBuffer3D* Get3D() { return sound3D.get(); }

    // Stand-in controls: the device taken away, and restores refused that many times.
    void MakeLost();
    void RefuseRestores(int count) { restoresToRefuse = count; }
    void FailLocks(bool fail) { failLocks = fail; }
    const std::vector<uint8_t>& Bytes() const { return bytes; }
    uint32_t LastPriority() const { return lastPriority; }

  private:
    // Only the device makes buffers, after checking the description.
    friend class SoundDevice;
    explicit SoundBuffer(const SoundBufferDesc& desc);

    uint64_t BytesPerSecond() const;
    void Advance() const;
    uint32_t Cursor() const;
    void Anchor();

    SoundBufferDesc desc;
    std::vector<uint8_t> bytes;
    std::unique_ptr<SoundBuffer3D> sound3D;
    int32_t volume = 0;
    int32_t pan = 0;
    uint32_t frequency = kFrequencyOriginal;
    bool lost = false;
    bool failLocks = false;
    int restoresToRefuse = 0;
    uint32_t lastPriority = 0;
    // Mutable because reading the cursor catches it up with the clock.
    mutable bool playing = false;
    mutable bool looping = false;
    mutable uint32_t position = 0;
    mutable uint32_t lastTick = 0;
};
} // namespace plat
