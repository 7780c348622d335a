/*
 * Fires the player car's weapons and checks what comes out: shots, casings, flames, ammunition,
 * cooldown, aim and the messages to the game menu. ArmedCar builds a car with one catalogued
 * weapon in slot 0, and FireAt runs the timers down and then calls AimAndFire once. The fixture
 * records spawned shots, emitted effects and events, which the tests read together with the car's
 * own fields. Those records grow until they are cleared or read, so a test that builds several
 * cars or counts events has to empty them first.
 */
#include "GameplayFixture.h"

#include "core/PObjectList.h"
#include "core/PTime.h"
#include "game/PShotMath.h"
#include "platform/gfx/math/Math.h"
#include "platform/random/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
using gameplaytest::GameplayTest;
using plat::Vector3;

float AngleBetween(const Vector3& a, const Vector3& b)
{
    // Both vectors are brought to unit length, so only their directions count. Rounding can push
    // the dot product just past 1, where acos returns NaN; the clamp keeps it in range.
    return std::acos(
        std::clamp(plat::Vec3Dot(plat::Vec3Normalize(a), plat::Vec3Normalize(b)), -1.0f, 1.0f));
}

class PlayerWeaponsTest : public GameplayTest
{
  protected:
    void SetUp() override
    {
        GameplayTest::SetUp();
        Pool({"trasser11", "trasser12", "trasser13", "srocket1", "rocket1", "gauss1", "plazma"});
    }

    // A car whose slot 0 holds the weapon, with its part and four muzzle flares; the trigger
    // is held once the weapon is chosen.
    CPPlayer* ArmedCar(const std::string& weaponName, int shotsPerTrigger = 1,
                       int shotsPerLoad = 10, float rate = 5.0f)
    {
        // A test may call this several times, so the setup starts afresh and no slot keeps a
        // weapon from the car before.
        data.currentSetup = CPCarSetup{};
        data.currentSetup.weapon1 = weaponName;
        // One pull costs shotsPerTrigger / shotsPerLoad of the ammunition, so the defaults take 1
        // / 10 = 0.1 from a full slot of 1.0. The 7.5 comes back as the value of a shot.
        data.weaponCatalogue.Add(
            {weaponName,
             100,
             {float(shotsPerTrigger), 0, 0, 7.5f, 0, float(shotsPerLoad), rate, 0},
             "key",
             0});
        CPPlayer* car = BuildCar({0, 0, 1});
        gun = AddPart(*car, weaponName, {0, -1, 0.5f});
        AddPart(*gun, "stvol", {});
        const char* suffixes[] = {"", "_01", "_02", "_03"};
        // Flare i sits 0.5 * (i + 1) along -y from the weapon, so the start of a shot tells which
        // flare it left.
        for (int i = 0; i < 4; ++i)
            flares[i] = AddPart(*gun, "flare_" + weaponName + suffixes[i], {0, -0.5f * (i + 1), 0});
        car->UpdateTransforms();
        car->SelectWeapon();
        car->trigger = 1;
        return car;
    }

    // One shot at the point, with the cooldown run out first.
    void FireAt(CPPlayer* car, const Vector3& point)
    {
        // Ten seconds outlast the cooldowns used here: 1 / rate is 0.2 s at the default rate and
        // 0.25 s at 4. A test of the cooldown itself must call AimAndFire directly.
        car->StepWeaponTimers(10.0f);
        car->AimAndFire(point, CPRef());
    }

    // These point at the parts of the car that ArmedCar built last; a further call overwrites
    // them.
    CPGameObject* gun = nullptr;
    CPGameObject* flares[4] = {};
};

