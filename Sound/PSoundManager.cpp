/*
 * Gives the engine one place to look up and load sounds, place them in 3D and set volumes. Loading
 * is passed to the loader and does not register the result; registration is a separate step. The
 * 3D setters share one read-change-write helper, while the volume setters store the value in the
 * settings before passing it to the players.
 */
#include "Sound/PSoundManager.h"

#include "Sound/NSound.h"
#include "Sound/PMusic.h"
#include "Sound/PSoundLoader.h"
#include "core/PSettings.h"

namespace
{
CPSoundManager* soundManager = nullptr;

// Reads the sound's 3D parameters, lets the caller change them and writes them back at once.
template <class Change> void Update3D(const CPRef& held, Change change)
{
    CNSound* sound = held.As<CNSound>();
    if (!sound || !sound->Get3DBuffer())
        return;
    // This refers to the sound's own copy. Reading the buffer into it first keeps what the change
    // leaves out, so moving a sound preserves its distances.
    plat::Sound3DParams& params = sound->Get3DParams();
    params.size = plat::kSound3DParamsSize;
    sound->Get3DBuffer()->GetAllParameters(&params);
    change(params);
    sound->Get3DBuffer()->SetAllParameters(params, plat::kSound3DImmediate);
}
} // namespace

CPSoundManager* GetSoundManager()
{
    return soundManager;
}

void SetSoundManager(CPSoundManager* manager)
{
    soundManager = manager;
}

CPSoundManager::CPSoundManager(CPSoundLoader* soundLoader) : loader(soundLoader) {}

CPRef CPSoundManager::GetSound(const std::string& name) const
{
    const auto found = registered.find(name);
    return found == registered.end() ? CPRef() : found->second;
}

CPRef CPSoundManager::LoadSound(const std::string& name, int32_t is3D, bool reload)
{
    return loader ? loader->Load(name, is3D, reload) : CPRef();
}

void CPSoundManager::RegisterSound(const std::string& name, CNSound* sound)
{
    // Registering a name again replaces the earlier sound.
    registered[name] = sound;
}

void CPSoundManager::SetSoundPosition(CPRef sound, float x, float y, float z, float vx, float vy,
                                      float vz)
{
    Update3D(sound,
             [&](plat::Sound3DParams& params)
             {
                 params.position = {x, y, z};
                 params.velocity = {vx, vy, vz};
             });
}

void CPSoundManager::SetDistances(CPRef sound, float minDistance, float maxDistance)
{
    Update3D(sound,
             [&](plat::Sound3DParams& params)
             {
                 params.minDistance = minDistance;
                 params.maxDistance = maxDistance;
             });
}

void CPSoundManager::SetSoundVolume(float volume)
{
    cfg::soundVolume = volume;
    // The level is also stored for sounds created later, which apply it when made.
    SetAllSoundsVolume(volume);
}

void CPSoundManager::SetMusicVolume(float volume)
{
    cfg::musicVolume = volume;
    // Without a player only the setting changes.
    if (CPMusic* music = GetMusicPlayer())
        music->SetVolume(volume);
}
