/*
 * Checks the script functions that tell what the shop's parts are called, what they cost and which
 * of them are on offer. Tests start from the fixture's small catalogues, its texts and mission 2.
 * Results are compared in Lua, mostly through helpers that a test has to load into its own Lua
 * state first. The test of names on offer changes the car, the mission and the difficulty step by
 * step, so its later checks build on the earlier ones.
 */
#include "game/PGameData.h"
#include "tests/script/ScriptFixture.h"

#include <string>
#include <vector>

namespace
{
// Without a key the text is looked up under the name plus "_text", so "gun" uses "gun_text". The
// mission is the first one in which the part is offered.
CPShopItem Part(const std::string& name, int32_t price, std::vector<float> values, int32_t mission,
                const std::string& key = "")
{
    return CPShopItem{name, price, std::move(values), key.empty() ? name + "_text" : key, mission};
}

// A shop of two or three parts of each kind, with display texts for most of them.
struct ShopFunctions : ScriptFixture
{
    ShopFunctions()
    {
        SetGameData(&data);
        data.weaponCatalogue.Add(Part("gun", 100, {1, 2.5f, 3, 4.5f, 5.5f, 60, 7.5f, 8.5f}, 1));
        data.weaponCatalogue.Add(Part("cannon", 250, {2, 0, 0, 40, 0, 10, 0.5f, 0}, 3));
        data.weaponCatalogue.Add(Part("laser", 300, {1, 0, 0, 9, 0, 99, 4, 0}, 2));
        data.mineCatalogue.Add(Part("spike", 40, {1, 2, 3, 4, 5, 6, 7}, 1));
        data.mineCatalogue.Add(Part("bomb", 80, {1, 1, 1, 1, 1, 1, 1}, 1));
        data.superWeaponCatalogue.Add(Part("nuke", 900, {}, 1));
        data.bumperCatalogue.Add(Part("ram", 50, {0.5f}, 1));
        data.equipmentCatalogue.Add(Part("radar", 30, {1.5f}, 1));
        data.equipmentCatalogue.Add(Part("jammer", 35, {2.5f}, 2));
        data.equipmentCatalogue.Add(Part("sonar", 45, {3.5f}, 1));
        data.armourCatalogue.Add(Part("plate", 40, {25}, 1, "plate_unknown_key"));
        data.engineCatalogue.Add(Part("v8", 60, {1, 2, 3, 0.25f, 0.125f}, 1));
        data.engineCatalogue.Add(Part("v12", 120, {1, 2, 3, 0.5f, 0.25f}, 2));
        // The cannon has no texts here, and the armour's own key is left out on purpose, so
        // lookups that find nothing can be tested.
        for (const char* key : {"gun", "gun_text", "spike", "spike_text", "nuke", "nuke_text",
                                "ram", "ram_text", "radar", "radar_text", "plate", "v8", "v8_text"})
            data.texts[key] = std::string("T:") + key;
        data.currentMission = 2;
    }
    // Runs before data is destroyed, so the engine does not keep a pointer to it.
    ~ShopFunctions() override { SetGameData(nullptr); }

