/*
 * Lets scripts play, stop, place and query named sounds, set the two volumes and drive the music
 * player. The functions that take a sound name go through one lookup, which yields null for an
 * unknown name, so a bad name costs a log entry and not a script error. Volumes are kept in the
 * settings and passed on to the sound manager if there is one. Music bypasses the lookup and goes
 * straight to the music player by file name.
 */
#include "script/SoundFunctions.h"

#include "Sound/NSound.h"
#include "Sound/PMusic.h"
#include "Sound/PSoundLoader.h"
#include "Sound/PSoundManager.h"
#include "core/PErrorLog.h"
#include "core/PSettings.h"
#include "script/PScriptArgs.h"

#include <set>
#include <string>

namespace script
{
namespace
{
constexpr uint32_t kPlayOnce = 0;
constexpr uint32_t kPlayLooping = 1;

// The registered sound, or null. A script asking for a sound nobody registered is usually a
// misspelt name: it is logged the first time only, since scripts poll sounds every frame.
CNSound* FindSound(std::string_view name)
{
    // An owned copy, since the view points at the script's string while the set of reported names
    // lives on between calls.
    const std::string key(name);
    CPSoundManager* manager = GetSoundManager();
    CNSound* sound = manager ? manager->GetSound(key).As<CNSound>() : nullptr;
    static std::set<std::string> reported;
    // The insert runs only for a missing sound, and its second member is true only the first time
    // a name goes in. A missing manager or a sound of another type is logged the same way.
    if (!sound && reported.insert(key).second)
        GetErrorLog()->Write(0,
                             "Script asked for the sound \"" + key + "\", which is not registered");
    return sound;
}

// True only for the boolean true: the number 1 or a string does not count.
bool StrictBoolArg(lua_State* L, int index)
{
    return lua_type(L, index) == LUA_TBOOLEAN && lua_toboolean(L, index);
}

// Volumes are fractions of full; anything else (NaN too) is taken to the nearest end.
float ClampedVolume(lua_State* L, int index)
{
    const float volume = FloatArg(L, index);
    // Written as a negation to catch NaN: a test for volume <= 0 would let it through, and the
    // last line would then turn it into full volume. So -0.2 and NaN give 0, 0.4 stays, and 1.7
    // gives 1.
    if (!(volume > 0.0f))
        return 0.0f;
    return volume < 1.0f ? volume : 1.0f;
}
} // namespace

void RestartSound(CNSound* sound, uint32_t flags)
{
    if (sound->IsPlaying())
    {
        sound->Stop();
        sound->Rewind();
    }
    sound->Play(0, flags);
}

int PlaySpecialSound(lua_State* L)
{
    if (CNSound* sound = FindSound(StringArg(L, 1)))
        RestartSound(sound, kPlayOnce);
    return 0;
}

// Answers false only when the sound was left running because the sixth argument asked for that. An
// unknown sound answers true, just like one that was started.
int PlaySpecialSound3D(lua_State* L)
{
    const std::string_view name = StringArg(L, 1);
    const float x = FloatArg(L, 2);
    const float y = FloatArg(L, 3);
    const float z = FloatArg(L, 4);
    const bool loop = StrictBoolArg(L, 5);
    const bool keepPlaying = StrictBoolArg(L, 6);
    CNSound* sound = FindSound(name);
    if (!sound)
    {
        PushBool(L, true);
        return 1;
    }
    // Placed before the check below, so a sound that is left playing still moves to the new point.
    CPSoundManager::SetSoundPosition(CPRef(sound), x, y, z, 0.0f, 0.0f, 0.0f);
    if (keepPlaying && sound->IsPlaying())
    {
        PushBool(L, false);
        return 1;
    }
    RestartSound(sound, loop ? kPlayLooping : kPlayOnce);
    PushBool(L, true);
    return 1;
}

int StopSpecialSound(lua_State* L)
{
    if (CNSound* sound = FindSound(StringArg(L, 1)))
        sound->Stop();
    return 0;
}

int IsSpecialSoundPlaying(lua_State* L)
{
    const CNSound* sound = FindSound(StringArg(L, 1));
    PushBool(L, sound && sound->IsPlaying());
    return 1;
}

// The velocity counts only when arguments 5 to 7 are all numbers; with one missing, all three
// components stay zero.
int UpdateSoundPosition(lua_State* L)
{
    const std::string_view name = StringArg(L, 1);
    const float x = FloatArg(L, 2);
    const float y = FloatArg(L, 3);
    const float z = FloatArg(L, 4);
    float velocity[3] = {0.0f, 0.0f, 0.0f};
    if (lua_isnumber(L, 5) && lua_isnumber(L, 6) && lua_isnumber(L, 7))
        for (int i = 0; i < 3; ++i)
            velocity[i] = FloatArg(L, 5 + i);
    if (CNSound* sound = FindSound(name))
        CPSoundManager::SetSoundPosition(CPRef(sound), x, y, z, velocity[0], velocity[1],
                                         velocity[2]);
    return 0;
}

int StopSounds(lua_State* L)
{
    const CPSoundManager* manager = GetSoundManager();
    StopAllSounds(manager ? manager->GetLoader() : nullptr);
    return 0;
}

int GetSoundVolume(lua_State* L)
{
    PushNumber(L, cfg::soundVolume);
    return 1;
}

int SetSoundVolume(lua_State* L)
{
    const float volume = ClampedVolume(L, 1);
    cfg::soundVolume = volume;
    if (CPSoundManager* manager = GetSoundManager())
        manager->SetSoundVolume(volume);
    return 0;
}

int GetMusicVolume(lua_State* L)
{
    PushNumber(L, cfg::musicVolume);
    return 1;
}

int SetMusicVolume(lua_State* L)
{
    const float volume = ClampedVolume(L, 1);
    cfg::musicVolume = volume;
    if (CPSoundManager* manager = GetSoundManager())
        manager->SetMusicVolume(volume);
    return 0;
}

// A looping track starts itself once it is prepared, so the player needs no start here.
int PlayMusic(lua_State* L)
{
    const std::string_view name = GameFileNameArg(L, 1);
    if (CPMusic* music = GetMusicPlayer(); music && !name.empty())
        music->Play(std::string(name), 1);
    return 0;
}

// Unlike the looping case, a track played once has to be started explicitly. An empty name leaves
// the player as it was.
int PlayMusicNoLoop(lua_State* L)
{
    const std::string_view name = GameFileNameArg(L, 1);
    if (CPMusic* music = GetMusicPlayer(); music && !name.empty())
    {
        music->Play(std::string(name), 0);
        music->Start();
    }
    return 0;
}

int StopPlayingMusic(lua_State* L)
{
    if (CPMusic* music = GetMusicPlayer())
        music->Stop();
    return 0;
}

// Without a player the script receives an empty string, so there is one result either way.
int GetMusicName(lua_State* L)
{
    const CPMusic* music = GetMusicPlayer();
    PushString(L, music ? std::string_view(music->GetName()) : std::string_view());
    return 1;
}
} // namespace script
