/*
 * Steps CPPlayer::Update with chosen time steps and checks what happens over time: losing, smoke,
 * arrows, drift points, engine heat, timed effects and gloom sparks. CheckFlipAndRespawn is called
 * directly, while its cooldown runs down in Update. Time comes from two sources, the argument of
 * Update and the global FrameStep, and the drift test depends on the difference. Reading Events
 * also empties it, so each check sees only what was sent since the last one.
 */
#include "GameplayFixture.h"

#include "core/PTime.h"
#include "game/PLine.h"
#include "game/PSpline.h"
#include "platform/gfx/math/Math.h"
#include "platform/physics/RigidBody.h"
#include "tests/game/PathFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using gameplaytest::GameplayTest;
using plat::Vector3;
using Strings = std::vector<std::string>;

class PlayerUpdateTest : public GameplayTest
{
  protected:
    // The fixture's racer, standing on the ground.
    CPPlayer* Racer(uint32_t flags, const Vector3& at = {0, 0, 1})
    {
        // The base name is spelled out because this method hides it; without it the call would
        // recurse without end.
        CPPlayer* car = GameplayTest::Racer(flags, at);
        // A count of 0 is taken as being off the ground, which is a reason to respawn, as the flip
        // test shows.
        DataOf(car)->groundCandidateCount = 1;
        return car;
    }

    // Drops everything the receivers heard so far.
    void Forget()
    {
        // Reading a receiver's events removes them, so the results can be dropped.
        for (const char* name : kReceivers)
            Events(name);
    }

    // Turns lists of points into the paths that the respawn tests use as the level's centerPath.
    PathFiles paths;
};

TEST_F(PlayerUpdateTest, TheHumanPlayersDestroyedCarIsLostOnce)
{
    CPPlayer* car = Racer(CPPlayer::kHumanPlayer);
    car->damage = 100;
    // The lock matters: a destroyed car that is not locked does not yet count as dead, as the next
    // test shows.
    car->SetLocked(true);
    // The loss is announced in the first update and the defeat two updates later. The remaining
    // steps prove that neither is sent again.
    for (int second = 1; second <= 25; ++second)
    {
        car->Update(1.0f);
        EXPECT_EQ(Events("game_interface"),
                  second == 1 ? Strings{"show_message:proigrish!"} : Strings{});
        EXPECT_EQ(Events("jeep"), second == 1 ? Strings{"game_over:"} : Strings{});
        EXPECT_EQ(Events("main"), second == 3 ? Strings{"defeat:"} : Strings{}) << second;
    }
    EXPECT_EQ(car->dead, 1);
    EXPECT_FALSE(dynamic_cast<CPGameObject*>(car->GetPart("lflarerear").Get())->IsVisible());
}

TEST_F(PlayerUpdateTest, DestroyedComputerCarsSmokeOnceLocked)
{
    const struct
    {
        uint32_t flags;
        size_t smokes;
    } cases[] = {{CPPlayer::kMoonguard, 2}, {CPPlayer::kTraffic, 0}};
    for (const auto& c : cases)
    {
        emitted.clear();
        CPPlayer* car = Racer(c.flags);
        car->damage = 100;
        car->Update(0.25f);
        EXPECT_EQ(car->dead, 0); // not locked: still racing
        car->SetLocked(true);
        // Four quarter seconds make one second, in which a racing car smokes twice and a traffic
        // car not at all.
        for (int i = 0; i < 4; ++i)
            car->Update(0.25f);
        EXPECT_EQ(car->dead, 1);
        EXPECT_EQ(CountEmitted("smoke3car"), c.smokes);
        EXPECT_TRUE(Events("game_interface").empty());
    }
}

