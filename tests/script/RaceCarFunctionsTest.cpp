/*
 * Checks the script functions that damage, kill, arm, push, brake and animate cars and objects,
 * and those that read the committed setup. The car tests share a level with one current car, one
 * plain object without physics data and three listening script processes, whose command queues
 * show who was told what. Calls with a wrong or nil object must do nothing or return a neutral
 * value, while a missing name is a script error. The engine icon test stands apart, with its own
 * Lua state and an interface loaded from written text.
 */
#include "core/PDrawable.h"
#include "game/PPhysicData.h"
#include "game/PPhysicWorld.h"
#include "interface/PWindow.h"
#include "script/PScriptArgs.h"
#include "script/PScriptState.h"
#include "tests/game/CarView.h"
#include "tests/game/PathFixture.h"
#include "tests/interface/InterfaceFixture.h"
#include "tests/script/ClipRecorder.h"
#include "tests/script/RaceScriptFixture.h"

#include <string>
#include <vector>

namespace
{
using Commands = std::vector<std::string>;

struct RaceCarFunctions : RaceScriptTest
{
    void SetUp() override
    {
        RaceScriptTest::SetUp();
        car = Current({0, 0, 1});
        // Box has no physics data, so it stands for every wrong kind of object in the calls below;
        // it is also objects.front().
        Object("Box", {5, 5, 0});
    }

    CPPlayer* car = nullptr;
    CPScriptProcess* main = Listener("main", {"main"});
    // It shares the category of the first process but not its name, which separates commands sent
    // to one process from commands sent to a category.
    CPScriptProcess* otherMain = Listener("other", {"main"});
    CPScriptProcess* menu = Listener("gamemenu");
};
} // namespace

TEST_F(RaceCarFunctions, DamageWarnsOnceCriticalAndTellsTheMainScriptsOfADeathOnce)
{
    struct Case
    {
        float health;
        float coefficient;
        const char* amount;
        const char* result;
        float healthAfter;
        Commands main;
        Commands menu;
    };
    const Commands update = {"update_game_interface:"};
    // The cases run in order on one car. A drop from 25 to 15 or 20 warns, while one that starts
    // at 20 does not warn again. Reaching exactly 0 still counts as alive; 5 - 8 falls below zero,
    // so the result is false and the health is held at 0. A negative amount heals, and nil counts
    // as no damage.
    const Case cases[] = {
        {25, 1, "10", "true", 15, {"say_critical:"}, update},
        {20, 1, "5", "true", 15, {}, update},
        {25, 2, "2.5", "true", 20, {"say_critical:"}, update},
        {5, 1, "5", "true", 0, {}, update},
        {5, 1, "8", "false", 0, {"player_dead:"}, update},
        {5, 1, "8", "false", 0, {}, update}, // told once per car
        {50, 1, "-10", "true", 60, {}, update},
        {50, 1, "nil", "true", 50, {}, update},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.health) + " less " + c.amount);
        car->health = c.health;
        // The amount is multiplied by this coefficient: 2.5 * 2 takes 25 down to 20.
        data.difficultyCoefficients[2] = c.coefficient;
        Run(std::string("expect(DamagePlayer(Current, ") + c.amount + "), " + c.result +
            ", 'alive')");
        EXPECT_FLOAT_EQ(car->health, c.healthAfter);
        // Draining empties the queue, so each case sees only its own commands.
        EXPECT_EQ(Drain(main), c.main);
        EXPECT_EQ(Drain(menu), c.menu);
    }
    // This queue was not drained in the loop, so a single entry also shows that say_critical went
    // to the process named main alone.
    EXPECT_EQ(Drain(otherMain), Commands{"player_dead:"}) << "the whole category hears it";
    Run("expect(DamagePlayer(nil, 10), true, 'no car') expect(DamagePlayer(Box, 10), true, 'no "
        "car')");
    EXPECT_TRUE(Drain(menu).empty());
}

TEST_F(RaceCarFunctions, KillingACarHidesItAndTakesItOutOfThePhysics)
{
    ASSERT_TRUE(world.IsActive(car));
    // Kept before the kill, because the car's own pointer to the body is null afterwards.
    plat::physics::RigidBody* body = DataOf(car)->rigidBody;
    ASSERT_TRUE(body->Active());
    Run("KillPlayer(Current) KillPlayer(Box) KillPlayer(nil)");
    EXPECT_FALSE(car->IsVisible());
    EXPECT_FALSE(car->IsCollidable());
    EXPECT_FALSE(world.IsActive(car));
    EXPECT_EQ(DataOf(car)->active, 0);
    EXPECT_EQ(DataOf(car)->rigidBody, nullptr) << "the body went back to the world";
    EXPECT_FALSE(body->Active());
    EXPECT_TRUE(objects.front()->IsVisible()) << "an object without physics data stays";
}

