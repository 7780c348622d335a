/*
 * Places named bonus objects in the level's bonus list, lets a car run CollectBonuses over them,
 * and checks what changed on the car, in the list, in the sounds and in the recorded events. A
 * bonus is recognised by its own name or by the name of a child part, so the tables pair the two.
 * Pickups leave the list when taken, while triggers stay in it and act again, which is why some
 * loops clear the list between rows. Repeat limits are measured on the global TotalTime, so those
 * tests advance it by hand between calls.
 */
#include "GameplayFixture.h"

#include "Sound/NSound.h"
#include "core/PTime.h"
#include "platform/physics/RigidBody.h"

#include <gtest/gtest.h>

namespace
{
using gameplaytest::GameplayTest;
using plat::Vector3;
using Strings = std::vector<std::string>;

class PlayerBonusesTest : public GameplayTest
{
  protected:
    void SetUp() override
    {
        GameplayTest::SetUp();
        // These are the names the first test expects in the spawned list, one for each kind of
        // effect a pickup leaves behind.
        Pool({"sparks4_remont", "sparks4", "sparks4red", "sparks4_gloom"});
        // Six names share one wave file, since the tests only ask which name is playing. A bonus
        // sound missing here would leave Playing with nothing to look at.
        for (const char* name :
             {"chik", "bonus_fast", "bonus_slow", "bonus_minus", "bonus_plus", "enter_sumrak"})
            sounds.RegisterSound(
                name, dynamic_cast<CNSound*>(soundLoader.Load("slam.wav", 1, true).Get()));
        // The upper bound for abilities: a glow4 at 3 must leave 3.
        data.abilityLimit = 3;
    }

    // A bonus object of that name at the point, with the named children, in the bonus list.
    CPGameObject* Bonus(const std::string& name, std::initializer_list<const char*> children,
                        const Vector3& at = {0, 0, 1}, float half = 0.5f)
    {
        CPGameObject* bonus = Thing(name, at, half);
        // Each child gets a box of the same half size as the bonus itself, so a bonus found
        // through its child covers the same space as one found by name.
        for (const char* child : children)
            AddPart(*bonus, child, {})->CopyNodeTransform(CPBoundingBox({}, {half, half, half}));
        // Done after the children are attached, so that their transforms are up to date before the
        // bonus can be collected.
        bonus->UpdateTransforms();
        data.bonusList.push_back({CPRef(bonus), 0});
        return bonus;
    }

    bool Listed(const CPGameObject* bonus) const
    {
        // Compares object identity, not names, because many bonuses here are all called "b". Null
        // entries never match a real bonus.
        for (const auto& entry : data.bonusList)
            if (entry.object.Get() == bonus)
                return true;
        return false;
    }

