#pragma once

#include "core/PObject.h"
#include "platform/audio/SoundDevice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CNSound;

struct CPSoundEntry
{
    std::string name;
    CNSound* sound = nullptr;
};

// Makes sounds from "Data\Sounds" on its device and keeps the named sounds the driver gives
// it. Every sound it makes lives as long as the loader.
class CPSoundLoader
{
  public:
    explicit CPSoundLoader(plat::SoundDevice* device);
    ~CPSoundLoader();
    CPSoundLoader(const CPSoundLoader&) = delete;
    CPSoundLoader& operator=(const CPSoundLoader&) = delete;

    // The first entry whose name matches byte for byte.
    CPRef FindSound(const std::string& name) const;
    // The listed sound unless reload is set, else a new sound; empty when it cannot be made.
    // New sounds are not listed.
    CPRef Load(const std::string& name, int32_t is3D, bool reload);

    // Frees a sound this loader made and did not list (a sound made for one level); listed
    // and unknown sounds are left alone.
    void Unload(const IPObject* sound);

    void AddSound(const std::string& name, CNSound* sound);
    const std::vector<CPSoundEntry>& GetSounds() const { return sounds; }
    plat::SoundDevice* GetDevice() const { return device; }

  private:
    plat::SoundDevice* device;
    std::vector<CPSoundEntry> sounds;
    std::vector<std::unique_ptr<CNSound>> made;
};

// Silences everything: stops and rewinds every listed sound of the loader (which may be null),
// then stops every live sound. What the level's stop and the scripts' stop-all both do.
void StopAllSounds(const CPSoundLoader* loader);

// The second loader, which the shots use; made by the driver, null until then.
CPSoundLoader* GetShotSoundLoader();
void SetShotSoundLoader(CPSoundLoader* loader);