TEST_F(PlayerUpdateTest, ArrowsPointToTheTurnFourLinesAhead)
{
    // The first turn of the pair near 30 degrees, 0.5236, gives no arrow and 0.6 does, so the
    // angle must exceed the limit. The arrow takes the sign of the turn, whichever way the race
    // runs.
    const struct
    {
        float turn;
        bool reversed;
        int32_t arrow;
    } cases[] = {{0.0f, false, 0},   {0.52359879f, false, 0}, {0.6f, false, 1},
                 {-0.6f, false, -1}, {0.6f, true, 1},         {-2.0f, true, -1}};
    for (const auto& c : cases)
    {
        CPLine lines[6];
        for (int i = 0; i < 5; ++i)
        {
            // The way ahead follows previous in a normal race and next in a reversed one. Only
            // that link is set, so following the wrong one finds no line.
            lines[i].previous = c.reversed ? nullptr : &lines[i + 1];
            lines[i].next = c.reversed ? &lines[i + 1] : nullptr;
        }
        // Index 4 is four links from the active line at index 0; the turn is measured against the
        // track heading of 0.
        lines[4].heading = c.turn;
        level->activeCarLine = &lines[0];
        level->trackHeading = 0.0f;
        level->reversed = c.reversed;
        CPPlayer* car = Racer(CPPlayer::kHumanPlayer);
        car->levelPlayer = 1;
        Forget();
        car->Update(1.0f / 60.0f);
        EXPECT_EQ(Events("game_interface"), (Strings{"update_arrows:" + std::to_string(c.arrow)}))
            << c.turn << " " << c.reversed;
        // The lines live only for this row, so the level must not keep pointing at them.
        level->activeCarLine = nullptr;
    }
}

TEST_F(PlayerUpdateTest, DriftsLongerThanHalfASecondEarnTheirTime)
{
    data.texts["drift_time"] = "Drift";
    // Half a second exactly earns nothing. 1.26 is paid as 1.2, so the time is cut to tenths, not
    // rounded.
    const struct
    {
        float seconds;
        Strings events;
    } cases[] = {{0.5f, {}}, {1.26f, {"bonus_points2:time,Drift,1.200000"}}};
    for (const auto& c : cases)
    {
        CPPlayer* car = Racer(CPPlayer::kHumanPlayer);
        car->levelPlayer = 1;
        CPCar* physical = car->GetCarObject();
        physical->slideAmount = 1.0f;
        physical->steering = 0.4f;
        // Drift time grows by this global and not by the argument of Update, which is only a
        // sixtieth here.
        FrameStep = c.seconds;
        car->Update(1.0f / 60.0f);
        EXPECT_FLOAT_EQ(car->driftTime, c.seconds);
        // The points are paid when the slide stops, so a second update is needed to hear them.
        physical->slideAmount = 0.0f;
        Forget();
        car->Update(1.0f / 60.0f);
        Strings heard = Events("game_interface");
        heard.pop_back(); // the arrows
        EXPECT_EQ(heard, c.events);
        EXPECT_FLOAT_EQ(car->driftTime, 0.0f);
    }
}

TEST_F(PlayerUpdateTest, TheEngineWarnsAsItCrossesItsHeatLimit)
{
    CPPlayer* car = Racer(CPPlayer::kHumanPlayer);
    // The last two values are the heating and cooling rates per second. At full throttle 0.79
    // seconds gives 0.79, and 0.02 more gives 0.81, past the limit of 0.8.
    car->engine.values = {0, 0, 0, 1.0f, 0.5f};
    car->throttle = 1.0f;
    car->Update(0.79f);
    EXPECT_TRUE(Events("gamemenu").empty());
    car->Update(0.02f);
    EXPECT_EQ(Events("gamemenu"), (Strings{"engine_temp:1"}));
    car->Update(1.0f);
    // Another second would give 1.81, but the temperature is held at 1.
    EXPECT_FLOAT_EQ(car->engineTemperature, 1.0f);
    car->throttle = 0.0f;
    // Cooling at 0.5 a second: 0.38 seconds leaves 0.81, still hot, and 0.04 more leaves 0.79,
    // which sends the all-clear.
    car->Update(0.38f);
    EXPECT_TRUE(Events("gamemenu").empty());
    car->Update(0.04f);
    EXPECT_EQ(Events("gamemenu"), (Strings{"engine_temp:0"}));
    // Without rates the temperature stays where it is.
    car->engine.values.clear();
    car->Update(1.0f);
    EXPECT_NEAR(car->engineTemperature, 0.79f, 1e-5f);
}