// A car taken out of the race has handed its rigid body back: whatever it was doing, the
// per-frame check and Spawn leave it where it was (no fade of the followed car's screen),
// and it casts no shadow on the road where it stands unseen.
struct KilledCars : RaceCarFunctions
{
    void TearDown() override
    {
        view.list.ClearFrame(); // the batches let go of the parts before they go
        RaceCarFunctions::TearDown();
    }

    cartest::CarView view;
};

TEST_F(KilledCars, StayWhereTheyWereTakenOutWithoutAFadeOrAShadow)
{
    PathFiles files;
    level->centerPath = files.Load(PathFiles::Rectangle(20, -30, 50, 30), true);
    const plat::Quaternion upright{0, 0, 0, 1};
    // Half a turn about x points the car's up axis to -z.
    const plat::Quaternion onRoof = plat::QuaternionRotationAxis({1, 0, 0}, plat::kPi);
    const struct
    {
        const char* what;
        plat::Vector3 at;
        plat::Quaternion rotation;
        int physicsFrames; // before it is taken out
        bool groundless, flipped, falling;
    } cases[] = {
        {"resting", {-10, 0, 1}, upright, 60, false, false, false},
        {"off the map", {90, 0, 1}, upright, 60, true, false, true},
        {"on its roof", {-10, 0, 1.5f}, onRoof, 60, false, true, false},
        {"falling", {-10, 0, 40}, upright, 60, false, false, true},
        {"before its first ground query", {-10, 0, 1}, upright, 0, true, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CPPlayer* taken = BuildCar(c.at);
        taken->SetRotation(c.rotation);
        Attach(taken);
        taken->UpdateTransforms();
        SetGlobal("Taken", taken);
        // The fade concerns the followed car, so each case makes its car the active one; otherwise
        // the fade count would prove nothing.
        level->activeCar = taken;
        view.GiveShadow(*taken);
        for (int i = 0; i < c.physicsFrames; ++i)
        {
            ++FrameSerial;
            world.Update();
        }
        // The state is read before the kill, while the car still has its body. The three
        // assertions make sure that each case really reached the condition it is named after.
        const plat::Vector4 v = taken->GetVelocity();
        const plat::Vector3 up = plat::QuaternionRotate(taken->GetRotation(), {0, 0, 1});
        ASSERT_EQ(DataOf(taken)->groundCandidateCount == 0, c.groundless);
        // The cosine of 70 degrees is about 0.342, so an up axis with z below 0.34 leans further
        // than that.
        ASSERT_EQ(up.z < 0.34f, c.flipped) << "tilted past 70 degrees";
        ASSERT_EQ(v.z < -5.0f, c.falling);

        Run("KillPlayer(Taken)");
        const plat::Vector3 killedAt = taken->GetPosition();
        // The camera looks straight at the car from 15 back and 8 up, so a missing shadow cannot
        // be put down to view or range.
        view.Look(killedAt + plat::Vector3{0, -15, 8}, killedAt);
        ASSERT_TRUE(taken->InView(view.camera) && taken->ShadowInRange(view.camera));
        // Counting over the whole loop gives one failure per kind instead of one for each frame.
        int moved = 0, putBack = 0, fades = 0, shadows = 0;
        for (int frame = 0; frame <= 600; ++frame)
        {
            // Both values are taken before the update: a cooldown that rises marks a car being put
            // back, and a fade is counted only when it goes from zero to non-zero.
            const float cooldown = taken->respawnCooldown;
            const uint8_t fading = taken->fadeOut;
            if (frame == 600) // after 600 frames of the per-frame check, the script's
                Run("Spawn(Taken)");
            ++FrameSerial;
            world.Update(); // the physics runs ahead of the race update, as in a level
            taken->Update(FrameStep);
            putBack += taken->respawnCooldown > cooldown;
            fades += taken->fadeOut != 0 && fading == 0;
            moved += taken->GetPosition() != killedAt;
            // The list is cleared before each render, so the shadow count below belongs to this
            // frame alone.
            view.list.ClearFrame();
            taken->Render(view.list);
            shadows += view.Drawn(view.shadowPaint) != 0;
        }
        EXPECT_EQ(putBack, 0);
        EXPECT_EQ(moved, 0);
        EXPECT_EQ(fades, 0);
        EXPECT_EQ(shadows, 0);
    }
}

TEST_F(RaceCarFunctions, TriggersNeedAWeaponAndAmmunition)
{
    struct Case
    {
        const char* on;
        int32_t slot;
        uint8_t outOfAmmo;
        int32_t kind;
        uint8_t trigger;
        float flameClock;
    };
    // The trigger needs a true argument, a slot that is not -1 and ammunition. The number 0 is
    // true in Lua, so it fires. Only that row, with kind 8, winds the flame clock back to 0; kind
    // 1 fires without touching it, and kind 8 without firing leaves it too.
    const Case cases[] = {
        {"true", 0, 0, 1, 1, 5},  {"true", -1, 0, 1, 0, 5}, {"true", 2, 1, 1, 0, 5},
        {"false", 0, 0, 8, 0, 5}, {"0", 1, 0, 8, 1, 0},     {"nil", 1, 0, 8, 0, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.on) + " slot " + std::to_string(c.slot));
        car->weaponSlot = c.slot;
        car->outOfAmmo = c.outOfAmmo;
        car->weaponKind = c.kind;
        // A non-zero start makes the reset to 0 visible.
        car->flameTickClock = 5.0f;
        Run(std::string("SetShot(Current, ") + c.on + ") SetShot(Box, true) SetShot(nil, true)");
        EXPECT_EQ(car->trigger, c.trigger);
        EXPECT_EQ(car->flameTickClock, c.flameClock);
    }

    // The columns are the argument, the launcher, whether the mines are used up and the expected
    // trigger; only a launcher with mines left fires.
    const std::tuple<const char*, uint8_t, uint8_t, uint8_t> mines[] = {
        {"true", 1, 0, 1}, {"true", 0, 0, 0}, {"true", 1, 1, 0}, {"false", 1, 0, 0}};
    for (const auto& [on, launcher, empty, trigger] : mines)
    {
        car->mineLauncher = launcher;
        car->outOfMines = empty;
        Run(std::string("SetMineShot(Current, ") + on + ") SetMineShot(Box, true)");
        EXPECT_EQ(car->mineTrigger, trigger);
    }

    Run("PlayerShot()");
    EXPECT_TRUE(level->playerShot);
}

