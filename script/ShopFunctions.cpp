/*
 * Answers a script's questions about the parts a car can buy, drawing on the seven catalogues in
 * the game data. The info functions look up one part by name and push its texts and numbers; the
 * name functions push what may be bought now, less what the loaded setup already carries. Both
 * groups are thin wrappers that hand a catalogue, as a member pointer, to one shared helper, so
 * the order of results and the filtering are each decided in one place.
 */
#include "script/ShopFunctions.h"

#include "game/PGameData.h"
#include "script/PScriptArgs.h"
#include "script/RaceAccess.h"

#include <string>
#include <vector>

namespace
{
using namespace script;

// Values between price and text key that each kind of part carries.
constexpr size_t kWeaponValues = 8;
// With the four fixed results this sets how many values a script receives: 7 + 4 = 11 for a mine.
constexpr size_t kMineValues = 7;
constexpr size_t kSuperWeaponValues = 0;
constexpr size_t kSingleValue = 1;
constexpr size_t kEngineValues = 5;
// While the difficulty flag is set the shop offers the parts of every mission.
constexpr int32_t kAllMissions = 15;
// The car carries at most this many super weapons.
constexpr int32_t kSuperWeaponLimit = 3;

// Display texts of the name and the text key around the part's numbers. A name the
// catalogue lacks answers nothing.
int PushPartInfo(lua_State* L, CPCatalogue CPGameData::*catalogue, size_t valueCount)
{
    CPGameData& data = GameDataOf(L);
    const std::string name(StringArg(L, 1));
    const CPShopItem* item = (data.*catalogue).Find(name);
    if (!item)
        return 0;
    PushString(L, data.GetText(item->name));
    PushNumber(L, item->price);
    // Pads with zeros when an entry has fewer values than its kind calls for, so the text and the
    // mission keep their places in the result: an engine with 3 values gives those 3, then two
    // zeros.
    for (size_t i = 0; i < valueCount; ++i)
        PushNumber(L, i < item->values.size() ? item->values[i] : 0.0f);
    PushString(L, data.GetText(item->textKey));
    PushNumber(L, item->mission);
    // The four are name, price, text and mission, so a weapon returns 8 + 4 = 12. The sum must
    // match the pushes above, because Lua takes that many values from the top of the stack.
    return static_cast<int>(valueCount) + 4;
}

// The count of parts on offer, then a list of their names in catalogue order.
int PushPartsOnOffer(lua_State* L, CPCatalogue CPGameData::*catalogue,
                     std::vector<const std::string*> carried, bool nothingOnOffer = false)
{
    CPGameData& data = GameDataOf(L);
    // The limit is inclusive: in mission 3 a part of mission 3 is offered and one of mission 4 is
    // held back, unless the difficulty flag lifts the limit to 15.
    const int32_t limit = data.difficult ? kAllMissions : data.currentMission;
    std::vector<const std::string*> offered;
    if (!nothingOnOffer)
        for (const CPShopItem& item : (data.*catalogue).List())
        {
            bool excluded = false;
            for (const std::string* name : carried)
                excluded = excluded || *name == item.name;
            if (item.mission <= limit && !excluded)
                offered.push_back(&item.name);
        }
    PushNumber(L, static_cast<double>(offered.size()));
    NewList(L);
    for (size_t i = 0; i < offered.size(); ++i)
        SetListItem(L, static_cast<int>(i + 1), *offered[i]);
    return 2;
}

// Returns a reference because the callers pass on addresses of its strings, which must outlive
// this call.
const CPCarSetup& ShopSetup(lua_State* L)
{
    return GameDataOf(L).loadedSetup;
}
} // namespace

namespace script
{
int GetWeaponInfo(lua_State* L)
{
    return PushPartInfo(L, &CPGameData::weaponCatalogue, kWeaponValues);
}

int GetMineInfo(lua_State* L)
{
    return PushPartInfo(L, &CPGameData::mineCatalogue, kMineValues);
}

int GetSuperWeaponInfo(lua_State* L)
{
    return PushPartInfo(L, &CPGameData::superWeaponCatalogue, kSuperWeaponValues);
}

int GetBumperInfo(lua_State* L)
{
    return PushPartInfo(L, &CPGameData::bumperCatalogue, kSingleValue);
}

int GetEquipmentInfo(lua_State* L)
{
    return PushPartInfo(L, &CPGameData::equipmentCatalogue, kSingleValue);
}

int GetArmorInfo(lua_State* L)
{
    return PushPartInfo(L, &CPGameData::armourCatalogue, kSingleValue);
}

int GetEngineInfo(lua_State* L)
{
    return PushPartInfo(L, &CPGameData::engineCatalogue, kEngineValues);
}

int GetWeaponNames(lua_State* L)
{
    const CPCarSetup& shop = ShopSetup(L);
    return PushPartsOnOffer(L, &CPGameData::weaponCatalogue,
                            {&shop.weapon1, &shop.weapon2, &shop.weapon3});
}

int GetMineNames(lua_State* L)
{
    return PushPartsOnOffer(L, &CPGameData::mineCatalogue, {&ShopSetup(L).mine});
}

// No names are excluded, so a super weapon already on the car can be offered again. With 3 on
// board the script gets a count of 0 and an empty list.
int GetSuperWeaponNames(lua_State* L)
{
    return PushPartsOnOffer(L, &CPGameData::superWeaponCatalogue, {},
                            ShopSetup(L).superWeaponCount >= kSuperWeaponLimit);
}

int GetBumperNames(lua_State* L)
{
    return PushPartsOnOffer(L, &CPGameData::bumperCatalogue, {&ShopSetup(L).bumper});
}

int GetEquipmentNames(lua_State* L)
{
    const CPCarSetup& shop = ShopSetup(L);
    return PushPartsOnOffer(L, &CPGameData::equipmentCatalogue,
                            {&shop.equipment1, &shop.equipment2});
}

int GetArmorNames(lua_State* L)
{
    return PushPartsOnOffer(L, &CPGameData::armourCatalogue, {&ShopSetup(L).armour});
}

int GetEngineNames(lua_State* L)
{
    return PushPartsOnOffer(L, &CPGameData::engineCatalogue, {&ShopSetup(L).engine});
}

// The search stops at the first catalogue that has the name. An unknown name still gives a result,
// false, where the info functions return nothing.
int IsValidGameDataName(lua_State* L)
{
    const CPGameData& data = GameDataOf(L);
    const std::string name(StringArg(L, 1));
    bool known = false;
    for (const CPCatalogue* catalogue :
         {&data.weaponCatalogue, &data.mineCatalogue, &data.superWeaponCatalogue,
          &data.bumperCatalogue, &data.equipmentCatalogue, &data.armourCatalogue,
          &data.engineCatalogue})
        known = known || catalogue->Find(name) != nullptr;
    PushBool(L, known);
    return 1;
}
} // namespace script
