/*
 * Exercises the car script functions on real cars in a physics world: reads of the current car,
 * profile counters, name mapping, steering, locks, impulses and a short drive. Cars made through
 * the fixture are reachable in Lua under the name given to them, and the current one as Current. A
 * chunk then calls the functions, and the results are compared in Lua with same, or in C++ through
 * the car's fields and its body's velocity. Functions that take an object are also handed nil and
 * a plain Box, which they have to tolerate.
 */
#include "game/PCar.h"
#include "game/PPhysicData.h"
#include "tests/script/RaceScriptFixture.h"

#include <cmath>

namespace
{
using plat::Vector3;

// same(pack(...), {...}) compares every result, the count too.
constexpr const char* kSame = R"(
    function same(got, wanted, what)
        expect(got.n, #wanted, what .. " count")
        for i = 1, #wanted do
            local g, w = got[i], wanted[i]
            if type(g) == "number" and type(w) == "number" then
                if math.abs(g - w) > 1e-4 then
                    error(string.format("%s #%d: got %s, wanted %s", what, i, g, w), 2)
                end
            else
                expect(g, w, what .. " #" .. i)
            end
        end
    end
)";

// Adds the Lua helper same and a velocity check to the race fixture.
struct CarFunctions : RaceScriptTest
{
    // The base class has to set up first, because Run needs its Lua state. The chunk defines same
    // as a global, so later chunks of the same test can call it.
    void SetUp() override
    {
        RaceScriptTest::SetUp();
        Run(kSame);
    }

    // Compares the body's linear velocity by component with a tolerance of 1e-4, as the solver's
    // results are not exact.
    void ExpectVelocity(const CPGameObject* car, const Vector3& wanted)
    {
        const Vector3 got = BodyVelocity(car);
        EXPECT_NEAR(got.x, wanted.x, 1e-4);
        EXPECT_NEAR(got.y, wanted.y, 1e-4);
        EXPECT_NEAR(got.z, wanted.z, 1e-4);
    }
};
} // namespace

TEST_F(CarFunctions, WithoutALevelReadsGiveTheirDefaultsAndWritesDoNothing)
{
    // The car outlives the level and is still known to Lua as Car, so an empty answer for
    // GetPlayerMass(Car) comes from the absent level and not from a bad argument.
    CPPlayer* car = Car("Car", {0, 0, 1}, CPPlayer::kSunguard | CPPlayer::kMoonguard);
    level.reset();
    // Two kinds of answer have to be kept apart: some reads give a fixed default, such as slide 1
    // or dead true, and others give no results, written {}. Because same compares the count too, a
    // nil in place of nothing would fail.
    Run(R"(
        same(pack(GetPlayerPosition()), {0, 0, 0}, "position")
        same(pack(GetPlayerSpeed()), {0}, "speed")
        same(pack(GetPlayerSlide()), {1}, "slide")
        same(pack(GetPlayerDirection()), {}, "direction")
        same(pack(GetPlayerMass()), {}, "mass")
        same(pack(GetPlayerMass(Car)), {}, "mass of a car")
        same(pack(GetPlayerDamage()), {}, "damage")
        same(pack(IsDead()), {true}, "dead")
        same(pack(IsDamageMsg()), {false}, "damage message")
        same(pack(GetNitro()), {}, "nitro")
        same(pack(IsNitro()), {}, "nitro on")
        same(pack(ActivateAbilities()), {}, "abilities")
        same(pack(IsPlayerDead()), {}, "player dead")
        same(pack(IsPlayerDead("bmw")), {}, "named player dead")
        same(pack(IsLightLeft()), {0}, "light left")
        same(pack(IsDarkLeft()), {0}, "dark left")
        same(pack(GetNearestSunguardPlayer(0, 0, 0, true)), {}, "nearest sunguard")
        same(pack(GetNearestMoonguardPlayer(0, 0, 0)), {}, "nearest moonguard")
        same(pack(CrossPlayerRay(0, 0, 0, 0, 2, 0)), {false, 0, 1, 0}, "ray")
        same(pack(IsPlayerMoveForward()), {}, "forward")
        same(pack(IsPlayerMovingBackwards()), {}, "backwards")
        same(pack(GetHelthBarCoord(Car)), {}, "health bar")
        same(pack(CheckVisible(Car)), {false}, "visible")
        PlayerNitro(1) SetAbilitiesCount(3) LockPlayer(true) LockPlayers(true)
        PlayerApplyImpulse(1, 2, 3) StopPlayerCar() CheckIntersection(0, 0, 0, 100)
    )");
    // The car would show the effect of LockPlayers, SetAbilitiesCount or an impulse, had one of
    // them got through.
    EXPECT_EQ(car->locked, 0);
    EXPECT_EQ(car->abilities, 0);
    ExpectVelocity(car, {});
}