    CPGameData data;
};

// same checks the count first, using pack's n, which includes nils; numbers may differ by a
// millionth and everything else must be equal. names takes both results of a name function, checks
// that the count matches the list and joins the names with commas.
constexpr const char* kSame = R"(
    function same(got, wanted, what)
        expect(got.n, #wanted, what .. " count")
        for i = 1, #wanted do
            if type(wanted[i]) == "number" then
                if math.abs(got[i] - wanted[i]) > 1e-6 then
                    error(string.format("%s #%d: got %s, wanted %s", what, i, tostring(got[i]),
                                        wanted[i]), 2)
                end
            else
                expect(got[i], wanted[i], what .. " #" .. i)
            end
        end
    end
    function names(n, list)
        local t = {}
        expect(n, #list, "count and list")
        for i = 1, n do t[i] = list[i] end
        return table.concat(t, ",")
    end
)";
} // namespace

TEST_F(ShopFunctions, InfoGivesTextsAroundThePartsNumbers)
{
    Run(kSame);
    // The order is name text, price, the part's numbers, description and mission. A weapon has
    // eight numbers and so gives twelve results; a super weapon has none and gives four.
    Run(R"(
        same(pack(GetWeaponInfo("gun")),
             {"T:gun", 100, 1, 2.5, 3, 4.5, 5.5, 60, 7.5, 8.5, "T:gun_text", 1}, "weapon")
        same(pack(GetMineInfo("spike")), {"T:spike", 40, 1, 2, 3, 4, 5, 6, 7, "T:spike_text", 1},
             "mine")
        same(pack(GetSuperWeaponInfo("nuke")), {"T:nuke", 900, "T:nuke_text", 1}, "super weapon")
        same(pack(GetBumperInfo("ram")), {"T:ram", 50, 0.5, "T:ram_text", 1}, "bumper")
        same(pack(GetEquipmentInfo("radar")), {"T:radar", 30, 1.5, "T:radar_text", 1}, "equipment")
        same(pack(GetArmorInfo("plate")), {"T:plate", 40, 25, "", 1}, "armour")
        same(pack(GetEngineInfo("v8")), {"T:v8", 60, 1, 2, 3, 0.25, 0.125, "T:v8_text", 1},
             "engine")
        same(pack(GetWeaponInfo("cannon")), {"", 250, 2, 0, 0, 40, 0, 10, 0.5, 0, "", 3},
             "texts missing")
    )");
    // A looked-up key the table lacked is kept with an empty text.
    ASSERT_EQ(data.texts.count("plate_unknown_key"), 1u);
    // Indexing would itself add a missing key, so the count has to be checked before this.
    EXPECT_EQ(data.texts["plate_unknown_key"], "");
    EXPECT_EQ(data.texts.count("cannon"), 1u);
}

TEST_F(ShopFunctions, InfoOfANameTheCatalogueLacksIsNothing)
{
    Run(kSame);
    Run(R"(
        same(pack(GetWeaponInfo("spike")), {}, "a mine is no weapon")
        same(pack(GetEngineInfo("V8")), {}, "names are exact")
        same(pack(GetArmorInfo(42)), {}, "a number is a name")
    )");
    EXPECT_EQ(data.texts.count("spike_text"), 1u) << "the table is untouched by a miss";
    // The thirteen keys are those the fixture put in, so failed lookups added none.
    EXPECT_EQ(data.texts.size(), 13u);
    EXPECT_NE(Fails("GetWeaponInfo()").find("bad argument #1"), std::string::npos);
}

TEST_F(ShopFunctions, NamesOnOfferFollowTheMissionAndLeaveOutWhatTheCarCarries)
{
    Run(kSame);
    struct Case
    {
        const char* call;
        const char* offered;
    };
    const auto check = [this](const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
            Run(std::string("expect(names(") + c.call + "()), '" + c.offered + "', '" + c.call +
                "')");
    };
    // At mission 2 with an empty car the cannon alone is held back, as it needs mission 3. Names
    // come in the order they were added.
    check({{"GetWeaponNames", "gun,laser"},
           {"GetMineNames", "spike,bomb"},
           {"GetSuperWeaponNames", "nuke"},
           {"GetBumperNames", "ram"},
           {"GetEquipmentNames", "radar,jammer,sonar"},
           {"GetArmorNames", "plate"},
           {"GetEngineNames", "v8,v12"}});

    CPCarSetup& shop = data.loadedSetup;
    shop.weapon2 = "laser";
    shop.mine = "bomb";
    shop.equipment1 = "sonar";
    shop.equipment2 = "radar";
    shop.engine = "v12";
    // The comparison minds capitals, so "PLATE" does not take "plate" off the list.
    shop.armour = "PLATE";
    shop.superWeaponCount = 2;
    // Mission 1 by itself rules out the laser, the jammer and the v12. The bomb, the radar and the
    // sonar would be offered in it, and are missing because the car carries them.
    data.currentMission = 1;
    check({{"GetWeaponNames", "gun"},
           {"GetMineNames", "spike"},
           {"GetBumperNames", "ram"},
           {"GetSuperWeaponNames", "nuke"},
           {"GetEquipmentNames", ""},
           {"GetArmorNames", "plate"},
           {"GetEngineNames", "v8"}});

    // Two super weapons still leave "nuke" on offer; the third takes it off.
    shop.superWeaponCount = 3;
    data.difficult = true; // every part up to the fifteenth mission
    // The railgun needs mission 16 and stays hidden, while the cannon now shows in mission 1. The
    // laser is still left out as the car's second weapon.
    data.weaponCatalogue.Add(Part("railgun", 999, {}, 16));
    check({{"GetWeaponNames", "gun,cannon"}, {"GetSuperWeaponNames", ""}});
    Run(R"(
        local n, list = GetSuperWeaponNames()
        expect(type(list), "table", "an empty list all the same")
    )");
}

TEST_F(ShopFunctions, ValidNamesAreExactNamesOfAnyCatalogue)
{
    // One known name from each of the seven catalogues, then near misses: other capitals and the
    // mere beginning of "v12".
    const std::pair<const char*, bool> cases[] = {
        {"gun", true},   {"bomb", true}, {"nuke", true}, {"ram", true}, {"jammer", true},
        {"plate", true}, {"v12", true},  {"V12", false}, {"v1", false}, {"", false},
    };
    for (const auto& [name, known] : cases)
        Run(std::string("expect(IsValidGameDataName('") + name + "'), " +
            (known ? "true" : "false") + ", '" + name + "')");
}