TEST_F(PlayerWeaponsTest, EachWeaponNameFiresItsKindOfShot)
{
    const struct
    {
        const char* weapon;
        int32_t kind;
        const char* shot; // null: no pool shot
        size_t shots, casings, flames;
    } cases[] = {
        {"mgun", 0, "trasser11", 1, 1, 0},        {"lgun2x", 1, "trasser11", 1, 1, 0},
        {"hmgun", 2, "trasser12", 1, 1, 0},       {"ssrlauncher", 3, "srocket1", 1, 0, 0},
        {"rlauncher", 4, "rocket1", 1, 0, 0},     {"plasma", 5, "plazma", 1, 0, 0},
        {"autoshotgun", 6, "trasser13", 3, 3, 0}, {"gauss", 7, "gauss1", 1, 0, 0},
        {"firethrower", 8, nullptr, 0, 0, 1},     {"laser", 9, nullptr, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.weapon);
        // The fixture outlives a pass of the loop, so without this the counts would include the
        // shots of the weapon before.
        spawned.clear();
        emitted.clear();
        // Three shots per trigger tells the kinds apart: autoshotgun spawns three, the others with
        // a pool shot spawn one. The charge is 3 / 10 of a load either way, which leaves 0.7.
        CPPlayer* car = ArmedCar(c.weapon, 3);
        EXPECT_EQ(car->weaponKind, c.kind);
        EXPECT_TRUE(gun->IsVisible());
        FireAt(car, {0, -20, 1});
        EXPECT_EQ(spawned.size(), c.shots);
        if (c.shot)
        {
            EXPECT_EQ(CountSpawned(c.shot), c.shots);
        }
        EXPECT_EQ(CountEmitted("gilze"), c.casings);
        EXPECT_EQ(CountEmitted("firethrower"), c.flames);
        for (const auto& shot : spawned)
        {
            // The catalogue's 7.5 reaches a shot undivided, even when one pull spawns three.
            EXPECT_FLOAT_EQ(shot.value, 7.5f);
            // Plasma leaves from its flare, everything else belongs to the weapon part.
            EXPECT_EQ(shot.owner, c.kind == 5 ? static_cast<IPObject*>(flares[0])
                                              : static_cast<IPObject*>(gun));
        }
        // A weapon that shoots nothing spends nothing.
        EXPECT_FLOAT_EQ(car->ammo[0], c.kind == 9 ? 1.0f : 0.7f);
    }
}

TEST_F(PlayerWeaponsTest, ShotsLeaveTheNextFlareAlongTheLevelAim)
{
    CPPlayer* car = ArmedCar("mgun");
    // Five shots over four flares light 0, 1, 2, 3 and then 0 again, so the last pass covers the
    // wrap.
    for (int shot = 0; shot < 5; ++shot)
    {
        // The point is above the weapon: without a target the shot still flies level.
        FireAt(car, {0, -20, 6});
        const int lit = shot % 4;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(flares[i]->IsVisible(), i == lit) << "shot " << shot;
        const auto& last = spawned.back();
        // The weapon is at height 1.5 and the point at 6; that climb of 4.5 is dropped from the
        // direction.
        EXPECT_NEAR(last.direction.z, 0.0f, 1e-6f);
        EXPECT_NEAR(last.direction.y, -1.0f, 1e-5f);
        // The weapon part stands at y = -1, so flare 0 gives -1.5 and flare 3 gives -3.
        EXPECT_NEAR(last.start.y, -1.0f - 0.5f * float(lit + 1), 1e-4f);
    }
    EXPECT_EQ(car->flareShown, 1);
    // The timer puts the flare out, without waiting for another shot.
    car->StepWeaponTimers(0.11f);
    EXPECT_EQ(car->flareShown, 0);
    EXPECT_FALSE(flares[0]->IsVisible());
}

TEST_F(PlayerWeaponsTest, TheCooldownSpacesShotsByTheRateOfFire)
{
    CPPlayer* car = ArmedCar("gauss", 1, 10, 4.0f);
    FireAt(car, {0, -20, 1});
    // Four shots a second leave 1 / 4 = 0.25 s between them.
    EXPECT_FLOAT_EQ(car->fireCooldown, 0.25f);
    car->AimAndFire({0, -20, 1}, CPRef());
    // This leaves 0.05 s on the cooldown, so the next pull is refused as well. The further 0.1 s
    // below takes it past zero.
    car->StepWeaponTimers(0.2f);
    car->AimAndFire({0, -20, 1}, CPRef());
    EXPECT_EQ(spawned.size(), 1u);
    car->StepWeaponTimers(0.1f);
    car->AimAndFire({0, -20, 1}, CPRef());
    EXPECT_EQ(spawned.size(), 2u);
}