TEST_F(CarFunctions, TheCurrentCarIsRead)
{
    CPPlayer* car = Current({1, 2, 3});
    // A quarter turn about z: minus Y turns to plus X.
    car->SetRotation(plat::QuaternionRotationAxis({0, 0, 1}, 1.5707964f));
    car->damage = 42.5f;
    car->inGloom = 1;
    level->playerSpeed = 12.5f;
    CPCar* physical = car->GetCarObject();
    physical->nitroTank = 60.0f;
    // IsNitro goes by the request and not by the tank: with 60 in the tank and no request it is
    // false, and after PlayerNitro(0.5) it is true.
    physical->nitroRequest = 0.0f;
    Object("Box", {});
    // GetPlayerMass() without an argument means the current car, but an explicit nil counts as an
    // object without physics data and gives 0.
    Run(R"(
        same(pack(GetPlayerPosition()), {1, 2, 3}, "position")
        same(pack(GetPlayerSpeed()), {12.5}, "speed")
        same(pack(GetPlayerDirection()), {1, 0, 0}, "direction")
        same(pack(GetPlayerMass()), {10}, "mass")
        same(pack(GetPlayerMass(Current)), {10}, "mass of an object")
        same(pack(GetPlayerMass(Box)), {0}, "no physics data")
        same(pack(GetPlayerMass(nil)), {0}, "null object")
        same(pack(GetPlayerDamage()), {42.5}, "damage")
        same(pack(IsDead()), {false}, "dead")
        same(pack(IsInGloom(Current)), {true}, "gloom")
        same(pack(IsInGloom(Box)), {false}, "gloom of another kind")
        same(pack(IsInGloom(nil)), {false}, "gloom of nothing")
        same(pack(GetNitro()), {60}, "nitro")
        same(pack(IsNitro()), {false}, "nitro not asked for")
        PlayerNitro(0.5)
        same(pack(IsNitro()), {true}, "nitro asked for")
    )");
    EXPECT_FLOAT_EQ(physical->nitroRequest, 0.5f);

    car->dead = 1;
    // While raceOver is set PlayerNitro changes nothing, so the request stays at 0.5 and does not
    // become 0.25.
    level->raceOver = true;
    Run(R"(
        PlayerNitro(0.25)
        same(pack(IsDead()), {true}, "dead")
        same(pack(IsDamageMsg()), {true}, "race over")
    )");
    EXPECT_FLOAT_EQ(physical->nitroRequest, 0.5f) << "no nitro once the race is over";
    // The car is still dead here, so this shows that death alone does not bring up the damage
    // message.
    level->raceOver = false;
    Run(R"(same(pack(IsDamageMsg()), {false}, "race on"))");
    // With the race on again, lossShown is enough by itself to turn the message on.
    car->lossShown = 1;
    Run(R"(same(pack(IsDamageMsg()), {true}, "loss shown"))");
}

