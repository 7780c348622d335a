/*
 * Checks the script functions for money, the shop's car setup and the bonus list against a
 * CPGameData that the fixture owns and installs with SetGameData. Chunks change that data, and the
 * tests read it back from Lua and from C++. Changes of money are also announced as commands to the
 * menu process, whose queue Taken empties, so each check sees only what came since the last one.
 */
#include "core/PGameObject.h"
#include "game/PGameData.h"
#include "script/PScriptProcess.h"
#include "tests/script/ScriptFixture.h"

#include <string>
#include <vector>

namespace
{
using Commands = std::vector<std::string>;

CPShopItem Priced(const std::string& name, int32_t price)
{
    return CPShopItem{name, price, {}, "", 1};
}

CPCarSetup Preset(const std::string& weapon, const std::string& engine)
{
    CPCarSetup setup;
    setup.weapon1 = weapon;
    setup.engine = engine;
    return setup;
}

struct MoneyFunctions : ScriptFixture
{
    MoneyFunctions()
    {
        // The script functions reach the data through this pointer. The menu is registered and
        // started before any chunk runs, so that announcements find it.
        SetGameData(&data);
        menu->Register(dispatcher);
        menu->Start();
        for (auto [name, price] : {std::pair{"gun", 10}, {"cannon", 40}, {"laser", 90}})
            data.weaponCatalogue.Add(Priced(name, price));
        for (auto [name, price] : {std::pair{"v6", 20}, {"v8", 50}, {"v12", 100}})
            data.engineCatalogue.Add(Priced(name, price));
        data.superWeaponCatalogue.Add(Priced("nuke", 7));
        SetGlobal("A", a);
        SetGlobal("B", b);
        SetGlobal("Menu", menu);
    }
    ~MoneyFunctions() override
    {
        // The list refers to script objects, so it is emptied first; then the pointer is withdrawn
        // before data is destroyed with the fixture.
        data.bonusList.clear();
        SetGameData(nullptr);
    }

    // Joins each command and its parameters with colons, as in "change_money:12.35", and uses the
    // queue up while reading.
    Commands Taken()
    {
        Commands taken;
        while (menu->SetNextCommand())
        {
            const CPCommandEntry* entry = menu->GetCurrentCommand();
            std::string text = entry->command;
            for (const std::string& parameter : entry->parameters)
                text += ":" + parameter;
            taken.push_back(text);
        }
        return taken;
    }

    // Copies the entries to plain pointers so that a whole list can be compared at once; an entry
    // without an object shows as nullptr.
    std::vector<std::pair<IPObject*, int32_t>> Bonuses() const
    {
        std::vector<std::pair<IPObject*, int32_t>> entries;
        for (const CPBonusEntry& entry : data.bonusList)
            entries.emplace_back(entry.object.Get(), entry.value);
        return entries;
    }

    CPGameData data;
    CPScriptProcess* menu = Make<CPScriptProcess>("gamemenu", std::vector<std::string>{});
    CPGameObject* a = Make<CPGameObject>("a");
    CPGameObject* b = Make<CPGameObject>("b");
};
} // namespace

TEST_F(MoneyFunctions, MoneyIsAFloatAndEveryChangeIsAnnounced)
{
    // Money is kept as a float, so Lua's double 12.345 comes back as 12.345000267028809. The
    // command carries two decimals, which gives 12.35.
    Run("SetMoney(12.345) expect(GetMoney(), 12.345000267028809, 'widened float')");
    EXPECT_EQ(Taken(), Commands{"change_money:12.35"});
    // A missing amount counts as 0 and a numeric string is converted. Both calls announce the new
    // amount.
    Run("SetMoney() expect(GetMoney(), 0, 'missing') SetMoney('-3.5')");
    EXPECT_EQ(Taken(), (Commands{"change_money:0.00", "change_money:-3.50"}));
}