TEST_F(RaceCarFunctions, PartsAreFoundByNameDepthFirst)
{
    CPGameObject* turret = AddPart(*car, "turret", {});
    CPGameObject* gun = AddPart(*turret, "gun", {});
    // This second gun has the same name and depth, so a search that kept its last match would
    // return the wrong part.
    AddPart(*AddPart(*car, "hull", {}), "gun", {}); // under a later child
    SetGlobal("Gun", gun);
    Run(R"(
        expect(FindObject(Current, "gun"), Gun, "grandchild")
        expect(FindObject(Current, "none"), StringToPointer("0"), "missing")
        expect(FindObject(nil, "gun"), StringToPointer("0"), "no parent")
        expect(FindObject(Box, "gun"), StringToPointer("0"), "outside the tree")
        SetCurrentWeapon(Current, "gun")
        SetCurrentWeapon(Box, "gun")
    )");
    EXPECT_EQ(car->weaponPart.Get(), gun);
    // An unknown name clears the weapon part instead of keeping the earlier gun.
    Run("SetCurrentWeapon(Current, 'nothing')");
    EXPECT_FALSE(car->weaponPart.IsValid());
    // A nil object is tolerated, but a name that is missing or a table raises an argument error.
    for (const char* call : {"FindObject(Current)", "SetCurrentWeapon(Current, {})"})
        EXPECT_NE(Fails(call).find("bad argument #2"), std::string::npos) << call;
}

TEST_F(RaceCarFunctions, JumpsPushOnlyRigidBodies)
{
    Run(R"(
        expect(IsRigid(Current), true, "car")
        expect(IsRigid(Box), false, "no physics data")
        expect(IsRigid(nil), false, "nothing")
        Jump(Current, 0, 0, 50) Jump(Box, 0, 0, 50) Jump(nil, 1, 1, 1)
    )");
    // The push of 50 comes out as a velocity of 5 along z. The absence of spin in the next check
    // means it acts through the centre of mass.
    EXPECT_NEAR(BodyVelocity(car).z, 5.0f, 1e-4);
    EXPECT_NEAR(plat::Vec3Length(DataOf(car)->rigidBody->GetAngularVelocity()), 0.0f, 1e-5);
}