TEST_F(CarFunctions, ProfileCountersAreTruncatedAndThePlayerTypeReadsABoolean)
{
    Current({});
    struct Case
    {
        const char* chunk;
        int32_t kills, mana, points, limit, type;
    };
    // The cases run in order on the same profile, and the last one relies on the counters left by
    // the third. Fractions are cut towards zero (2.9 gives 2, -2.9 gives -2), numeric text is
    // converted, and a missing or nil number stores 0. The player type is 10 for a true value and
    // 9 otherwise; 0 is true in Lua and so gives 10.
    const Case cases[] = {
        {"SetKills(2.9) SetPlayerMana(7) SetPoints(-1.5) SetMaxAbilityCount(4) SetPlayerType(true)",
         2, 7, -1, 4, 10},
        {"SetKills(-2.9) SetPlayerMana('12') SetPoints() SetMaxAbilityCount(0) "
         "SetPlayerType(false)",
         -2, 12, 0, 0, 9},
        {"SetKills() SetPlayerMana(nil) SetPoints(3) SetMaxAbilityCount(2) SetPlayerType(0)", 0, 0,
         3, 2, 10},
        {"SetPlayerType()", 0, 0, 3, 2, 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.chunk);
        Run(c.chunk);
        EXPECT_EQ(data.kills, c.kills);
        EXPECT_EQ(data.mana, c.mana);
        EXPECT_EQ(data.points, c.points);
        EXPECT_EQ(data.abilityLimit, c.limit);
        EXPECT_EQ(data.playerType, c.type);
    }
    // The count 5.7 is cut to 5 and stored although the limit is 2: setting it does not clamp it.
    // Mana 0 and points 3 are left from the third case.
    Run(R"(
        SetAbilitiesCount(5.7)
        same(pack(ActivateAbilities()), {5, 2}, "abilities and limit")
        same(pack(GetPlayerMana(), GetPoints()), {0, 3}, "mana and points")
    )");
}

TEST_F(CarFunctions, CarModelsAndProfileNamesMapBothWays)
{
    // Each pair holds the profile's player name and the model GetActiveCar must answer. A name
    // without a mapping comes back unchanged, which covers a model name, the empty text and BMW,
    // since the match is case sensitive.
    const std::pair<const char*, const char*> models[] = {
        {"audi_tt", "audi_tt"},         {"bmw", "bmw_i745"}, {"gaz_3110_main", "gaz_z110"},
        {"volswagen_toureg", "volk_t"}, {"uaz", "uaz_469"},  {"zil_130_", "zil_130"},
        {"bmw_i745", "bmw_i745"},       {"BMW", "BMW"},      {"", ""},
    };
    for (const auto& [player, model] : models)
    {
        data.playerName = player;
        Run(std::string("expect(GetActiveCar(), '") + model + "', '" + player + "')");
    }

    CPPlayer* current = Current({});
    current->participantName = "zil_130_";
    // Two opponents share a name and only the second is destroyed. IsPlayerDead stops at the first
    // match, so the answer stays false until that one is destroyed as well.
    CPPlayer* bmw = Opponent("Bmw", {5, 0, 0}, CPPlayer::kSunguard, "bmw");
    Opponent("Bmw2", {6, 0, 0}, CPPlayer::kSunguard, "bmw")->damage = 100.0f;
    Run(R"(
        same(pack(IsPlayerDead()), {false}, "current car whole")
        same(pack(IsPlayerDead("bmw_i745")), {false}, "first opponent of the name decides")
        same(pack(IsPlayerDead("bmw")), {false}, "a player name matches no model")
        same(pack(IsPlayerDead("zil_130")), {false}, "current car by model")
        same(pack(IsPlayerDead("uaz_469")), {false}, "nobody")
    )");
    // Damage of exactly 100 already counts as destroyed, and so does 150.
    bmw->damage = 100.0f;
    current->damage = 150.0f;
    Run(R"(
        same(pack(IsPlayerDead()), {true}, "current car destroyed")
        same(pack(IsPlayerDead("bmw_i745")), {true}, "opponent destroyed")
        same(pack(IsPlayerDead("zil_130")), {true}, "current car by model")
        same(pack(IsPlayerDead("uaz_469")), {false}, "nobody")
    )");
    // A table is neither a missing name nor text, so it raises an error instead of falling back to
    // the current car.
    EXPECT_NE(Fails("IsPlayerDead({})").find("bad argument #1"), std::string::npos);
}

