/*
 * Builds sounds from files and tracks them in two lists with different roles. Loading looks
 * through the named entries first, and a newly built sound goes into the owning list without
 * getting a name there. Named entries hold plain pointers, so adding one transfers no ownership.
 */
#include "Sound/PSoundLoader.h"

#include "Sound/NSound.h"
#include "Sound/PSoundManager.h"

namespace
{
CPSoundLoader* shotSoundLoader = nullptr;
constexpr float kLoadedMinDistance = 1.0f;
constexpr float kLoadedMaxDistance = 1000.0f;
} // namespace

CPSoundLoader* GetShotSoundLoader()
{
    return shotSoundLoader;
}

void SetShotSoundLoader(CPSoundLoader* loader)
{
    shotSoundLoader = loader;
}

CPSoundLoader::CPSoundLoader(plat::SoundDevice* soundDevice) : device(soundDevice) {}

CPSoundLoader::~CPSoundLoader() = default;

CPRef CPSoundLoader::FindSound(const std::string& name) const
{
    for (const CPSoundEntry& entry : sounds)
        if (entry.name == name)
            return CPRef(entry.sound);
    return CPRef();
}

CPRef CPSoundLoader::Load(const std::string& name, int32_t is3D, bool reload)
{
    CPRef found = FindSound(name);
    if (found.IsValid() && !reload)
        return found;

    // An unlisted name is not remembered: loading it twice builds two separate sounds.
    auto sound = std::make_unique<CNSound>(device, "Data\\Sounds\\" + name, is3D);
    // A sound that could not be made is held by nobody, so it goes at once.
    if (!sound->IsLoaded())
        return CPRef();
    if (is3D == 1)
        CPSoundManager::SetDistances(CPRef(sound.get()), kLoadedMinDistance, kLoadedMaxDistance);
    made.push_back(std::move(sound));
    return CPRef(made.back().get());
}

void CPSoundLoader::Unload(const IPObject* target)
{
    if (target == nullptr)
        return;
    // A listed sound must stay even if this loader owns it, since its entry would be left pointing
    // at freed memory.
    for (const CPSoundEntry& entry : sounds)
        if (entry.sound == target)
            return;
    std::erase_if(made,
                  [target](const std::unique_ptr<CNSound>& own) { return own.get() == target; });
}

void CPSoundLoader::AddSound(const std::string& name, CNSound* sound)
{
    sounds.push_back({name, sound});
}

void StopAllSounds(const CPSoundLoader* loader)
{
    if (loader)
        for (const CPSoundEntry& entry : loader->GetSounds())
            if (entry.sound)
            {
                entry.sound->Stop();
                entry.sound->Rewind();
            }
    // This also reaches sounds without an entry, such as those fresh from Load; they are stopped
    // but not rewound.
    for (CNSound* sound : GetLiveSounds())
        sound->Stop();
}
