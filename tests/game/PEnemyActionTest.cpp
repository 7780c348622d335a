/*
 * Checks how an enemy chains its animations, attacks, takes damage and dies, with one car as its
 * target. Each test starts from one configured enemy, which takes its place and heading from a
 * shared frame. A test ends an animation, performs an attack or sends damage to the body, then
 * reads the enemy's fields, the spawned objects and the events that the receivers collected.
 * Reading a receiver's events also empties them, so a later empty result means that nothing new
 * happened.
 */
#include "GameplayFixture.h"

#include "Sound/NSound.h"
#include "core/PFrame.h"
#include "game/PEnemyAction.h"
#include "platform/gfx/math/Math.h"
#include "platform/physics/RigidBody.h"
#include "platform/random/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using gameplaytest::GameplayTest;
using plat::Vector3;
using Strings = std::vector<std::string>;

// Counts the calls that move the attack cycle on; the animation test sets it to 0 in each round,
// so 1 means that the ended animation closed an attack.
struct CycleCounter : IPAttackCycle
{
    void OnNextAttack() override { ++attacks; }
    int attacks = 0;
};

// What a struck object is told of the hit.
struct HitRecorder : IPEnemyBehaviour
{
    void OnActionAnimationEnd() override {}
    void PerformAttack() override {}
    void TakeDamage(const Vector3& at, const Vector3& along, float, bool, bool) override
    {
        hitPoint = at;
        direction = along;
    }
    Vector3 hitPoint, direction;
};

// Each test gets a fresh enemy above the origin, facing +y, with a car 3 units ahead, so most
// distances can be worked out along y alone.
class EnemyActionTest : public GameplayTest
{
  protected:
    void SetUp() override
    {
        GameplayTest::SetUp();
        Pool({"trasser21", "trasser22", "trasser23", "srocket2", "plazma_shot2", "rocket_exp2",
              "blood1", "oil1", "gib1", "gib2"});
        sounds.RegisterSound("punch",
                             dynamic_cast<CNSound*>(soundLoader.Load("slam.wav", 0, true).Get()));

        player = BuildCar({0, 3, 1});
        // Placed at y 3, the box reaches from y 2 to y 4. The transforms are refreshed last, after
        // both boxes are set.
        player->CopyNodeTransform(CPBoundingBox({}, {1, 1, 1}));
        Attach(player);
        player->GetCollisionBoxes().push_back(CPBoundingBox({}, {1, 1, 1}));
        player->UpdateTransforms();
        player->SetCommandReceiver(CPRef(&receivers["jeep"]));
        level->playerCar = CPRef(player);

        body = Thing("ghoul", {0, 0, 0.5f});
        enemy.owner = body;
        enemy.frame = &frame;
        enemy.attackCycle = &cycle;
        enemy.referenceForward = {0, 1, 0};
        enemy.health = 10;
        enemy.reward = 50;
        enemy.name = "ghoul";
        enemy.hitEffect = "blood1";
        enemy.meleeCount = 2;
        // An entry starts with the report frame, the blow point ahead of the enemy and the push,
        // and ends with the damage: melee1 reports at frame 7 and deals 12.5.
        enemy.melee[0] = {7, {0, 1.5f, 0}, {0, 1, 0}, 2.0f, 12.5f};
        enemy.melee[1] = {9, {0, 2.5f, 0}, {0, 1, 0}, 3.0f, 20.0f};
        enemy.muzzle = {0, 1, 1};
        enemy.fireReportFrame = 4;
        enemy.sounds["hit1"] = "punch";
        // Maps states to the numbers that end up in stateValue, so the tests look for 11 when the
        // enemy goes idle and 44 when it dies.
        enemy.stateTable = {{EnemyStateIdle, 11}, {EnemyStateDead, 44}};
        body->SetEnemyAction(&enemy);
        // The frame's z axis is the facing. It starts equal to referenceForward, so offsets such
        // as the muzzle are not turned until a test changes it.
        frame.SetAxisZ(0, 1, 0);
        frame.SetOrigin(0, 0, 0.5f);
    }