TEST_F(CarFunctions, SteeringStoresTheInputsUnlessLockedOrReleased)
{
    CPPlayer* car = Current({});
    CPPlayer* other = Opponent("Other", {10, 0, 0}, CPPlayer::kSunguard);
    Object("Box", {});
    // The calls for the Box and for nil must pass silently; only the car has inputs to store.
    Run("SetCarParams(Current, 0.75, -0.5) SetCarParams(Box, 1, 1) SetCarParams(nil, 1, 1)");
    EXPECT_FLOAT_EQ(car->throttle, 0.75f);
    EXPECT_FLOAT_EQ(car->steering, -0.5f);

    Run("SetCarParams(Current)");
    EXPECT_EQ(car->throttle, 0.0f) << "missing numbers read as 0";

    // While the car is locked the new inputs are dropped, so throttle keeps the 0 of the previous
    // call.
    Run("LockPlayer(true) SetCarParams(Current, 1, 1)");
    EXPECT_EQ(car->locked, 1);
    EXPECT_EQ(car->throttle, 0.0f);
    EXPECT_EQ(other->locked, 0) << "only the current car";

    // The number 0 is true in Lua, so LockPlayers(0) locks both cars, including the one just
    // unlocked. The nil below counts as false and unlocks them.
    Run("LockPlayer(false) LockPlayers(0)");
    EXPECT_EQ(car->locked, 1);
    EXPECT_EQ(other->locked, 1);
    Run("LockPlayers(nil)");
    EXPECT_EQ(car->locked, 0);
    EXPECT_EQ(other->locked, 0);

    // After the release the throttle is no longer taken from the script, but steering still is.
    car->ReleaseInput();
    Run("SetCarParams(Current, 1, 0.25)");
    EXPECT_EQ(car->throttle, 0.0f);
    EXPECT_FLOAT_EQ(car->steering, 0.25f);
}

TEST_F(CarFunctions, ImpulsesPushTheRightCarAtTheRightPoint)
{
    CPPlayer* car = Current({0, 0, 1});
    Object("Box", {});
    // Mass 10: a change of velocity is a tenth of the impulse.
    Run("PlayerApplyImpulse(10, 20, 30)");
    ExpectVelocity(car, {1, 2, 3});
    EXPECT_NEAR(plat::Vec3Length(DataOf(car)->rigidBody->GetAngularVelocity()), 0.0f, 1e-5)
        << "at the car's own position";

    // Only the linear velocity is cleared between steps, so the next expected value stands for one
    // impulse alone.
    DataOf(car)->rigidBody->SetVelocity({});
    // With six numbers the point comes first and the impulse last: (0, 0, 10) acts at (1, 0, 1),
    // one unit beside the car. Divided by mass 10 that gives a velocity of 1 along z.
    Run("PlayerApplyImpulse(1, 0, 1, 0, 0, 10)");
    ExpectVelocity(car, {0, 0, 1});
    EXPECT_GT(plat::Vec3Length(DataOf(car)->rigidBody->GetAngularVelocity()), 0.01f)
        << "off centre it turns the car";

    DataOf(car)->rigidBody->SetVelocity({});
    Run("ApplyImpulse(Current, 0, -10, 0) ApplyImpulse(Box, 5, 5, 5) ApplyImpulse(nil, 5, 5, 5)");
    ExpectVelocity(car, {0, -1, 0});

    DataOf(car)->rigidBody->SetVelocity({});
    // StopPlayerCar works from this stored velocity, not from the body's, which is zero here. The
    // push is -4 times the velocity: for x that is -8, and divided by mass 10 it gives -0.8.
    car->GetCarObject()->velocity = {2, 0, -1, 0};
    Run("StopPlayerCar()");
    ExpectVelocity(car, {-0.8f, 0, 0.4f});
}

