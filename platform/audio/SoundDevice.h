#pragma once

#include "platform/audio/SoundBuffer.h"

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

    // Stand-in control: the next `count` creations are refused as out of memory.
    void RefuseCreations(int count) { creationsToRefuse = count; }

  private:
    int creationsToRefuse = 0;
};
} // namespace plat