    bool Playing(const char* sound)
    {
        // The result is dereferenced unchecked, so the name must be one that SetUp registered.
        return dynamic_cast<CNSound*>(sounds.GetSound(sound).Get())->IsPlaying();
    }
};

TEST_F(PlayerBonusesTest, EachBonusIsUsedUpWithItsEffectSoundAndEvents)
{
    // A null child means the bonus is known by its own name. The rows named "b" differ only in
    // their child, which alone decides the effect.
    const struct
    {
        const char* name;
        const char* child;
        const char* effect;
        const char* sound;
        const char* message;
        const char* listEvent;
    } cases[] = {
        {"bonus_remont", nullptr, "sparks4_remont", "chik", "remont!", "repair"},
        {"b", "glow3", "sparks4", "bonus_fast", "uskorenie!", "axel"},
        {"b", "glow2", "sparks4red", "bonus_slow", "zamedlenie!", "brake"},
        {"b", "glow6", "sparks4red", "bonus_minus", "sposobnost-1!", "minus"},
        {"b", "glow4", "sparks4", "bonus_plus", "sposobnost+1!", "plus"},
        {"b", "portal_a", "sparks4_gloom", "enter_sumrak", "uron_x2!", "gloom"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.listEvent);
        // Emptied for each row, so that the count of one below belongs to this bonus alone.
        spawned.clear();
        CPPlayer* car = Racer(CPPlayer::kHumanPlayer | CPPlayer::kSunguard);
        car->damage = 50;
        // One lies strictly between 0 and the limit of 3, so both the minus and the plus row have
        // room to change it.
        car->abilities = 1;
        // The two calls are kept apart because {c.child} with a null child would be a list of one
        // null name, not an empty list.
        CPGameObject* bonus = c.child ? Bonus(c.name, {c.child}) : Bonus(c.name, {});
        car->CollectBonuses();
        EXPECT_FALSE(Listed(bonus));
        ASSERT_EQ(spawned.size(), 1u);
        EXPECT_EQ(spawned[0].name, c.effect);
        EXPECT_EQ(spawned[0].direction, (Vector3{0, 0, 1}));
        EXPECT_TRUE(Playing(c.sound));
        // Only the last event is compared, as a change of abilities also sends redraw_abilities to
        // this receiver.
        EXPECT_EQ(Events("game_interface").back(), std::string("show_message:") + c.message);
        EXPECT_EQ(Events("main"), (Strings{std::string("update_bonus_list:") + c.listEvent}));
        // Stopped so that a sound still running cannot carry over into the next row.
        dynamic_cast<CNSound*>(sounds.GetSound(c.sound).Get())->Stop();
        level->activeCar = nullptr;
    }
}

// One car takes four bonuses in turn, so its state builds up from one block to the next.
TEST_F(PlayerBonusesTest, BonusEffectsOnTheCar)
{
    CPPlayer* car = Racer(CPPlayer::kHumanPlayer);
    level->activeCar = car;
    car->damage = 12;
    Bonus("bonus_remont", {});
    car->CollectBonuses();
    EXPECT_FLOAT_EQ(car->damage, 0.0f);

    // A full throttle beforehand makes the release visible: glow3 takes the input away and the
    // throttle drops from 1 to 0.
    car->SetControls(1.0f, 0.3f);
    Bonus("b", {"glow3"});
    car->CollectBonuses();
    EXPECT_EQ(car->inputReleased, 1);
    EXPECT_FLOAT_EQ(car->throttle, 0.0f);
    EXPECT_FLOAT_EQ(car->boostClock, 2.0f);

    Bonus("b", {"glow2"});
    car->CollectBonuses();
    EXPECT_EQ(car->slowFlares, 1);
    EXPECT_EQ(car->GetCarObject()->brake, 1);

    Bonus("b", {"portal_a"});
    car->CollectBonuses();
    EXPECT_EQ(car->inGloom, 1);
    EXPECT_EQ(car->gloomEffect, 1);
    // The gloom also changes the screen effect and stops the level's raceRunning; the update tests
    // check that both are undone when it ends.
    EXPECT_EQ(render.effectAlpha, 150);
    EXPECT_FALSE(level->raceRunning);
}

TEST_F(PlayerBonusesTest, AbilitiesStayWithinZeroAndTheLimit)
{
    // With the limit of 3, the rows step up to the bound, push against it, step down to 0 and push
    // against that. Only a real change asks for a redraw.
    const struct
    {
        const char* glow;
        int32_t before, after;
        bool redraw;
    } cases[] = {{"glow4", 2, 3, true},
                 {"glow4", 3, 3, false},
                 {"glow6", 1, 0, true},
                 {"glow6", 0, 0, false}};
    for (const auto& c : cases)
    {
        CPPlayer* car = Racer(CPPlayer::kMoonguard);
        car->abilities = c.before;
        CPGameObject* bonus = Bonus("b", {c.glow});
        car->CollectBonuses();
        EXPECT_EQ(car->abilities, c.after);
        EXPECT_FALSE(Listed(bonus)); // removed either way
        // The whole list is compared: a car without the human flag sends no show_message.
        EXPECT_EQ(Events("game_interface"), c.redraw ? Strings{"redraw_abilities:"} : Strings{});
        EXPECT_EQ(Events("main").size(), 1u);
    }
}

TEST_F(PlayerBonusesTest, TrafficCarsPickUpNothingAndOnlyTouchingBonusesCount)
{
    CPPlayer* traffic = Racer(CPPlayer::kTraffic);
    traffic->damage = 30;
    CPGameObject* repair = Bonus("bonus_remont", {});
    traffic->CollectBonuses();
    EXPECT_TRUE(Listed(repair));
    EXPECT_FLOAT_EQ(traffic->damage, 30.0f);

    // Two touched in one update are both taken; one out of reach stays. The default divisor
    // of 3.3 asks the boxes to overlap deeply: half sizes 1 + 0.5 reach 0.45 along x.
    CPPlayer* car = Racer(CPPlayer::kSunguard, {20, 0, 1});
    // Worked out from the car at x = 20: the reach is 1.5 / 3.3 = 0.4545, so the two bonuses 0.4
    // away are taken and the one 0.5 away is not.
    CPGameObject* a = Bonus("b", {"glow3"}, {20.4f, 0, 1});
    CPGameObject* b = Bonus("b", {"glow4"}, {19.6f, 0, 1});
    CPGameObject* far = Bonus("b", {"glow4"}, {20.5f, 0, 1});
    car->CollectBonuses();
    EXPECT_FALSE(Listed(a));
    EXPECT_FALSE(Listed(b));
    EXPECT_TRUE(Listed(far));

    // A stopped race clock collects nothing; a null entry is passed over.
    level->updateTime = false;
    car->CollectBonuses();
    EXPECT_TRUE(Listed(far));
    level->updateTime = true;
    // Put in front, so the null entry is met before the bonus that must still be found.
    data.bonusList.insert(data.bonusList.begin(), CPBonusEntry{});
    car->SetPosition({20.5f, 0, 1});
    car->UpdateTransforms();
    car->CollectBonuses();
    EXPECT_FALSE(Listed(far));
    EXPECT_EQ(data.bonusList.size(), 2u); // the traffic car's repair and the null entry
}

// The sphere stands 1 away, beyond the 0.45 that an ordinary pickup allows, yet it acts, so its
// reach is judged less strictly.
TEST_F(PlayerBonusesTest, RepellingSpherePushesMoonguardCarsTenTimesASeries)
{
    CPPlayer* sunguard = Racer(CPPlayer::kSunguard);
    Bonus("b", {"sphera"}, {1, 0, 1});
    sunguard->CollectBonuses();
    EXPECT_EQ(sunguard->repelCount, 0);
    EXPECT_FLOAT_EQ(sunguard->bonusTimer, 0.0f);

    CPPlayer* moonguard = Racer(CPPlayer::kMoonguard, {0, 0, 1});
    moonguard->GetCarObject()->speed = 10.0f;
    // Fifteen tries 0.1 seconds apart leave the count at 10, so the series is capped and further
    // contact adds nothing.
    for (int i = 0; i < 15; ++i)
    {
        TotalTime += 0.1;
        moonguard->CollectBonuses();
    }
    EXPECT_EQ(moonguard->repelCount, 10);
    EXPECT_FLOAT_EQ(moonguard->bonusTimer, 4.0f);
    // The x part points from the sphere at 1 to the car at 0. The z part is 1 although both stand
    // at the same height.
    EXPECT_EQ(moonguard->repelDirection, (Vector3{-1, 0, 1}));
    EXPECT_EQ(data.bonusList.size(), 1u); // a trigger stays
    // After a second without a push a new series starts.
    TotalTime += 1.0;
    moonguard->CollectBonuses();
    EXPECT_EQ(moonguard->repelCount, 1);
}

TEST_F(PlayerBonusesTest, TriggersActOnTheirSidesOnly)
{
    const struct
    {
        const char* name;
        const char* child;
        uint32_t flags;
        bool acts;
    } cases[] = {
        {"empty", "v_bii", CPPlayer::kSunguard, true},
        {"empty", "v_bii", CPPlayer::kMoonguard, false},
        {"light", nullptr, CPPlayer::kMoonguard, true},
        {"light", nullptr, CPPlayer::kSunguard, false},
        {"halo", nullptr, CPPlayer::kTraffic, true},
        {"halo", nullptr, CPPlayer::kMoonguard, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.flags));
        // Triggers are not used up, so the previous row's one would act on this car too.
        data.bonusList.clear();
        CPPlayer* car = Racer(c.flags);
        c.child ? Bonus(c.name, {c.child}, {0, 0, 1}, 1.0f) : Bonus(c.name, {}, {0, 0, 1}, 1.0f);
        car->CollectBonuses();
        EXPECT_EQ(data.bonusList.size(), 1u);
        // The triggers leave different marks, some a timer and some a lock, so either one counts
        // as having acted.
        const bool acted = car->bonusTimer > 0.0f || car->locked != 0;
        EXPECT_EQ(acted, c.acts);
        if (c.acts && std::string(c.name) == "light")
        {
            EXPECT_EQ(car->GetCarObject()->brakeHold, 1);
            EXPECT_EQ(car->boostActive, 1);
            // The clock starts at 0 here but at 2 for glow3, so this boost has further to run
            // before it ends past 4.
            EXPECT_FLOAT_EQ(car->boostClock, 0.0f);
        }
    }
}