    void TearDown() override
    {
        // The enemy is a member of the fixture, so the body lets go of it before the base fixture
        // takes its objects down.
        body->SetEnemyAction(nullptr);
        GameplayTest::TearDown();
    }

    // Sets the action name directly and attacks at once, so no animation has to run up to its
    // report frame. PerformAttack chooses the blow or the shot by that name.
    void Act(const std::string& action)
    {
        enemy.currentAction.name = action;
        enemy.PerformAttack();
    }

    static constexpr int32_t EnemyStateIdle = CPEnemyAction::kStateIdle;
    static constexpr int32_t EnemyStateDead = CPEnemyAction::kStateDead;

    CPPlayer* player = nullptr;
    CPGameObject* body = nullptr;
    // The tests move and turn the enemy through this frame and leave the body where it is.
    CPFrame frame;
    CycleCounter cycle;
    CPEnemyAction enemy;
};

// An ended blow leads to another blow and counts an attack, whichever blow it was. Firing goes
// from fire_in, which sets firing, into fire, which then repeats and counts an attack while firing
// is set.
TEST_F(EnemyActionTest, AnimationsChainIntoTheNextAction)
{
    const struct
    {
        const char* current;
        int32_t meleeCount, firing;
        Strings allowed; // what may come next ("" for nothing new)
        int32_t firingAfter, attacks;
    } cases[] = {
        {"melee2", 1, 0, {"melee1"}, 0, 1},
        {"melee1", 2, 0, {"melee1", "melee2"}, 0, 1},
        {"melee1", 0, 0, {"melee1"}, 0, 1},           // no count: the first blow
        {"melee2", 7, 0, {"melee1", "melee2"}, 0, 1}, // only two blows exist
        {"fire_in", 1, 0, {"fire"}, 1, 0},
        {"fire", 1, 1, {"fire"}, 1, 1},
        {"fire", 1, 0, {"fire"}, 0, 0},
        {"walk", 1, 0, {"walk"}, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.current);
        // The next blow may differ from round to round, so each case is repeated and any allowed
        // name passes. The fields checked below are set again first, because the round before has
        // changed them.
        for (int round = 0; round < 8; ++round)
        {
            enemy.SwitchAnimation(c.current, true, true, 3);
            enemy.meleeCount = c.meleeCount;
            enemy.firing = c.firing;
            enemy.actionBusy = 1;
            cycle.attacks = 0;
            body->EndActionAnimation();
            EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), enemy.currentAction.name),
                      c.allowed.end())
                << enemy.currentAction.name;
            EXPECT_EQ(enemy.firing, c.firingAfter);
            EXPECT_EQ(cycle.attacks, c.attacks);
            EXPECT_EQ(enemy.actionBusy, 0);
        }
    }
    // Starting with report frame 0 makes sure that the number checked below comes from the table
    // entry of the new blow and not from the ended one.
    enemy.SwitchAnimation("melee1", true, true, 0);
    body->EndActionAnimation();
    const int32_t blow = enemy.currentAction.name == "melee1" ? 7 : 9;
    EXPECT_EQ(enemy.currentAction.reportFrame, blow);
    EXPECT_EQ(enemy.currentAction.loopLimit, 1);
}

TEST_F(EnemyActionTest, FiringAndDyingEndInTheirStates)
{
    // The end of fire_out leads to the idle value 11 and restarts the state clock; the 3.0 is
    // there to make that reset visible.
    enemy.SwitchAnimation("fire_out", true, true, -1);
    enemy.firing = 1;
    enemy.stateClock = 3.0f;
    body->EndActionAnimation();
    EXPECT_EQ(enemy.firing, 0);
    EXPECT_EQ(enemy.stateValue, 11);
    EXPECT_FLOAT_EQ(enemy.stateClock, 0.0f);

    enemy.SwitchAnimation("death2", true, true, -1);
    body->EndActionAnimation();
    EXPECT_FALSE(body->IsCollidable());
}

