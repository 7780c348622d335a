/*
 * Copies the state of the level, the current car and the game data into the windows and text
 * entries of the race display. InitGameInterface sets the icons of the car setup,
 * UpdateGameInterface redraws weapons, mines, health and ammunition, and UpdateTime refreshes the
 * clock, heat bar and kills. The icon updates first hide every candidate and then show those that
 * apply, so nothing from an earlier state lingers. Window names are built from fixed stems,
 * numbers and suffixes, and must match the names in the display.
 */
#include "script/DisplayFunctions.h"

#include "core/PCommandDispatcher.h"
#include "game/PCheckpointPointer.h"
#include "game/PGameData.h"
#include "game/PLevel.h"
#include "game/PPlayer.h"
#include "interface/PInterface.h"
#include "interface/PWindow.h"
#include "script/InterfaceElementFunctions.h"
#include "script/PScriptArgs.h"
#include "script/RaceAccess.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace script
{
namespace
{
// These counts are also the highest numbers in the window names: "overheat1" to "overheat12",
// "bullet1" to "bullet17".
constexpr int32_t kOverheatWindows = 12;
constexpr int32_t kBulletWindows = 17;
constexpr int32_t kWeaponSlots = 3;
constexpr int32_t kSuperWeapons = 3;

// InitGameInterface hides all of these before showing the current ones. An icon missing from the
// list would stay visible after the setup changes.
constexpr std::array<const char*, 24> kSetupIcons = {
    "krest",      "steel",        "steelfibre", "titan",    "energy",       "engine1",
    "engine2",    "engine3",      "analyzer",   "repair",   "laser",        "bullets",
    "firerate",   "damage",       "regeneration", "analyzer2", "repair2",   "laser2",
    "bullets2",   "firerate2",    "damage2",    "regeneration2", "noequipment1", "noequipment2",
};

// Each weapon also has a window with "_off" added, used while the weapon is carried but not
// selected.
constexpr std::array<const char*, 12> kWeaponIcons = {
    "lgun",   "lgun2x",      "gauss",     "shotgun", "mgun",        "mgun2x",
    "hmgun",  "rlauncher",   "ssrlauncher", "plasma", "firethrower", "autoshotgun",
};

// Hidden at the start of each UpdateGameInterface; the slot, mine and super weapon windows are
// then shown again as needed.
constexpr std::array<const char*, 17> kStatusWindows = {
    "contact", "emcontact", "timer",    "nocontact", "emnocontact", "cassette",
    "no_mina", "mines",     "slot1",    "slot2",     "slot3",       "nosuper1",
    "nosuper2", "nosuper3", "super1",   "super2",    "super3",
};

// "%0<width>d" as printf writes it, the same in every locale.
std::string ZeroPadded(int32_t value, int width)
{
    char digits[16];
    // Widened to 64 bits because the lowest int32_t has no positive counterpart in 32 bits.
    const int64_t magnitude = value < 0 ? -int64_t(value) : int64_t(value);
    const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    std::string text = value < 0 ? "-" : "";
    const int length = int(end - digits) + int(text.size());
    text.append(size_t(std::max(width - length, 0)), '0');
    return text.append(digits, end);
}

// The integer part, plus one when the fraction is a half or more.
int32_t Lit(float value)
{
    // For example 6.6 gives 7 and 6.4 gives 6.
    const int32_t whole = ToInt32(value);
    return value - float(whole) >= 0.5f ? whole + 1 : whole;
}

std::string Numbered(const char* stem, int32_t number)
{
    return stem + std::to_string(number);
}

void Show(CPInterface& display, const std::string& name, bool visible)
{
    if (CPWindow* window = display.FindWindow(name))
        window->SetVisible(visible);
}

// Shows the window, moved first onto the place window when the display has one.
void ShowAt(CPInterface& display, const std::string& name, const std::string& place)
{
    CPWindow* window = display.FindWindow(name);
    if (!window)
        return;
    if (const CPWindow* spot = display.FindWindow(place))
        window->SetPosition(spot->GetX(), spot->GetY());
    window->SetVisible(true);
}

// Sets every window of the bar, so it can shrink as well as grow: a count of 12 with 7 lit shows 1
// to 7 and hides 8 to 12. A lit value above the count shows all, and one below 1 hides all.
void ShowBar(CPInterface& display, const char* stem, int32_t count, int32_t lit)
{
    for (int32_t i = 1; i <= count; ++i)
        Show(display, Numbered(stem, i), i <= lit);
}

// Several weapon kinds share a cursor. Null means the kind has none of its own, and the caller
// then leaves the cursor as it was.
const char* CursorOf(int32_t weaponKind)
{
    switch (weaponKind)
    {
    case 0:
    case 1:
    case 2:
    case 6:
        return "bullet";
    case 3:
    case 4:
        return "rocket";
    case 5:
    case 7:
        return "plazma";
    case 8:
        return "shotgun";
    default:
        return nullptr;
    }
}

void ShowWeaponSlots(CPInterface& display, const CPCarSetup& setup, const CPPlayer& car)
{
    const std::array<const std::string*, kWeaponSlots> weapons = {&setup.weapon1, &setup.weapon2,
                                                                 &setup.weapon3};
    for (int32_t k = 1; k <= kWeaponSlots; ++k)
    {
        const std::string place = Numbered("slot", k);
        const std::string& weapon = *weapons[size_t(k - 1)];
        // An empty slot shows the place window itself; otherwise that window only lends its
        // position to the weapon's icon.
        if (weapon.empty())
            Show(display, place, true);
        else
            ShowAt(display, car.weaponSlot == k - 1 ? weapon : weapon + "_off", place);
    }
}

void ShowMines(CPInterface& display, const CPPlayer& car)
{
    if (!car.mineLauncher)
    {
        Show(display, "no_mina", true);
        display.SetEntryText("mines", "00");
        return;
    }
    Show(display, "mines", true);
    // The base count is the fourth value of the mine record, taken as 0 when the record is
    // shorter. A count of 5 with a factor of 1.5 gives 7.5, shown as "07".
    const float count = car.mine.values.size() > 3 ? car.mine.values[3] : 0.0f;
    display.SetEntryText("mines", ZeroPadded(ToInt32(double(count) * car.mineCountFactor), 2));
    // The icon of the mine kind takes the position of "no_mina", which is not itself shown in this
    // branch.
    if (!car.mineKindName.empty())
        ShowAt(display, car.mineKindName, "no_mina");
    Show(display, "mines", true);
}

float AmmoOf(const CPPlayer& car)
{
    // A slot outside the ammunition list reads as empty, which leaves the bullet bar dark.
    if (car.weaponSlot < 0 || size_t(car.weaponSlot) >= car.ammo.size())
        return 0.0f;
    return car.ammo[size_t(car.weaponSlot)];
}
} // namespace

int UpdateScore(lua_State* L)
{
    // A score of 420 is written as "00420".
    if (auto* display = ObjectArgAs<CPInterface>(L, 1))
        display->SetEntryText("score", ZeroPadded(IntArg(L, 2), 5));
    return 0;
}

int UpdateTime(lua_State* L)
{
    auto* display = ObjectArgAs<CPInterface>(L, 1);
    CPLevel* level = GetCurrentLevel();
    if (!display || !level)
        return 0;
    const float left = level->levelTimeLeft;
    // The factor is one sixtieth. With 125.5 seconds left, minutes are 2 and the remaining 5.5
    // becomes 5, giving "02:05".
    const int32_t minutes = ToInt32(left * 0.016666668f);
    const int32_t seconds = ToInt32(left - float(minutes) * 60.0f);
    display->SetEntryText("time", ZeroPadded(minutes, 2) + ":" + ZeroPadded(seconds, 2));
    // The temperature is taken as a fraction of the bar: 0.5 lights 6 of the 12 windows. Without a
    // car the bar keeps its last state.
    if (const CPPlayer* car = CurrentCar(*level))
        ShowBar(*display, "overheat", kOverheatWindows,
                Lit(car->engineTemperature * float(kOverheatWindows)));
    if (const CPGameData* data = GetGameData())
        display->SetEntryText("kills", ZeroPadded(data->kills, 5));
    display->RebuildBuffers();
    return 0;
}

int InitGameInterface(lua_State* L)
{
    auto* display = ObjectArgAs<CPInterface>(L, 1);
    const CPGameData* data = GetGameData();
    if (!display || !data)
        return 0;
    // Must come before the icons are shown below, or it would hide them again.
    for (const char* icon : kSetupIcons)
        Show(*display, icon, false);
    const CPCarSetup& setup = data->currentSetup;
    Show(*display, setup.armour.empty() ? "krest" : setup.armour, true);
    if (!setup.engine.empty())
        Show(*display, setup.engine, true);
    Show(*display, setup.equipment1.empty() ? "noequipment1" : setup.equipment1, true);
    // The second equipment place has its own windows, named with a trailing 2: "laser" there shows
    // "laser2", so the same equipment can appear in both places.
    Show(*display, setup.equipment2.empty() ? "noequipment2" : setup.equipment2 + "2", true);
    return 0;
}

int UpdateGameInterface(lua_State* L)
{
    auto* display = ObjectArgAs<CPInterface>(L, 1);
    CPLevel* level = GetCurrentLevel();
    const CPPlayer* car = level ? CurrentCar(*level) : nullptr;
    const CPGameData* data = GetGameData();
    if (!display || !car || !data)
        return 0;
    // Everything is hidden first, both forms of each weapon icon included, since the selected slot
    // or the weapons may have changed since the last call.
    for (const char* icon : kWeaponIcons)
    {
        Show(*display, icon, false);
        Show(*display, std::string(icon) + "_off", false);
    }
    for (const char* window : kStatusWindows)
        Show(*display, window, false);

    const CPCarSetup& setup = data->currentSetup;
    for (int32_t i = 1; i <= kSuperWeapons; ++i)
        Show(*display, Numbered(i > setup.superWeaponCount ? "nosuper" : "super", i), true);
    display->SetEntryText("life", ZeroPadded(ToInt32(car->health), 3));
    ShowWeaponSlots(*display, setup, *car);
    ShowMines(*display, *car);
    ShowBar(*display, "bullet", kBulletWindows, Lit(AmmoOf(*car) * float(kBulletWindows)));
    if (const char* cursor = CursorOf(car->weaponKind))
        display->SetCursor(cursor);
    // Comes after all window and text changes so that it takes them in together.
    display->RebuildBuffers();
    return 0;
}

int ShowCheckPoint(lua_State*)
{
    CPLevel* level = GetCurrentLevel();
    if (!level)
        return 0;
    // Past the last checkpoint the marker is cleared and no command is sent.
    if (level->checkpointCursor >= level->checkpointList.size())
        level->checkpointMarker = nullptr;
    else
    {
        level->checkpointMarker = level->checkpointList[level->checkpointCursor].object;
        // The cast gives null for an empty reference or another type, and then only the visibility
        // step is left out.
        if (auto* marker = dynamic_cast<CPGameObject*>(level->checkpointMarker.Get()))
            marker->SetVisible(true);
        if (CPCommandDispatcher* dispatcher = GetCommandDispatcher())
            dispatcher->SendByCategory("main", "say_show", "");
    }
    // Runs in both cases, so the pointer also receives the cleared marker once no checkpoint is
    // left.
    if (auto* pointer = dynamic_cast<CPCheckpointPointer*>(level->checkpointPointer.Get()))
        pointer->Aim(level->checkpointMarker);
    return 0;
}

int GetCursor(lua_State* L)
{
    const auto* display = ObjectArgAs<CPInterface>(L, 1);
    // A null display gives an empty name, so there is one result in either case.
    PushString(L, display ? std::string_view(display->GetCursorName()) : std::string_view());
    return 1;
}

int SetDisplayCursor(lua_State* L)
{
    return SetCursor(L);
}

int GetDisplayWindowPosition(lua_State* L)
{
    return GetWindowPosition(L);
}
} // namespace script