TEST_F(PlayerUpdateTest, FlippedOrFallingCarsGoBackOnTheCentrePath)
{
    // The path runs along x = 0 while the cars start at x = 6, so an x of exactly 0 shows that a
    // car was put back.
    level->centerPath = paths.Load({{0, -50, 0}, {0, 50, 0}}, false);
    // Tilting about x counts somewhere between 60 and 75 degrees, yet a quarter turn about y does
    // not. A fall counts at a downward speed of 6 but not at 4, and so does having no ground
    // triangles.
    const struct
    {
        const char* what;
        plat::Quaternion rotation;
        Vector3 velocity;
        int32_t candidates;
        bool respawns;
    } cases[] = {
        {"upright", {0, 0, 0, 1}, {}, 1, false},
        {"on its roof", plat::QuaternionRotationAxis({1, 0, 0}, plat::kPi), {}, 1, true},
        {"tilted 60", plat::QuaternionRotationAxis({1, 0, 0}, 1.05f), {}, 1, false},
        {"tilted 75", plat::QuaternionRotationAxis({1, 0, 0}, 1.31f), {}, 1, true},
        {"on its side", plat::QuaternionRotationAxis({0, 1, 0}, plat::kPi / 2), {}, 1, false},
        {"falling", {0, 0, 0, 1}, {1, 1, -6}, 1, true},
        {"dropping slowly", {0, 0, 0, 1}, {0, 0, -4}, 1, false},
        {"off the ground", {0, 0, 0, 1}, {}, 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CPPlayer* car = Racer(CPPlayer::kMoonguard, {6, 3, 4});
        car->SetRotation(c.rotation);
        car->GetCarObject()->velocity = {c.velocity.x, c.velocity.y, c.velocity.z, 0};
        DataOf(car)->groundCandidateCount = c.candidates;
        // With false the car is moved only if its state calls for it; the next test passes true to
        // move an upright car as well.
        car->CheckFlipAndRespawn(false);
        EXPECT_EQ(car->GetPosition().x == 0.0f, c.respawns);
        if (!c.respawns)
            continue;
        EXPECT_FLOAT_EQ(car->respawnCooldown, 1.0f);
        EXPECT_NEAR(car->GetPosition().z, 2.0f, 1e-4f);
        // Facing the way the race runs, along the line from its start to its end (a line's
        // heading points back along it).
        const Vector3 forward = plat::QuaternionRotate(car->GetRotation(), {0, -1, 0});
        // The front of the car is its local -y, so that axis is turned by the rotation and
        // compared with the line.
        const CPLine* line = level->centerPath->GetCurrentLine();
        const Vector3 along = plat::Vec3Normalize(line->end - line->start);
        EXPECT_NEAR(forward.x, along.x, 1e-4f);
        EXPECT_NEAR(forward.y, along.y, 1e-4f);
        // Speed is cleared on the body, or a falling car would go on falling from its new place.
        EXPECT_EQ(DataOf(car)->rigidBody->GetVelocity(), (Vector3{}));
    }
}

TEST_F(PlayerUpdateTest, ARespawnWaitsASecondAndAvoidsOtherCars)
{
    level->centerPath = paths.Load({{0, -50, 0}, {0, 50, 0}}, false);
    CPPlayer* car = Racer(CPPlayer::kMoonguard, {6, -48, 1});
    CPLine* nearest = level->centerPath->GetFirstLine();
    float halfSide = 20.0f;
    level->centerPath->FindNearestLine(car->GetPosition(), halfSide, 0, nearest);
    // A car just behind the line's start blocks it, not its centre 5.25 further on.
    CPPlayer* blocker =
        Racer(CPPlayer::kSunguard,
              nearest->start + plat::Vec3Normalize(nearest->start - nearest->centre) * 2.0f);
    // The blocker has to be in this list to be noticed. It stands 2 behind the start, about 7.25
    // from the centre, where the car can therefore be placed.
    level->cars = {CPRef(car), CPRef(blocker)};

    car->CheckFlipAndRespawn(true);
    EXPECT_NEAR(car->GetPosition().y, nearest->centre.y, 1e-4f);
    const Vector3 placed = car->GetPosition();
    // Five steps of 0.19 make 0.95 seconds, just short of the cooldown of 1. The 0.1 further down
    // brings it to 1.05.
    for (int i = 0; i < 5; ++i)
    {
        car->Update(0.19f);
        car->CheckFlipAndRespawn(true);
        EXPECT_EQ(car->GetPosition(), placed) << i;
    }
    // Moved away within the second it stays; once the second is over it is put back.
    car->SetPosition({6, -48, 1});
    car->CheckFlipAndRespawn(true);
    EXPECT_EQ(car->GetPosition(), (Vector3{6, -48, 1}));
    car->Update(0.1f);
    car->CheckFlipAndRespawn(true);
    EXPECT_EQ(car->GetPosition(), placed);
    // A locked car stays where it is.
    car->respawnCooldown = 0.0f;
    // The cooldown has just been cleared, so only the lock can hold the car here.
    car->SetPosition({9, 9, 9});
    car->SetLocked(true);
    car->CheckFlipAndRespawn(true);
    EXPECT_EQ(car->GetPosition(), (Vector3{9, 9, 9}));
}

TEST_F(PlayerUpdateTest, TimedEffectsEnd)
{
    CPPlayer* car = Racer(CPPlayer::kHumanPlayer);
    level->activeCar = car;

    // Gloom and its screen effect: 15 seconds.
    car->inGloom = 1;
    car->gloomEffect = 1;
    // Together with the blur alpha of 150 this rebuilds by hand what a gloom bonus leaves behind,
    // so that its undoing can be checked.
    level->SuspendExtraCars();
    render.SetMotionBlurState(1, 0.3f, 150);
    car->Update(14.9f);
    EXPECT_EQ(car->inGloom, 1);
    EXPECT_TRUE(car->IsVisible());
    // 14.9 + 0.2 passes 15, which restores the alpha to 255 and lets the race run again.
    car->Update(0.2f);
    EXPECT_EQ(car->inGloom, 0);
    EXPECT_EQ(car->gloomEffect, 0);
    EXPECT_EQ(render.effectAlpha, 255);
    EXPECT_TRUE(level->raceRunning);

    // A speed boost that starts at 2.0 ends once the clock passes 4.
    car->inputReleased = 1;
    car->boostActive = 1;
    car->boostClock = 2.0f;
    // The clock reaches exactly 4 here, which does not end the boost; the next 0.01 does.
    car->Update(2.0f);
    EXPECT_EQ(car->inputReleased, 1);
    car->Update(0.01f);
    EXPECT_EQ(car->inputReleased, 0);
    EXPECT_EQ(car->boostActive, 0);

    // Slow-down flares end as soon as the car is slower than 10.
    car->slowFlares = 1;
    car->GetCarObject()->velocity = {0, 20, 0, 0};
    car->Update(0.1f);
    EXPECT_EQ(car->slowFlares, 1);
    car->GetCarObject()->velocity = {0, 9, 0, 0};
    car->Update(0.1f);
    EXPECT_EQ(car->slowFlares, 0);
}

TEST_F(PlayerUpdateTest, TheUpdateHandsTheInputsToTheCar)
{
    CPPlayer* car = Racer(CPPlayer::kMoonguard);
    car->SetControls(0.7f, -0.3f);
    // The collision mark lasts for one update at most, as Update clears it.
    car->collided = 1;
    car->Update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(car->GetCarObject()->steering, -0.3f);
    EXPECT_EQ(car->collided, 0);
}
TEST_F(PlayerUpdateTest, GloomSparksFollowTheParticleSetting)
{
    // Sparks come at 2.4 per unit of the setting, so 25 gives 60 and 10 gives 24, up to 240 at 100
    // and beyond. In view 1 the watched car shows none, but another car still does.
    const struct
    {
        int32_t systems;
        int32_t view;
        bool current;
        size_t sparks;
    } cases[] = {{25, 0, true, 60},   {10, 0, true, 24},      {0, 0, true, 0},
                 {100, 0, true, 240}, {100000, 0, true, 240}, // bounded however high
                 {25, 1, true, 0},    {25, 1, false, 60}};
    for (const auto& c : cases)
    {
        emitted.clear();
        cfg::psystems = c.systems;
        level->cameraView = c.view;
        CPPlayer* watched = Racer(CPPlayer::kHumanPlayer);
        CPPlayer* car = c.current ? watched : Racer(CPPlayer::kMoonguard, {5, 0, 1});
        // Both cars are put in the gloom, since the watched car sees another one there only if it
        // is in it too.
        watched->inGloom = 1;
        car->inGloom = 1;
        level->activeCar = watched;
        car->Update(1.0f / 60.0f);
        EXPECT_EQ(CountEmitted("iskra3blue"), c.sparks) << c.systems << " " << c.view;
        EXPECT_TRUE(car->IsVisible());
    }
    // A car in the gloom that the watched car cannot see there is hidden.
    CPPlayer* hidden = Racer(CPPlayer::kMoonguard);
    hidden->inGloom = 1;
    // The new watched car is outside the gloom, which is what hides the other one.
    level->activeCar = Racer(CPPlayer::kHumanPlayer);
    hidden->Update(1.0f / 60.0f);
    EXPECT_FALSE(hidden->IsVisible());
}
} // namespace