// The second argument asks for a single run with a report frame, the third for a restart. Without
// the restart, a call for the running name changes nothing, so the middle call leaves loopLimit at
// 0. The first call passes 5 as well but, not being a single run, leaves the report frame at -1.
TEST_F(EnemyActionTest, SwitchingToTheSameNameNeedsARestart)
{
    enemy.SwitchAnimation("walk", false, false, 5);
    EXPECT_EQ(enemy.currentAction.loopLimit, 0);
    EXPECT_EQ(enemy.currentAction.reportFrame, -1);
    enemy.SwitchAnimation("walk", true, false, 5);
    EXPECT_EQ(enemy.currentAction.loopLimit, 0);
    enemy.SwitchAnimation("walk", true, true, 5);
    EXPECT_EQ(enemy.currentAction.loopLimit, 1);
    EXPECT_EQ(enemy.currentAction.reportFrame, 5);
}

TEST_F(EnemyActionTest, AMeleeBlowThatReachesHitsPushesAndSounds)
{
    const plat::Vector3 before = DataOf(player)->rigidBody->GetVelocity();
    // The recorder is a local object, so the car has to give it up again before the test ends.
    HitRecorder struck;
    player->SetEnemyAction(&struck);
    Act("melee2"); // reach 2.5: the car's box starts 2 away
    player->SetEnemyAction(nullptr);
    EXPECT_EQ(Events("jeep"), (Strings{"damage:20.00"}));
    EXPECT_GT(DataOf(player)->rigidBody->GetVelocity().y, before.y);
    EXPECT_NEAR(struck.hitPoint.y, 2.5f, 1e-5f) << "the blow point";
    EXPECT_EQ(struck.direction, struck.hitPoint) << "the blow point, not the push (0, 1, 0)";
    // The second blow has no sound of its own; the first plays "hit1".
    EXPECT_FALSE(dynamic_cast<CNSound*>(sounds.GetSound("punch").Get())->IsPlaying());
    Act("melee1"); // reach 1.5: short of the car
    EXPECT_TRUE(Events("jeep").empty());

    // The blow is tested at height 1.5 whatever the enemy's height.
    frame.SetOrigin(0, 1.5f, 40);
    // From y 1.5 the reach of 1.5 puts the blow at y 3, the middle of the car. Height 1.5 lies
    // within the car's 0 to 2, although the enemy stands at 40.
    Act("melee1");
    EXPECT_EQ(Events("jeep"), (Strings{"damage:12.50"}));
    EXPECT_TRUE(dynamic_cast<CNSound*>(sounds.GetSound("punch").Get())->IsPlaying());
}

TEST_F(EnemyActionTest, AnExplodingEnemyDiesAtItsFirstBlowWithoutReward)
{
    // With this attack type a melee action needs no reach: it spawns the explosion and kills the
    // enemy itself, without paying the reward of 50.
    enemy.attackType = "explosion";
    frame.SetOrigin(0, -30, 0.5f); // far out of reach
    Act("melee1");
    EXPECT_EQ(CountSpawned("rocket_exp2"), 1u);
    // The event carries the body's position, not that of the frame, which was moved to y -30.
    EXPECT_EQ(Events("level"), (Strings{"enemy_death:ghoul,0.00,0.00,0.50"}));
    EXPECT_EQ(enemy.stateValue, 44);
    EXPECT_FLOAT_EQ(data.money, 0.0f);
    EXPECT_TRUE(Events("jeep").empty());
    Act("melee1");
    EXPECT_TRUE(Events("level").empty()); // announced once
}

