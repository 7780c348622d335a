/*
 * Keeps the player's money, the two car setups and the bonus list, all held in the CPGameData that
 * GameDataOf answers. SetCarInfo and AutoSetting change loadedSetup alone; CommitCarSettings then
 * hands it to currentSetup, so a choice made in the shop needs that call to take effect. SetMoney
 * and AutoSetting both store money through SetMoneyAndTell, which also informs the game menu. The
 * bonus functions work on one list kept in the order of adding.
 */
#include "script/MoneyFunctions.h"

#include "core/PCommandDispatcher.h"
#include "core/PGameObject.h"
#include "core/PStringUtil.h"
#include "game/PGameData.h"
#include "script/PScriptArgs.h"
#include "script/RaceAccess.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace
{
using namespace script;

// Ready-made setups come three to a mission.
constexpr int32_t kPresetsPerMission = 3;

// The amount is stored first and the message is built from the stored value, as text with two
// decimals. Without a dispatcher the money still changes, only unannounced.
void SetMoneyAndTell(CPGameData& data, float amount)
{
    data.money = amount;
    if (CPCommandDispatcher* dispatcher = GetCommandDispatcher())
        dispatcher->SendByName("gamemenu", "change_money", FormatFixed(data.money, 2));
}
} // namespace

namespace script
{
int GetCarInfo(lua_State* L)
{
    return PushCarSetup(L, GameDataOf(L).loadedSetup);
}

// Arguments in record order: the nine part names, the super weapon count, the mine.
int SetCarInfo(lua_State* L)
{
    CPGameData& data = GameDataOf(L);
    // Views, not strings: StringArg can raise a Lua error, whose longjmp would skip the
    // destructors of any std::string already built. The strings are made only after all eleven
    // arguments are read.
    std::array<std::string_view, 9> parts;
    for (size_t i = 0; i < parts.size(); ++i)
        parts[i] = StringArg(L, static_cast<int>(i) + 1);
    const int32_t count = IntArg(L, 10);
    const std::string_view mine = StringArg(L, 11);

    // Filled apart and assigned in one step, so a bad argument leaves loadedSetup as it was.
    CPCarSetup setup;
    for (auto [field, part] : {std::pair{&setup.weapon1, 0},
                               {&setup.weapon2, 1},
                               {&setup.weapon3, 2},
                               {&setup.equipment1, 3},
                               {&setup.equipment2, 4},
                               {&setup.bumper, 5},
                               {&setup.engine, 6},
                               {&setup.armour, 7},
                               {&setup.superWeapon, 8}})
        *field = std::string(parts[part]);
    setup.superWeaponCount = count;
    setup.mine = std::string(mine);
    data.loadedSetup.Assign(setup);
    return 0;
}

int SetMoney(lua_State* L)
{
    SetMoneyAndTell(GameDataOf(L), FloatArg(L, 1));
    return 0;
}

int GetMoney(lua_State* L)
{
    PushNumber(L, GameDataOf(L).money);
    return 1;
}

int CommitCarSettings(lua_State* L)
{
    CPGameData& data = GameDataOf(L);
    data.currentSetup.Assign(data.loadedSetup);
    return 0;
}

// Trades the shop's setup for the best ready-made one of the mission the money then pays
// for. Missions beyond the ready-made list start from its last setup.
int AutoSetting(lua_State* L)
{
    CPGameData& data = GameDataOf(L);
    const std::vector<CPCarSetup> presets = data.presetSetups;
    // The current setup counts at its full cost: money 500 and a setup costing 300 give a budget
    // of 800, and a preset costing 650 then leaves 150.
    const float budget = data.money + data.AutoSettingCost(data.loadedSetup);
    // Index of the mission's last preset: mission 2 gives 3 * 2 - 1 = 5. With only four presets
    // the start drops to 3; with none it is -1 and the loop never runs.
    const int64_t wanted = int64_t{kPresetsPerMission} * data.currentMission - 1;
    const int64_t start = std::min<int64_t>(wanted, static_cast<int64_t>(presets.size()) - 1);
    // Best means latest in the list, not dearest. The walk may go back into earlier missions'
    // presets, and if none is affordable both setup and money stay unchanged.
    for (int64_t i = start; i >= 0; --i)
    {
        const float price = data.AutoSettingCost(presets[static_cast<size_t>(i)]);
        if (price <= budget)
        {
            data.loadedSetup.Assign(presets[static_cast<size_t>(i)]);
            SetMoneyAndTell(data, budget - price);
            break;
        }
    }
    return 0;
}

int AddBonus(lua_State* L)
{
    CPGameData& data = GameDataOf(L);
    auto* object = ObjectArgAs<CPGameObject>(L, 1);
    // Duplicates are not looked for: an object added twice has two entries, and EraseBonus removes
    // the first match only.
    data.bonusList.push_back({CPRef(object), IntArg(L, 2)});
    return 0;
}

int EraseBonus(lua_State* L)
{
    CPGameData& data = GameDataOf(L);
    const IPObject* object = ObjectArgAs<CPGameObject>(L, 1);
    auto& list = data.bonusList;
    const auto found =
        std::find_if(list.begin(), list.end(),
                     [object](const CPBonusEntry& entry) { return entry.object.Get() == object; });
    if (found != list.end())
        list.erase(found);
    return 0;
}

// {[i] = {object, value}} in list order.
int GetBonusList(lua_State* L)
{
    const CPGameData& data = GameDataOf(L);
    NewList(L);
    int key = 0;
    for (const CPBonusEntry& entry : data.bonusList)
    {
        // The pair is built on top of the list; the last lua_rawseti stores it there and pops it,
        // leaving the list on top for the next entry.
        lua_newtable(L);
        PushObject(L, entry.object.Get());
        lua_rawseti(L, -2, 1);
        lua_pushnumber(L, entry.value);
        lua_rawseti(L, -2, 2);
        lua_rawseti(L, -2, ++key);
    }
    return 1;
}

int GetBonusesCount(lua_State* L)
{
    PushNumber(L, static_cast<double>(GameDataOf(L).bonusList.size()));
    return 1;
}

int ClearBonuses(lua_State* L)
{
    GameDataOf(L).bonusList.clear();
    return 0;
}
} // namespace script