TEST_F(CarFunctions, ThrowingLiftsSunguardCarsFromBehind)
{
    // Light and Truck differ only in name and place, so the halved lift comes from the truck's
    // name. Dark has the first car's name but is a Moonguard and must not move.
    CPPlayer* light = Car("Light", {0, 0, 1}, CPPlayer::kSunguard, "bmw");
    CPPlayer* truck = Car("Truck", {10, 0, 1}, CPPlayer::kSunguard, "zil_130_");
    CPPlayer* dark = Car("Dark", {20, 0, 1}, CPPlayer::kMoonguard, "bmw");
    Object("Box", {});
    Run("ThrowPlayer(Light) ThrowPlayer(Truck) ThrowPlayer(Dark) ThrowPlayer(Box) ThrowPlayer()");
    EXPECT_NEAR(BodyVelocity(light).z, 62.5f, 1e-3);
    EXPECT_NEAR(BodyVelocity(truck).z, 31.25f, 1e-3) << "half the impulse";
    ExpectVelocity(dark, {});
    // Half the impulse twice as far back turns both the same way.
    const Vector3 spinLight = DataOf(light)->rigidBody->GetAngularVelocity();
    const Vector3 spinTruck = DataOf(truck)->rigidBody->GetAngularVelocity();
    // Guards the comparison below, which two cars without any spin would pass as well.
    EXPECT_GT(plat::Vec3Length(spinLight), 0.01f);
    EXPECT_NEAR(spinLight.x, spinTruck.x, 1e-4);
    EXPECT_NEAR(spinLight.y, spinTruck.y, 1e-4);
}

TEST_F(CarFunctions, IntersectionsRepelMoonguardCarsInTheGroundPlane)
{
    // Each car tests one condition against the point (0, 0) and radius 5: Near is 3 away and
    // pushed, Light is close but a Sunguard, Far is 10 away, and Still is 2 away without speed.
    // Height does not count, as this car shows.
    CPPlayer* current = Current({0, 0, 50}, CPPlayer::kMoonguard);
    CPPlayer* near = Opponent("Near", {3, 0, 1}, CPPlayer::kMoonguard);
    CPPlayer* light = Opponent("Light", {1, 0, 1}, CPPlayer::kSunguard);
    CPPlayer* far = Opponent("Far", {10, 0, 1}, CPPlayer::kMoonguard);
    CPPlayer* still = Opponent("Still", {0, 2, 1}, CPPlayer::kMoonguard);
    // Still is left out on purpose and keeps a zero velocity.
    for (CPPlayer* car : {current, near, light, far})
        car->GetCarObject()->velocity = {0, 3, 0, 0};
    // The third argument is never read as a number, so text there raises no error.
    Run("CheckIntersection(0, 0, 'ignored', 5)");
    ExpectVelocity(current, {0, -7.2f, 0}); // 50 above the point, pushed all the same
    ExpectVelocity(near, {0, -7.2f, 0});
    ExpectVelocity(light, {});
    ExpectVelocity(far, {});
    ExpectVelocity(still, {}); // a standing car has no direction to be pushed back along
}

TEST_F(CarFunctions, TheCarDrivesAsTheScriptSteersIt)
{
    CPPlayer* car = Current({0, 0, 1.2f});
    // Plays the given number of frames at 60 per second. The script sends the controls first, the
    // car's update works with them, and the world steps last, after the frame step and serial have
    // been set for it.
    const auto drive = [&](const char* controls, int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            Run(controls);
            car->Update(1.0f / 60.0f);
            FrameStep = 1.0f / 60.0f;
            ++FrameSerial;
            world.Update();
        }
    };
    // The car starts slightly above its resting height. One second without throttle lets it come
    // down, so the drive is measured from rest.
    drive("SetCarParams(Current, 0, 0)", 60); // settle on the wheels
    const Vector3 rest = car->GetPosition();
    drive("SetCarParams(Current, 1, 0)", 120);
    const Vector3 ahead = car->GetPosition();
    // Forward is minus Y, so y has to shrink by more than 1 within two seconds. Sideways drift may
    // reach a quarter of the distance covered.
    EXPECT_LT(ahead.y, rest.y - 1.0f) << "full throttle drives along minus Y";
    EXPECT_LT(std::fabs(ahead.x - rest.x), 0.25f * (rest.y - ahead.y)) << "about straight";
    Run(R"(
        local x, y, z = GetPlayerDirection()
        expect(y < -0.9, true, "heading along minus Y")
    )");

    // The car is still rolling from the straight run. The check uses the absolute x, so it accepts
    // a turn to either side; for a unit heading 0.3 is about 17 degrees.
    drive("SetCarParams(Current, 1, 1)", 120);
    Run(R"(
        local x, y, z = GetPlayerDirection()
        expect(math.abs(x) > 0.3, true, "full lock turns the car")
    )");
}