// The cone is the largest angle in radians between a shot and the line of aim, 0 being dead
// straight. The sword spawns nothing, so its null shot name is not read.
TEST_F(EnemyActionTest, EachAttackTypeFiresItsShots)
{
    // The hmgun and the shotgun scatter their shots at random; the seed makes the run repeatable.
    plat::SeedRandom(3);
    const struct
    {
        const char* type;
        const char* shot;
        size_t count;
        float cone;
    } cases[] = {{"hmgun", "trasser22", 1, 0.1f},   {"plasma", "plazma_shot2", 1, 0.0f},
                 {"mgun", "trasser21", 1, 0.0f},    {"lgun", "trasser21", 1, 0.0f},
                 {"shotgun", "trasser23", 8, 0.4f}, {"sword", nullptr, 0, 0.0f}};
    frame.SetOrigin(0, -10, 0.5f);
    const Vector3 muzzle{0, -9, 1.5f};
    // The muzzle is the frame's origin (0, -10, 0.5) plus the offset (0, 1, 1). The aim point lies
    // 0.3 above the car's position (0, 3, 1).
    const Vector3 aim = plat::Vec3Normalize(Vector3{0, 3, 1.3f} - muzzle);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        spawned.clear();
        enemy.attackType = c.type;
        Act("fire");
        ASSERT_EQ(spawned.size(), c.count);
        for (const auto& shot : spawned)
        {
            EXPECT_EQ(shot.name, c.shot);
            EXPECT_NEAR(plat::Vec3Length(shot.start - muzzle), 0.0f, 1e-4f);
            // Rounding can push the dot product of two unit vectors just past 1, where acos gives
            // NaN, hence the clamp.
            const float off =
                std::acos(std::clamp(plat::Vec3Dot(shot.direction, aim), -1.0f, 1.0f));
            // Near 1 acos is steep: an error of 1e-7 in the dot product already gives about 4.5e-4
            // radians, so even the straight shots need this tolerance.
            EXPECT_LE(off, c.cone + 1e-3f);
            EXPECT_FLOAT_EQ(shot.value, -1.0f);
        }
    }
}

// The counter runs over three shots, so shots 2, 5 and 8, counted from 0, may be the rocket, and
// nine shots bring it back to 0. On those turns either projectile passes.
TEST_F(EnemyActionTest, RocketEnemiesFireAHeavierShotEveryThird)
{
    enemy.attackType = "rocket";
    for (int i = 0; i < 9; ++i)
        Act("fire");
    ASSERT_EQ(spawned.size(), 9u);
    for (size_t i = 0; i < spawned.size(); ++i)
        if (i % 3 != 2)
            EXPECT_EQ(spawned[i].name, "plazma_shot2") << i;
        else
            EXPECT_TRUE(spawned[i].name == "srocket2" || spawned[i].name == "plazma_shot2");
    EXPECT_EQ(enemy.shotCounter, 0);
}

// The offset turns about the vertical by the angle from referenceForward to the facing, of which
// only the ground part counts, at unit length. For (-3, 3, 1) that part is (-0.707, 0.707), which
// is where the muzzle goes.
TEST_F(EnemyActionTest, TheMuzzleTurnsWithTheEnemysFacing)
{
    enemy.attackType = "mgun";
    const struct
    {
        Vector3 facing, muzzle;
    } cases[] = {
        {{0, 1, 0}, {0, 1, 1.5f}},
        {{0, -1, 0}, {0, -1, 1.5f}},
        {{0.6f, 0.6f, 0}, {0.70710678f, 0.70710678f, 1.5f}},
        {{-3, 3, 1}, {-0.70710678f, 0.70710678f, 1.5f}},
        // Across the resting forward direction, or no heading on the ground: no turn.
        {{1, 0, 0}, {0, 1, 1.5f}},
        {{-1, 0, 0.3f}, {0, 1, 1.5f}},
        {{0, 0, 1}, {0, 1, 1.5f}},
    };
    for (const auto& c : cases)
    {
        spawned.clear();
        frame.SetAxisZ(c.facing.x, c.facing.y, c.facing.z);
        Act("fire");
        ASSERT_EQ(spawned.size(), 1u);
        EXPECT_NEAR(spawned[0].start.x, c.muzzle.x, 1e-4f) << c.facing.x << "," << c.facing.y;
        EXPECT_NEAR(spawned[0].start.y, c.muzzle.y, 1e-4f) << c.facing.x << "," << c.facing.y;
    }
}