TEST_F(PlayerWeaponsTest, AmmunitionRunsOutAndComesBack)
{
    CPPlayer* car = ArmedCar("mgun", 1, 4);
    for (int shot = 1; shot <= 4; ++shot)
    {
        FireAt(car, {0, -20, 1});
        EXPECT_FLOAT_EQ(car->ammo[0], 1.0f - 0.25f * shot);
        // The flag goes up with the shot that empties the slot, not with the first pull that
        // fails.
        EXPECT_EQ(car->outOfAmmo, shot == 4 ? 1 : 0) << "shot " << shot;
    }
    // Reading the events also empties them, so the check below sees just what the next pull sends.
    Events("gamemenu");
    FireAt(car, {0, -20, 1});
    EXPECT_EQ(spawned.size(), 4u);
    EXPECT_TRUE(Events("gamemenu").empty()); // out of ammunition: not even an attempt

    // Refilled, the weapon fires again.
    car->SetAmmo(0, 1.0f);
    EXPECT_EQ(car->outOfAmmo, 0);
    FireAt(car, {0, -20, 1});
    EXPECT_EQ(spawned.size(), 5u);

    // Choosing a slot marks it out only when it is spent. A slot short of a shot stays
    // usable until the next pull of the trigger finds it short and tells the display.
    data.currentSetup.weapon2 = "mgun";
    // Slot 1 takes its weapon from weapon2. A level below zero counts as spent.
    car->ammo[1] = -0.25f;
    car->weaponSlot = 1;
    car->SelectWeapon();
    EXPECT_EQ(car->outOfAmmo, 1);
    car->ammo[1] = 0.1f;
    car->SelectWeapon();
    EXPECT_EQ(car->outOfAmmo, 0);
    Events("gamemenu");
    // The slot holds 0.1 and a shot costs 0.25, so the pull fails, raises the flag and sends one
    // update.
    FireAt(car, {0, -20, 1});
    EXPECT_EQ(spawned.size(), 5u);
    EXPECT_EQ(car->outOfAmmo, 1);
    EXPECT_EQ(Events("gamemenu"), (std::vector<std::string>{"update_game_interface:"}));
    car->weaponSlot = 0;
    car->SelectWeapon();
    // Slot 0 was refilled and has fired once since, so it holds 0.75; the flag follows the chosen
    // slot.
    EXPECT_EQ(car->outOfAmmo, 0);
}

