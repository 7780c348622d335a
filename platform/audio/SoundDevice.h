#pragma once

#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundStream.h"

#include <cstdint>
#include <memory>

namespace plat
{
// The sound device the engine's driver makes: it creates secondary buffers and checks their
// descriptions as the real device does. It opens no audio output.
class SoundDevice
{
  public:
    int32_t CreateSoundBuffer(const SoundBufferDesc& desc, std::unique_ptr<SoundBuffer>* buffer);
    // A ring of `bytes` (whole sample frames) for sound written as it plays.
    int32_t CreateSoundStream(const WaveFormat& format, uint32_t bytes,
                              std::unique_ptr<SoundStream>* stream);

    // Stand-in control: the next `count` creations are refused as out of memory.
    void RefuseCreations(int count) { creationsToRefuse = count; }

  private:
    // What a creation does once the description passed: a refusal asked for, or the object.
    template <typename Made, typename... Arguments>
    int32_t Make(std::unique_ptr<Made>* made, const Arguments&... arguments);

    int creationsToRefuse = 0;
};
} // namespace plat