// The two flags work apart. noEffect hides the effect while health still falls from 10 to 6;
// special spares an enemy with the blood effect but not one with the oil effect. The hit mark is
// set in every row, even where health stays at 10.
TEST_F(EnemyActionTest, DamageLowersHealthAndShowsTheHit)
{
    const struct
    {
        const char* effect;
        bool noEffect, special;
        float health;
        size_t effects;
    } cases[] = {{"blood1", false, false, 6.0f, 1},
                 {"blood1", true, false, 6.0f, 0},
                 {"blood1", false, true, 10.0f, 0},
                 {"oil1", false, true, 6.0f, 1}};
    for (const auto& c : cases)
    {
        spawned.clear();
        enemy.health = 10;
        enemy.hitEffect = c.effect;
        enemy.hit = 0;
        body->Damage({1, 2, 3}, {0, 1, 0}, 4.0f, c.noEffect, c.special);
        EXPECT_FLOAT_EQ(enemy.health, c.health);
        EXPECT_EQ(enemy.hit, 1);
        ASSERT_EQ(spawned.size(), c.effects);
        if (c.effects)
        {
            EXPECT_EQ(spawned[0].start, (Vector3{1, 2, 3}));
            // The effect flies back against the hit, scaled by the damage: (0, 1, 0) times -4.
            EXPECT_EQ(spawned[0].direction, (Vector3{0, -4, 0}));
        }
    }
}

TEST_F(EnemyActionTest, DeathPaysOnceAndIsAnnouncedOnce)
{
    plat::SeedRandom(11);
    enemy.gibs = 1;
    // Damage of 25 against 10 health kills at once. The fourth argument holds back the blood
    // effect, whose direction would be 25 long, so the unit-length check below can run over
    // everything spawned.
    body->Damage({}, {1, 0, 0}, 25.0f, true, false);
    EXPECT_FLOAT_EQ(data.money, 50.0f);
    EXPECT_EQ(data.kills, 1);
    EXPECT_EQ(Events("gamemenu"), (Strings{"change_money:50.00"}));
    EXPECT_EQ(Events("level"), (Strings{"enemy_death:ghoul,0.00,0.00,0.50"}));
    EXPECT_EQ(enemy.stateValue, 44);
    EXPECT_FALSE(body->IsVisible());
    const size_t gibs = CountSpawned("gib1") + CountSpawned("gib2");
    EXPECT_GE(gibs, 5u);
    EXPECT_LE(gibs, 9u);
    for (const auto& gib : spawned)
        EXPECT_NEAR(plat::Vec3Length(gib.direction), 1.0f, 1e-4f);

    // Clearing the state shows whether a further hit sets it again. It does, because dead is not
    // set yet, but the reward, the kill and the event do not come twice.
    enemy.stateValue = 0;
    body->Damage({}, {1, 0, 0}, 5.0f, true, false);
    EXPECT_FLOAT_EQ(data.money, 50.0f);
    EXPECT_EQ(data.kills, 1);
    EXPECT_TRUE(Events("level").empty());
    EXPECT_EQ(enemy.stateValue, 44);

    // Once dead, damage is ignored.
    enemy.dead = 1;
    enemy.stateValue = 0;
    body->Damage({}, {1, 0, 0}, 5.0f, true, false);
    EXPECT_EQ(enemy.stateValue, 0);
}

// A silent death holds back the level event but not the reward. The gibs flag is set so that their
// absence comes from the oil effect and not from the flag.
TEST_F(EnemyActionTest, ASilentDeathPaysButIsNotAnnounced)
{
    enemy.silentDeath = 1;
    enemy.hitEffect = "oil1";
    enemy.gibs = 1;
    body->Damage({}, {1, 0, 0}, 25.0f, true, false);
    EXPECT_FLOAT_EQ(data.money, 50.0f);
    EXPECT_TRUE(Events("level").empty());
    EXPECT_TRUE(body->IsVisible()); // only a bleeding enemy bursts
    EXPECT_EQ(CountSpawned("gib1") + CountSpawned("gib2"), 0u);
}
} // namespace