TEST_F(PlayerWeaponsTest, AWeaponPartWithoutASlotAimsButNeverFires)
{
    // Scripts can leave the car on no slot with the trigger held and then hand it a part.
    CPPlayer* car = ArmedCar("mgun");
    car->weaponSlot = -1;
    car->SelectWeapon();
    EXPECT_FALSE(car->weaponPart.IsValid());
    // SelectWeapon dropped the part along with the slot. Putting it back by hand gives a weapon
    // with no ammunition behind it, and -1 must not be used as an index into ammo.
    car->weaponPart = CPRef(gun);
    Events("gamemenu");
    FireAt(car, {0, -20, 1});
    EXPECT_TRUE(spawned.empty());
    EXPECT_EQ(car->ammo, (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(car->lastAimPoint, (Vector3{0, -20, 1}));
    // Unlike a pull on a short slot, this one sends no update.
    EXPECT_TRUE(Events("gamemenu").empty());
}

TEST_F(PlayerWeaponsTest, TooLittleAmmunitionFiresNothingButTellsTheDisplay)
{
    CPPlayer* car = ArmedCar("mgun", 1, 4);
    // A shot costs 1 / 4 = 0.25, so 0.2 is too little although the slot is not empty.
    car->ammo[0] = 0.2f;
    Events("gamemenu");
    FireAt(car, {0, -20, 1});
    EXPECT_TRUE(spawned.empty());
    // The index rests on the last flare, from which the next shot wraps to flare 0.
    EXPECT_EQ(car->flareIndex, 3);
    EXPECT_EQ(car->outOfAmmo, 1);
    EXPECT_EQ(Events("gamemenu"), (std::vector<std::string>{"update_game_interface:"}));
}

TEST_F(PlayerWeaponsTest, TheWeaponTurnsTowardThePoint)
{
    CPPlayer* car = ArmedCar("gauss");
    // Seen from the weapon at (0, -1), these lie ahead, to both sides, straight behind and on the
    // diagonal (14, 14). The car is reused, so a later turn starts from where the one before
    // ended.
    const Vector3 points[] = {{0, -20, 1}, {20, -1, 1}, {-20, -1, 1}, {0, 20, 1}, {14, 13, 1}};
    for (const Vector3& point : points)
    {
        FireAt(car, point);
        // The muzzle looks along local -y. The wanted direction starts at the weapon's position,
        // (0, -1, 1.5), and loses its height because the weapon turns level.
        const Vector3 muzzleAxis = plat::QuaternionRotate(gun->GetRotation(), {0, -1, 0});
        const Vector3 wanted = point - Vector3{0, -1, 1.5f};
        EXPECT_LT(AngleBetween(muzzleAxis, {wanted.x, wanted.y, 0}), 1e-3f)
            << point.x << "," << point.y;
    }
}

TEST_F(PlayerWeaponsTest, RocketsAreLobbedByDistance)
{
    const struct
    {
        // The elevations fit sin(2e) = distance / 29.5, taking the steeper answer: 20 / 29.5 =
        // 0.678 gives e = (pi - 0.745) / 2 = 1.198. At 29.5 the sine reaches 1 and e is pi / 4;
        // farther points have no solution and keep that angle.
        float distance, elevation;
    } cases[] = {{20.0f, 1.1981f}, {29.5f, plat::kPi / 4}, {60.0f, plat::kPi / 4}};
    for (const auto& c : cases)
    {
        spawned.clear();
        CPPlayer* car = ArmedCar("rlauncher");
        // The weapon is at (0, -1, 1.5), so this point lies level with it at exactly the distance
        // of the case.
        FireAt(car, {0, -1 - c.distance, 1.5f});
        ASSERT_EQ(spawned.size(), 1u);
        // The rocket takes the elevation as its third direction value.
        EXPECT_NEAR(spawned[0].direction.z, c.elevation, 1e-3f) << c.distance;
        // The part tips by the same angle: its up axis leaves the vertical by the elevation.
        const Vector3 up = plat::QuaternionRotate(gun->GetRotation(), {0, 0, 1});
        EXPECT_NEAR(std::acos(up.z), c.elevation, 1e-3f);
    }
}

TEST_F(PlayerWeaponsTest, SpreadShotsStayInTheirCone)
{
    plat::SeedRandom(7);
    // The pellets turn about an axis that keeps its height fixed, which widens their cone.
    for (const auto& [weapon, cone] : {std::pair{"hmgun", 0.1f}, std::pair{"shotgun", 0.6f}})
    {
        spawned.clear();
        // Twenty pulls at 6 / 600 use 0.2 of the load, so the ammunition cannot run out midway.
        CPPlayer* car = ArmedCar(weapon, 6, 600);
        for (int i = 0; i < 20; ++i)
            FireAt(car, {3, -20, 1});
        ASSERT_FALSE(spawned.empty());
        for (const auto& shot : spawned)
            EXPECT_LE(AngleBetween(shot.direction, plat::Vec3Normalize({3, -19, 0})), cone + 1e-3f)
                << weapon;
    }
    // The list was cleared before the shotgun's turn, so these 120 are its pellets alone.
    EXPECT_EQ(CountSpawned("trasser13"), 6u * 20u);
}

TEST_F(PlayerWeaponsTest, TurnAndConeAreDefinedAlongEveryAxis)
{
    // The turn starts from +y, so for +y and -y the cross product is zero and yields no axis to
    // turn about; both need an answer all the same.
    const Vector3 directions[] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}, {0.6f, -0.8f, 0}};
    for (const Vector3& d : directions)
    {
        EXPECT_LT(AngleBetween(plat::QuaternionRotate(TurnUpOnto(d), {0, 1, 0}), d), 1e-3f)
            << d.x << "," << d.y << "," << d.z;
        // The full roll puts the shot exactly at the cone's edge, whatever the azimuth.
        EXPECT_NEAR(AngleBetween(RandomInCone(d, 0.1f, 1.0f, 0.37f), d), 0.1f, 1e-3f);
        // A roll of zero gives back the axis itself.
        EXPECT_LT(AngleBetween(RandomInCone(d, 0.1f, 0.0f, 0.37f), d), 1e-3f);
    }
}

