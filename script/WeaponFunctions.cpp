#include "script/WeaponFunctions.h"

#include "Sound/NSound.h"
#include "Sound/PSoundManager.h"
#include "game/PGameData.h"
#include "game/PLightning.h"
#include "script/PScriptArgs.h"
#include "script/PScriptObjects.h"
#include "script/RaceAccess.h"
#include "script/SoundFunctions.h"

#include <string>

namespace
{
using namespace script;

// How far the strike reaches, and the sound it makes where it goes.
constexpr float kStrikeReach = 10.0f;
constexpr const char* kStrikeSound = "thunder.wav,3d";

// The next slot of the committed setup that holds a weapon, stepping round from the car's
// own; -1 when none does.
int32_t WeaponSlotAfterStep(const CPGameData& data, int32_t slot, int32_t step)
{
    if (data.SlotWeaponName(0).empty() && data.SlotWeaponName(1).empty() &&
        data.SlotWeaponName(2).empty())
        return -1;
    // A slot outside 0..2 (none chosen) enters the ring at its near end.
    int32_t next = slot < -1 || slot > 2 ? -1 : slot;
    do
    {
        next += step;
        if (next < 0)
            next = 2;
        else if (next > 2)
            next = 0;
    } while (data.SlotWeaponName(next).empty());
    return next;
}

// A missing sound is no reason to keep the weapon.
void PlayWeaponChangeSound(const char* name)
{
    CPSoundManager* sounds = GetSoundManager();
    if (auto* sound = sounds ? dynamic_cast<CNSound*>(sounds->GetSound(name).Get()) : nullptr)
        RestartSound(sound, 0);
}

int StepCarWeapon(lua_State* L, int32_t step)
{
    const CPGameData& data = GameDataOf(L);
    auto* car = ObjectArgAs<CPPlayer>(L, 1);
    if (!car)
        return 0;
    const int32_t old = car->weaponSlot;
    car->weaponSlot = WeaponSlotAfterStep(data, old, step);
    PlayWeaponChangeSound(car->weaponSlot != old ? "change_weapon" : "undo_weapon");
    car->SelectWeapon();
    return 0;
}
} // namespace

namespace script
{
// The target is held for the length of the aim.
int SetWeaponPos(lua_State* L)
{
    const plat::Vector3 point = VectorArg(L, 1);
    auto* target = ObjectArgAs<CPGameObject>(L, 4);
    if (CPLevel* level = GetCurrentLevel())
        level->AimPlayerWeapon(point, CPRef(target));
    return 0;
}

// The strike is the script's, with one reference; nothing runs or draws it but the script
// (UpdateTrasser), and it is freed when the script releases it or the run ends.
int StartLighting(lua_State* L)
{
    const std::string text(StringArg(L, 1));
    const plat::Vector3 from = VectorArg(L, 2);
    const plat::Vector3 along = VectorArg(L, 5);
    auto* strike = new CPLightning(text);
    strike->AddRef();
    strike->Init({"enemy", "10", "1.5", "1.5", "razlom.dds", "light_nofog.fx", "103", "sparks",
                  kStrikeSound});
    strike->Start(from, along, kStrikeReach, CPRef());
    AdoptMadeObject(strike);
    PushObject(L, strike);
    return 1;
}

int SetPrevWeapon(lua_State* L)
{
    return StepCarWeapon(L, -1);
}

int SetNextWeapon(lua_State* L)
{
    return StepCarWeapon(L, 1);
}

// Back on the track unless the car is locked or has just been put back.
int Spawn(lua_State* L)
{
    if (auto* car = ObjectArgAs<CPPlayer>(L, 1))
        car->CheckFlipAndRespawn(true);
    return 0;
}
} // namespace script