TEST_F(RaceCarFunctions, VisibilityBrakesAndAnimationsReachTheObject)
{
    // The car stays visible because the number 0 is true in Lua.
    Run("SetObjectVisible(Box, false) SetObjectVisible(nil, false) SetObjectVisible(Current, 0)");
    EXPECT_FALSE(objects.front()->IsVisible());
    EXPECT_TRUE(car->IsVisible());

    Run("SetBrake(Current, true) SetBrake(Box, true)");
    EXPECT_EQ(car->GetCarObject()->brake, 1);
    // A missing argument counts as false and lets the brake go.
    Run("SetBrake(Current)");
    EXPECT_EQ(car->GetCarObject()->brake, 0);

    // The raw pointer is only for looking at the requests; it stays valid as long as the box keeps
    // the drawable.
    auto* clips = new ClipRecorder; // the box owns its content
    objects.front()->SetDrawable(CPRef(clips), CPGameObject::kAnimatedMesh);
    SetGlobal("Main", main);
    // The loop count 2.9 is cut to 2 and the number 7 becomes the clip name "7". Box is no script
    // process, so it cannot be the receiver, and the call on nil adds no request, which leaves
    // two.
    Run("StartAnimation(Box, 'open', 2.9, Main) StartAnimation(Box, 7, 0, Box) "
        "StartAnimation(nil, 'x')");
    ASSERT_EQ(clips->requests.size(), 2u);
    const CPClipRequest& open = clips->requests[0];
    EXPECT_EQ(open.name, "open");
    EXPECT_EQ(open.speed, 1.0f);
    EXPECT_EQ(open.loopLimit, 2);
    EXPECT_EQ(open.reportFrame, -1);
    EXPECT_EQ(open.startOffset, 0.0f);
    EXPECT_EQ(open.notifyTarget.Get(), main);
    EXPECT_EQ(clips->requests[1].name, "7");
    EXPECT_EQ(clips->requests[1].notifyTarget.Get(), nullptr) << "no receiver";
    EXPECT_FALSE(clips->restarts[0]);
    EXPECT_NE(Fails("StartAnimation(Box)").find("bad argument #2"), std::string::npos);
}

TEST_F(RaceCarFunctions, TheCommittedSetupIsReadInRecordOrder)
{
    // The empty third entry must stay as an empty field between two commas, or the later values
    // would move up. The loaded setup gets a different first weapon to show that it is not the one
    // read.
    data.currentSetup = {"w1", "w2", "", "e1", "e2", "bump", "v8", "plate", "nuke", 2, "spike"};
    data.loadedSetup.weapon1 = "shop";
    Run(R"(
        expect(table.concat({GetRealCarInfo()}, ","), "w1,w2,,e1,e2,bump,v8,plate,nuke,2,spike",
               "setup")
    )");
}

namespace
{
// The engine icon lives on an interface loaded from its file.
class EngineStateTest : public InterfaceTest
{
  protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        SetGameData(&data);
    }
    void TearDown() override
    {
        // The global pointer is cleared while the data member it points to still exists.
        SetGameData(nullptr);
        InterfaceTest::TearDown();
    }
    void Run(const std::string& chunk)
    {
        std::string error;
        EXPECT_TRUE(lua.RunString(chunk, "=test", error)) << error;
    }

    CPGameData data;
    CPScriptState lua;
};
} // namespace

TEST_F(EngineStateTest, TheWindowNamedAfterTheCommittedEngineIsShownOrHidden)
{
    CPInterfaceWriter writer = Writer();
    // Both windows have the same rectangle, so only their names tell them apart.
    writer.AddWindow({"v8", 0, 0, 64, 32, 0, 0, 64, 32, {}, {}});
    writer.AddWindow({"v12", 0, 0, 64, 32, 0, 0, 64, 32, {}, {}});
    CPInterface* display = Load(writer.GetText());
    script::PushObject(lua.Get(), display);
    lua_setglobal(lua.Get(), "Display");
    CPWindow* v8 = display->FindWindow("v8");
    CPWindow* v12 = display->FindWindow("v12");

    data.currentSetup.engine = "v8";
    Run("EngineState(Display, false)");
    EXPECT_FALSE(v8->IsVisible());
    EXPECT_TRUE(v12->IsVisible());
    Run("EngineState(Display, true) EngineState(nil, false)");
    EXPECT_TRUE(v8->IsVisible());

    // With no committed engine nothing may be hidden; v12 in the loaded setup would vanish if the
    // function fell back on it.
    data.currentSetup.engine = "";
    data.loadedSetup.engine = "v12";
    Run("EngineState(Display, false)");
    EXPECT_TRUE(v8->IsVisible() && v12->IsVisible());
    // An engine without a window of its name changes nothing.
    data.currentSetup.engine = "v16";
    Run("EngineState(Display, false)");
    EXPECT_TRUE(v8->IsVisible() && v12->IsVisible());
}