TEST_F(PlayerWeaponsTest, TheHeavyGunsBarrelSpinsWhileTheTriggerIsHeld)
{
    CPPlayer* car = ArmedCar("hmgun");
    // A held trigger turns the barrel by 10.5 a second, so this step of 0.1 s gives 1.05. Once
    // released, the barrel keeps its angle.
    FrameStep = 0.1f;
    car->AimAndFire({0, -20, 1}, CPRef());
    EXPECT_NEAR(car->barrelAngle, 1.05f, 1e-5f);
    car->trigger = 0;
    car->AimAndFire({0, -20, 1}, CPRef());
    EXPECT_NEAR(car->barrelAngle, 1.05f, 1e-5f);
}

TEST_F(PlayerWeaponsTest, FlameParticlesCollectWhatTheyTouchAndTheTickBurnsIt)
{
    CPPlayer* car = ArmedCar("firethrower", 1, 100);
    CPGameObject* victim = Thing("crate", {0, -6, 1});
    // Only the victim gets a receiver, so its damage can be read back under "jeep".
    victim->SetCommandReceiver(CPRef(&receivers["jeep"]));
    CPGameObject* gone = Thing("barrel", {0, -6, 1});
    level->queryObjects = {victim, gone};

    CPParticleState particle;
    particle.position = {0, -6, 1};
    particle.previousPosition = {0, -5.5f, 1};
    particle.radius = 1.0f;
    CPPlayer::OnFlameParticle(particle, CPRef(car));
    // A touch pushes the age to 1000 and only notes the things in hitSet; the damage waits for the
    // tick in AimAndFire.
    EXPECT_FLOAT_EQ(particle.age, 1000.0f);
    EXPECT_EQ(car->hitSet.size(), 2u);

    // A particle that touches nothing lives on.
    CPParticleState clear;
    clear.position = {40, 40, 1};
    clear.previousPosition = {40, 39, 1};
    clear.radius = 0.5f;
    CPPlayer::OnFlameParticle(clear, CPRef(car));
    EXPECT_FLOAT_EQ(clear.age, 0.0f);

    // What went away before the tick is passed over.
    level->queryObjects = {victim};
    // The raw pointer left queryObjects first, since erasing the part gives up the object. hitSet
    // still has an entry for it, which the tick must skip.
    parts.erase(
        std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.get() == gone; }));
    // With the trigger released the tick still runs. A clock at zero makes it due on this call.
    car->trigger = 0;
    car->flameTickClock = 0.0f;
    FrameStep = 0.05f;
    car->AimAndFire({0, -6, 1}, CPRef());
    EXPECT_TRUE(car->hitSet.empty());
    EXPECT_EQ(Events("jeep"), (std::vector<std::string>{"damage:7.50"}));

    // The next tick is 0.2 s later: touches in between are forgotten unburnt.
    CPPlayer::OnFlameParticle(particle, CPRef(car));
    // This call moves time on by only 0.05 s, so no tick is due and nothing burns, yet the set is
    // emptied.
    car->AimAndFire({0, -6, 1}, CPRef());
    EXPECT_TRUE(car->hitSet.empty());
    EXPECT_TRUE(Events("jeep").empty());
}

TEST_F(PlayerWeaponsTest, WithoutAWeaponOnlyTheAimPointIsKept)
{
    CPPlayer* car = ArmedCar("mgun");
    car->weaponSlot = -1;
    car->SelectWeapon();
    EXPECT_FALSE(car->weaponPart.IsValid());
    EXPECT_FALSE(gun->IsVisible());
    FireAt(car, {1, 2, 3});
    EXPECT_TRUE(spawned.empty());
    EXPECT_EQ(car->lastAimPoint, (Vector3{1, 2, 3}));
    // A dead car does not even aim.
    car->dead = 1;
    FireAt(car, {4, 5, 6});
    EXPECT_EQ(car->lastAimPoint, (Vector3{1, 2, 3}));
}
TEST_F(PlayerWeaponsTest, TheLevelAimsThePlayerCarsWeapon)
{
    CPPlayer* car = ArmedCar("gauss");
    // With playerCar unset the call must do nothing; the same call fires once the car is set.
    level->AimPlayerWeapon({0, -20, 1}, CPRef()); // no player car yet
    EXPECT_TRUE(spawned.empty());
    level->playerCar = CPRef(car);
    level->AimPlayerWeapon({0, -20, 1}, CPRef());
    EXPECT_EQ(CountSpawned("gauss1"), 1u);
}
} // namespace