TEST_F(MoneyFunctions, TheShopSetupIsEditedAndCommittedWhole)
{
    // The count 2.7 is cut to 2. In the second call numbers are taken as strings for the part
    // names, so armour, the eighth, becomes "8".
    Run(R"(
        SetCarInfo("gun", "cannon", "", "radar", "", "ram", "v8", "plate", "nuke", 2.7, "spike")
        expect(table.concat({GetCarInfo()}, ","), "gun,cannon,,radar,,ram,v8,plate,nuke,2,spike",
               "shop setup")
        SetCarInfo(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11)
    )");
    EXPECT_EQ(data.loadedSetup.armour, "8");
    EXPECT_EQ(data.loadedSetup.mine, "11");
    EXPECT_EQ(data.currentSetup.weapon1, "") << "the race's setup waits for the commit";
    Run("CommitCarSettings()");
    EXPECT_EQ(data.currentSetup.weapon1, "1");
    EXPECT_EQ(data.currentSetup.superWeaponCount, 10);
    EXPECT_EQ(data.currentSetup.mine, "11");

    // Only ten arguments are given. The error for the eleventh must come before anything is
    // stored, or the setup would be left half changed.
    const std::string error = Fails("SetCarInfo('a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 1)");
    EXPECT_NE(error.find("bad argument #11"), std::string::npos) << error;
    EXPECT_EQ(data.loadedSetup.weapon1, "1") << "a refused call changes nothing";
}

TEST_F(MoneyFunctions, AutoSettingTakesTheBestPresetOfTheMissionTheMoneyBuys)
{
    // Mission 1: presets 0..2, mission 2: 3..5.
    data.presetSetups = {Preset("gun", "v6"),    Preset("gun", "v8"),   Preset("laser", "v12"),
                         Preset("cannon", "v8"), Preset("laser", "v8"), Preset("laser", "v12")};
    struct Case
    {
        int32_t mission;
        float money;
        CPCarSetup shop;
        std::string weapon, engine;
        float moneyAfter;
        bool told;
    };
    // The parts already in the shop setup count at full price. In the first case 100 + 20 for the
    // v6 makes 120: laser and v12 cost 190, gun and v8 cost 60, so 60 is left. Presets are tried
    // from the mission's last to its first, and a mission beyond the list uses the last presets
    // there are.
    const Case cases[] = {
        {1, 100, Preset("", "v6"), "gun", "v8", 60, true},     // 120: 190 too dear, 60 fits
        {2, 100, Preset("gun", ""), "cannon", "v8", 20, true}, // 110: 190, 140 too dear
        {2, 0, Preset("", ""), "", "", 0, false},              // nothing affordable
        {0, 500, Preset("", ""), "", "", 500, false},          // no mission
        {5, 200, Preset("", ""), "laser", "v12", 10, true},    // beyond the list: its end
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mission);
        data.currentMission = c.mission;
        data.money = c.money;
        data.loadedSetup = c.shop;
        Run("AutoSetting()");
        EXPECT_EQ(data.loadedSetup.weapon1, c.weapon);
        EXPECT_EQ(data.loadedSetup.engine, c.engine);
        EXPECT_FLOAT_EQ(data.money, c.moneyAfter);
        // The money command is sent only if a preset was bought.
        EXPECT_EQ(Taken().size(), c.told ? 1u : 0u);
    }
    data.presetSetups.clear();
    data.currentMission = 3;
    data.money = 5;
    Run("AutoSetting()");
    EXPECT_FLOAT_EQ(data.money, 5) << "no presets at all";
}

TEST_F(MoneyFunctions, TheBonusListKeepsEntriesInOrderAndErasesTheFirstMatch)
{
    // Values are cut to integers, so 5.9 is stored as 5. nil and Menu, which is no game object,
    // are both stored without an object. EraseBonus(A) takes the entry with 5 and leaves the 7;
    // EraseBonus(nil) takes the first entry without an object, the one with value 1.
    Run(R"(
        AddBonus(A, 5.9) AddBonus(B, 2) AddBonus(A, 7) AddBonus(nil, 1) AddBonus(Menu, 3)
        expect(GetBonusesCount(), 5, "count")
        local list = GetBonusList()
        expect(#list, 5, "list")
        expect(list[1][1], A, "object") expect(list[1][2], 5, "value")
        expect(list[4][1], StringToPointer("0"), "null entry")
        expect(list[5][1], StringToPointer("0"), "another kind is no bonus object")
        EraseBonus(A) EraseBonus(nil)
    )");
    EXPECT_EQ(Bonuses(),
              (std::vector<std::pair<IPObject*, int32_t>>{{b, 2}, {a, 7}, {nullptr, 3}}));
    // The first call removes the last entry without an object; the next two find no match and must
    // not fail. ClearBonuses then drops B and A.
    Run("EraseBonus(StringToPointer('0')) EraseBonus(nil) EraseBonus(Menu) ClearBonuses()");
    EXPECT_TRUE(data.bonusList.empty());
    Run(R"(
        expect(GetBonusesCount(), 0, "empty")
        local list = GetBonusList()
        expect(type(list) == "table" and #list == 0, true, "an empty table")
    )");
}
