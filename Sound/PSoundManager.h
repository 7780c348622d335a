#pragma once

#include "core/PObject.h"

#include <cstdint>
#include <string>
#include <unordered_map>

class CNSound;
class CPSoundLoader;

// The engine's front door to audio: registered sounds by name, loading, 3D placement and the
// two volumes.
class CPSoundManager
{
  public:
    explicit CPSoundManager(CPSoundLoader* loader);
    CPSoundManager(const CPSoundManager&) = delete;
    CPSoundManager& operator=(const CPSoundManager&) = delete;

    // Empty when the name is not registered.
    CPRef GetSound(const std::string& name) const;
    CPRef LoadSound(const std::string& name, int32_t is3D, bool reload);
    void RegisterSound(const std::string& name, CNSound* sound);

    // Both apply at once and leave a sound without 3D control alone. They need no manager
    // state, so the loader uses them before a manager exists.
    static void SetSoundPosition(CPRef sound, float x, float y, float z, float vx, float vy,
                                 float vz);
    static void SetDistances(CPRef sound, float minDistance, float maxDistance);

    void SetSoundVolume(float volume);
    void SetMusicVolume(float volume);

    CPSoundLoader* GetLoader() const { return loader; }

  private:
    CPSoundLoader* loader;
    std::unordered_map<std::string, CPRef> registered;
};

// The one manager, made by the driver; null until then.
CPSoundManager* GetSoundManager();
void SetSoundManager(CPSoundManager* manager);