TEST_F(PlayerBonusesTest, HaloWallPushesAwayAtMostFourHundredAndFiveTimesASecond)
{
    const struct
    {
        // The rows fit 100 per unit of distance, held at 400: 2 gives 200, while 10 would give
        // 1000.
        float distance, impulse;
    } cases[] = {{10.0f, 400.0f}, {2.0f, 200.0f}};
    for (const auto& c : cases)
    {
        data.bonusList.clear();
        emitted.clear();
        CPPlayer* car = Racer(CPPlayer::kSunguard, {c.distance, 0, 1});
        // A wide, flat wall: a third of its x and y still reaches the car.
        Bonus("halo", {}, {0, 0, 1}, 40.0f);
        plat::physics::RigidBody* body = DataOf(car)->rigidBody;
        const Vector3 before = body->GetVelocity();
        car->CollectBonuses();
        // Impulse is the change of velocity times mass, read without a physics step in between.
        const Vector3 gained = (body->GetVelocity() - before) * DataOf(car)->mass;
        EXPECT_NEAR(plat::Vec3Length(gained), c.impulse, 1.0f);
        EXPECT_GT(gained.x, 0.0f);
        EXPECT_EQ(CountEmitted("wall"), 1u);
        // Five a second means 0.2 seconds apart: 0.1 is too soon, and 0.1 + 0.15 = 0.25 is enough.
        TotalTime += 0.1;
        car->CollectBonuses();
        EXPECT_EQ(CountEmitted("wall"), 1u);
        TotalTime += 0.15;
        car->CollectBonuses();
        EXPECT_EQ(CountEmitted("wall"), 2u);
    }
}

TEST_F(PlayerBonusesTest, SpinTrapLiftsAndSpinsTheCar)
{
    CPPlayer* car = Racer(CPPlayer::kSunguard);
    Bonus("empty", {"v_bii"}, {0, 0, 1}, 1.0f);
    // Spin and lift are already on the body after this single call; no physics step is needed to
    // see them.
    car->CollectBonuses();
    plat::physics::RigidBody* body = DataOf(car)->rigidBody;
    EXPECT_GT(body->GetAngularMomentum().z, 0.0f);
    EXPECT_GT(body->GetVelocity().z, 0.0f);
    EXPECT_FLOAT_EQ(car->bonusTimer, 4.0f);
}
} // namespace
