/*
 * Checks the Lua functions that look up enemy data, choose where and from which source an enemy
 * appears, fill the radar and drive computer cars. The C++ side fills the tables and cars, and the
 * chunk calls the functions and checks most results itself. The player's car stands at (100, 200,
 * 5), and the expected points, source distances and radar marks are worked out from there. Random
 * points are tested by fixing the seed and checking either a bound or a draw repeated beforehand.
 */
#include "tests/script/LevelScriptFixture.h"

#include "platform/gfx/math/Quaternion.h"
#include "platform/random/Random.h"

#include <cmath>

namespace
{
class EnemyFunctionsTest : public LevelScriptFixture
{
  protected:
    EnemyFunctionsTest() { player->SetPosition({100.0f, 200.0f, 5.0f}); }

    CPGameData& Data() const { return engine->gameData; }

    // The offset counts from where the player stands at the time of the call, so move the player
    // first. A second source under the same key is added beside the first.
    void AddSource(const std::string& key, bool side, const plat::Vector3& offset,
                   std::vector<CPWeightedName> types = {})
    {
        CPEnemySource source;
        source.position = player->GetPosition() + offset;
        source.side = side;
        source.enemyTypes = std::move(types);
        Data().enemySourceTypes[key].push_back(source);
    }
};

TEST_F(EnemyFunctionsTest, EnemyDataComesFromTheTableAndUnknownNamesAreAdded)
{
    // The results come in another order than these fields: first number, second text, second
    // number, first text, third text.
    engine->enemyTypes.Get("wolf") = {1.5f, 2.5f, "first", "second", "third"};
    Run(R"(
        local got = pack(GetEnemyData("wolf"))
        local wanted = {1.5, "second", 2.5, "first", "third"}
        expect(got.n, 5, "count")
        for i = 1, 5 do expect(got[i], wanted[i], i) end
        got = pack(GetEnemyData("bear"))
        wanted = {0, "", 0, "", ""}
        for i = 1, 5 do expect(got[i], wanted[i], i) end
        expect(select('#', AddEnemy("wolf", 1, 2)), 0, "AddEnemy")
    )");
    // Asking for an unknown name adds an empty entry, which is why the chunk gets zeros and empty
    // texts for the bear. Case counts in names, so "Wolf" is still unknown.
    EXPECT_TRUE(engine->enemyTypes.Contains("bear"));
    EXPECT_FALSE(engine->enemyTypes.Contains("Wolf"));
    EXPECT_NE(Fails("GetEnemyData({})").find("bad argument"), std::string::npos);
}

TEST_F(EnemyFunctionsTest, TheProgramHasOneEnemyTableWithOrWithoutALevel)
{
    engine->enemyTypes.Get("wolf") = {1.5f, 2.5f, "first", "second", "third"};
    const std::string wolfIsKnown = "local got = pack(GetEnemyData('wolf')) "
                                    "expect(got.n, 5, 'count') expect(got[1], 1.5, 'number') "
                                    "expect(got[4], 'first', 'text')";
    // The table belongs to the engine, so it outlives the level, and the new level created below
    // does not empty it.
    level.reset();
    Run(wolfIsKnown);
    Run("GetEnemyData('fox')");
    EXPECT_TRUE(engine->enemyTypes.Contains("fox")) << "added without a level";

    level = std::make_unique<CPLevel>();
    Run(wolfIsKnown);
}

TEST_F(EnemyFunctionsTest, AGivenPointIsOffsetByTwoAndCheckedAgainstTheLevelBounds)
{
    // 1478 comes back as 1480 and is inside, while 1479 comes back as 1481 and is outside. The
    // shifted point is returned even when the first result is false.
    Run(R"(
        for _, c in ipairs({{0, 0, true}, {1478, -1478, true}, {1479, 0, false},
                            {0, -1483, false}}) do
            local ok, x, y = GetPositionForEnemy("", 500, "given", c[1], c[2])
            expect(ok, c[3], c[1] .. "," .. c[2])
            expect(x, c[1] + 2, "x") expect(y, c[2] + 2, "y")
        end
        local ok, x = GetPositionForEnemy(nil, 500, 7, 10, 10)
        expect(x, 12, "a number is given too")
    )");
}

TEST_F(EnemyFunctionsTest, WithoutAGivenPointTheCandidateLiesAroundThePlayerCar)
{
    for (uint32_t seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE(seed);
        plat::SeedRandom(seed);
        // At a standstill the point lies on the edge of a square around the car whose half side is
        // half the spread. For 100, one coordinate is exactly 50 away and the other at most 50.
        level->playerSpeed = 0.0f;
        Run(R"(
            local ok, x, y = GetPositionForEnemy("", 100)
            expect(ok, true, "inside")
            local dx, dy = math.abs(x - 100), math.abs(y - 200)
            if not ((dx == 50 and dy <= 50) or (dy == 50 and dx <= 50)) then
                error("off the square: " .. x .. "," .. y)
            end
        )");

        // Moving, four draws in five put the point 50 ahead of the car (its -y), spread
        // sideways by at most a quarter of the spread.
        plat::SeedRandom(seed);
        // This takes the first draw only to learn which way the function will go. Seeding again
        // afterwards gives the function the same draw.
        const bool ahead = plat::Random() % 5 != 0;
        plat::SeedRandom(seed);
        level->playerSpeed = 10.0f;
        // Half a turn about z carries the car's forward -y to +y, so a point ahead must have a y
        // above 200.
        player->SetRotation(plat::QuaternionRotationAxis({0.0f, 0.0f, 1.0f}, 3.1415927f));
        Run(R"(
            local ok, x, y = GetPositionForEnemy("", 100)
            Distance = math.sqrt((x - 100) ^ 2 + (y - 200) ^ 2)
            AheadY = y - 200
        )");
        // Distance is pushed first and so sits at -2, with AheadY above it at -1. Both are popped
        // on every pass, or the Lua stack would grow with each seed.
        lua_getglobal(lua.Get(), "Distance");
        lua_getglobal(lua.Get(), "AheadY");
        if (ahead)
        {
            EXPECT_NEAR(lua_tonumber(lua.Get(), -2), 50.0, 1e-3);
            EXPECT_GT(lua_tonumber(lua.Get(), -1), 45.0) << "the car turned round faces +y";
        }
        lua_pop(lua.Get(), 2);
        // The car is shared by all seeds, so its heading is put back for the next one.
        player->SetRotation({});
    }
}

TEST_F(EnemyFunctionsTest, SpreadsTooSmallForTheirModulusStillGiveAPoint)
{
    // Standing and moving cars choose their point in different ways, so both are tried. In the
    // chunk, x ~= x holds only for NaN; for a spread of 3, x may be at most 1.5 from the car.
    for (float speed : {0.0f, 10.0f})
        for (uint32_t seed = 1; seed <= 10; ++seed)
        {
            level->playerSpeed = speed;
            plat::SeedRandom(seed);
            Run(R"(
                for _, spread in ipairs({0, 0.5, 3}) do
                    local ok, x, y = GetPositionForEnemy("", spread)
                    if x ~= x or y ~= y then error("NaN for " .. spread) end
                    expect(math.abs(x - 100) <= math.abs(spread) / 2 + 1e-3, true, spread)
                end
            )");
        }
}

TEST_F(EnemyFunctionsTest, SourcesAreNearBetweenTwentyFiveAndFortyOnTheirSide)
{
    // Distances of exactly 25 and 40 are both too near or too far. The second source lies straight
    // below the player, which shows that height counts in the distance.
    AddSource("a", true, {25.0f, 0.0f, 0.0f});
    AddSource("b", true, {0.0f, 0.0f, -40.0f});
    AddSource("c", true, {18.0f, 24.0f, 0.0f}); // 30 away
    AddSource("d", false, {30.0f, 0.0f, 0.0f});
    Run(R"(
        for key, wanted in pairs({a = false, b = false, c = true, d = false, none = false}) do
            expect(IsEnemySourceNear(true, key), wanted, key)
        end
        expect(IsEnemySourceNear(false, "d"), true, "other side")
        expect(IsEnemySourceNear(nil, "d"), true, "nil is false")
    )");
}

TEST_F(EnemyFunctionsTest, EnemyTypesComeFromANearSourceOrTheMissionStep)
{
    // The number 3 finds the key "3", and the near source gives its type and its own place, (130,
    // 200). The source "gaps" is near as well, but its row from 0 to 0 fits no draw, so the name
    // stays empty.
    AddSource("3", true, {30.0f, 0.0f, 0.0f}, {{"wolf", 0, 100}});
    AddSource("gaps", true, {0.0f, 30.0f, 0.0f}, {{"wolf", 0, 0}});
    Data().missionStages.resize(2);
    // Steps count from 1, so step 2 reads this entry. With no near source the position is the
    // player's, and the steps 0, -3 and 9 give an empty name.
    Data().missionStages[1].enemyTypes = {{"bear", 0, 100}};
    Run(R"(
        local cases = {
            {3, true, "wolf", true, 130, 200},
            {2, false, "bear", false, 100, 200},
            {"gaps", true, "", true, 100, 230},
            {1, true, "", false, 100, 200},
            {9, true, "", false, 100, 200},
            {0, true, "", false, 100, 200},
            {-3, true, "", false, 100, 200},
        }
        for _, c in ipairs(cases) do
            local got = pack(GetEnemyType(c[1], c[2]))
            local what = tostring(c[1])
            expect(got.n, 4, what)
            for i = 1, 4 do expect(got[i], c[i + 2], what .. " result " .. i) end
        end
    )");
}

TEST_F(EnemyFunctionsTest, ComputerCarDamageIsFoundByModelName)
{
    // Two cars share the model uaz, and the damage of the first added, 20, is the one returned.
    // The model asked for can be longer or shorter than the car's: uaz_469 finds uaz, and zil_130
    // finds zil_130_.
    AddCar("zil_130_", 10.0f);
    AddCar("uaz", 20.0f);
    AddCar("uaz", 30.0f);
    AddCar("custom", 40.0f);
    Run(R"(
        for model, wanted in pairs({uaz_469 = 20, zil_130 = 10, custom = 40, bmw_i745 = 0,
                                    uaz = 20, UAZ_469 = 0}) do
            expect(GetAIDamage(model), wanted, model)
        end
    )");
    level.reset();
    // With no level the function returns nothing at all, which differs from the 0 for a model
    // without a car.
    Run("expect(select('#', GetAIDamage('uaz')), 0, 'no level')");
}

TEST_F(EnemyFunctionsTest, TheRadarPlacesComputerCarsRoundThePlayerByTheCameraYaw)
{
    cfg::screenWidth = 1024;
    Camera().yaw = 1.5707964f; // no turn
    AddCar("uaz");
    AddCar("bmw");
    // Three values per position make the count 9. The player's mark is at (1024 - 109, 100), which
    // is (915, 100), and six units make one pixel with y reversed. The first position is 30 to the
    // right and 60 below, so its mark is (920, 110). The third, 1100 away, is put at 1074, past
    // the edge of the screen.
    Data().opponentPositions["0"] = {130.0f, 140.0f};
    Data().opponentPositions["1"] = {100.0f, 200.0f};
    Data().opponentPositions["2"] = {-1000.0f, 200.0f};
    Run(R"(
        local count, marks = GetAIPositions()
        expect(count, 9, "count")
        local wanted = {920, 110, true, 915, 100, false, 1074, 100, false}
        for i = 1, 9 do
            if type(wanted[i]) == "number" then near(marks[i], wanted[i], i)
            else expect(marks[i], wanted[i], i) end
        end
        expect(marks[10], nil, "end")
    )");

    Camera().yaw = 3.1415927f; // a quarter turn counter-clockwise
    // The turn takes the first mark's offset from (5, 10) to (-10, 5), so it moves from (920, 110)
    // to (905, 105).
    Run(R"(
        local count, marks = GetAIPositions()
        near(marks[1], 1024 - 109 - 10, "x") near(marks[2], 105, "y")
    )");

    // No positions still give two results, a count of 0 and an empty table, whereas a missing
    // level gives none.
    Data().opponentPositions.clear();
    Run(R"(
        local count, marks = GetAIPositions()
        expect(count, 0, "count") expect(next(marks), nil, "empty")
        expect(select('#', GetAICount()), 1, "one result")
        expect(GetAICount(1, "last"), "last", "its last argument")
    )");
    level.reset();
    Run("expect(select('#', GetAIPositions()), 0, 'no level')");
}

TEST_F(EnemyFunctionsTest, PerCarFunctionsReadAndSetTheGivenCar)
{
    CPPlayer* car = AddCar("bmw");
    Global("Car", car);
    car->GetCarObject()->speed = 12.5f;
    car->GetCarObject()->nitroRequest = 0.5f;
    car->GetCarObject()->nitroTank = 50.0f;
    car->throttle = 0.8f;
    // A quarter turn about z takes the forward -y to +x, hence the direction (1, 0, 0) in the
    // chunk. The 3.9 abilities there are cut to 3.
    car->SetRotation(plat::QuaternionRotationAxis({0.0f, 0.0f, 1.0f}, 1.5707964f));
    Run(R"(
        SetAbilitiesCountAI(Car, 3.9)
        expect(ActivateAbilitiesAI(Car), 3, "abilities")
        expect(GetPlayerSpeedAI(Car), 12.5, "speed")
        local x, y, z = GetPlayerDirectionAI(Car)
        near(x, 1, "x") near(y, 0, "y") near(z, 0, "z")
        PlayerNitroAI(Car, 1)
    )");
    EXPECT_EQ(car->abilities, 3);
    EXPECT_EQ(car->inputReleased, 1);
    EXPECT_FLOAT_EQ(car->throttle, 0.0f);
    EXPECT_FLOAT_EQ(car->GetCarObject()->nitroRequest, 0.5f) << "no nitro with two arguments";
    // Called with the car alone, the function does write the nitro request, and the 0.5 left by
    // the call above becomes 0.
    Run("PlayerNitroAI(Car)");
    EXPECT_FLOAT_EQ(car->GetCarObject()->nitroRequest, 0.0f);

    // Null, a wrong kind and a car without its physical car.
    CPGameObject thing("thing");
    Global("Thing", &thing);
    // The player object stays valid but loses its physical car, so its speed must read as 0. The
    // other targets, false, an object of another kind and a number, also give zeros and no Lua
    // error.
    car->SetCar(CPRef());
    Run(R"(
        expect(ActivateAbilitiesAI(), 0, "no car")
        for _, target in ipairs({false, Thing, 42}) do
            expect(ActivateAbilitiesAI(target), 0, "abilities")
            expect(GetPlayerSpeedAI(target), 0, "speed")
            expect(select(3, GetPlayerDirectionAI(target)), 0, "direction")
            PlayerNitroAI(target) PlayerNitroAI(target, 1) SetAbilitiesCountAI(target, 5)
        end
        expect(GetPlayerSpeedAI(Car), 0, "no physical car")
    )");
}
} // namespace
