/*
 * Tests the Lua functions for choosing and aiming weapons, putting a car back on the track, and
 * making lightning strikes and copies of objects. Scripts find the player's car in Current, an
 * ordinary object in Box and a listener in Process, so each function can be tried with the right
 * kind of handle and with wrong ones. Weapon names go into the committed setup and matching parts
 * onto the car, and a change of slot then picks the part. The last test runs a whole level and
 * follows one strike frame by frame.
 */
#include "Sound/NSound.h"
#include "core/PObjectList.h"
#include "game/PLightning.h"
#include "script/PScriptObjects.h"
#include "script/RaceAccess.h"
#include "tests/app/HostLevelFixture.h"
#include "tests/game/PathFixture.h"
#include "tests/script/RaceScriptFixture.h"

#include <array>
#include <string>

namespace
{
using plat::Vector3;

struct WeaponFunctions : RaceScriptTest
{
    void SetUp() override
    {
        RaceScriptTest::SetUp();
        car = Current({0, 0, 1});
        Object("Box", {5, 5, 0});
        SetGlobal("Process", Listener("main"));
    }

    // The weapon change sounds, stopped.
    void RegisterChangeSounds()
    {
        change = dynamic_cast<CNSound*>(soundLoader.Load("main.wav", 0, false).Get());
        undo = dynamic_cast<CNSound*>(soundLoader.Load("vizg.wav", 0, false).Get());
        // The casts give null if a load failed or made another kind of sound. A failed ASSERT
        // leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(change && undo);
        sounds.RegisterSound("change_weapon", change);
        sounds.RegisterSound("undo_weapon", undo);
    }

    // The three slots' weapons, in the committed setup and on the car as parts named after them.
    void Arm(const std::array<std::string, 3>& names)
    {
        data.currentSetup.weapon1 = names[0];
        data.currentSetup.weapon2 = names[1];
        data.currentSetup.weapon3 = names[2];
        // An empty name is an empty slot and gets no part. A part already on the car is kept, and
        // slotParts still points to it from an earlier call; this holds as long as a name stays in
        // the same slot, as mgun, plasma and gauss do here.
        for (size_t i = 0; i < names.size(); ++i)
            if (!names[i].empty() && !car->FindChild(names[i]).IsValid())
                slotParts[i] = AddPart(*car, names[i], {0, -1, 0.5f});
    }

    CPPlayer* car = nullptr;
    CNSound* change = nullptr;
    CNSound* undo = nullptr;
    std::array<CPGameObject*, 3> slotParts = {};
};
} // namespace

TEST_F(WeaponFunctions, WeaponsStepRoundTheCommittedSlotsWithTheirSound)
{
    RegisterChangeSounds();
    struct Case
    {
        std::array<std::string, 3> names;
        int32_t slot;
        const char* call;
        int32_t selected;
        bool changed;
    };
    // Empty slots are skipped: from 0 over mgun, nothing, gauss, the next weapon is 2. With mgun
    // alone the search comes back to 0, which is no change and plays the undo sound. What counts
    // is the slot number, so going from 1 to -1 when all slots are empty is a change, while
    // staying at -1 is not.
    const Case cases[] = {
        {{"mgun", "", "gauss"}, 0, "SetNextWeapon", 2, true},
        {{"mgun", "", ""}, 0, "SetNextWeapon", 0, false},
        {{"mgun", "", ""}, 0, "SetPrevWeapon", 0, false},
        {{"mgun", "plasma", "gauss"}, 0, "SetPrevWeapon", 2, true},
        {{"mgun", "plasma", "gauss"}, 2, "SetNextWeapon", 0, true},
        {{"mgun", "plasma", "gauss"}, 1, "SetPrevWeapon", 0, true},
        {{"", "plasma", ""}, -1, "SetNextWeapon", 1, true}, // none chosen: 0 first, then on
        {{"mgun", "", "gauss"}, -1, "SetPrevWeapon", 2, true},
        {{"", "plasma", ""}, 7, "SetNextWeapon", 1, true}, // a slot past the ring
        {{"", "", ""}, 1, "SetPrevWeapon", -1, true},
        {{"", "", ""}, -1, "SetNextWeapon", -1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.call) + " from " + std::to_string(c.slot) + " over " +
                     c.names[0] + "/" + c.names[1] + "/" + c.names[2]);
        Arm(c.names);
        car->weaponSlot = c.slot;
        // A sound still playing from the case before would be mistaken for this one's answer.
        change->Stop();
        undo->Stop();
        Run(std::string(c.call) + "(Current)");
        EXPECT_EQ(car->weaponSlot, c.selected);
        EXPECT_EQ(change->IsPlaying(), c.changed);
        EXPECT_EQ(undo->IsPlaying(), !c.changed);
        // The car took the weapon of its new slot.
        const CPGameObject* part = c.selected >= 0 ? slotParts[size_t(c.selected)] : nullptr;
        EXPECT_EQ(car->weaponPart.Get(), part);
    }

    change->Stop();
    undo->Stop();
    car->weaponSlot = 0;
    // An object, a listener, nil and no argument at all: none is a car, so the slot stays and
    // neither sound plays.
    Run("SetNextWeapon(Box) SetPrevWeapon(Process) SetNextWeapon(nil) SetPrevWeapon()");
    EXPECT_EQ(car->weaponSlot, 0);
    EXPECT_FALSE(change->IsPlaying() || undo->IsPlaying());
}

// The change sounds are not registered in this test, so the sound cannot be found, yet slot and
// part must still move on together.
TEST_F(WeaponFunctions, AMissingChangeSoundStillChangesTheWeapon)
{
    Arm({"mgun", "plasma", ""});
    car->weaponSlot = 0;
    Run("SetNextWeapon(Current)");
    EXPECT_EQ(car->weaponSlot, 1);
    EXPECT_EQ(car->weaponPart.Get(), slotParts[1]);
}

TEST_F(WeaponFunctions, ThePlayersWeaponTurnsToTheAimAndFires)
{
    data.weaponCatalogue.Add({"mgun", 100, {1, 0, 0, 7.5f, 0, 10, 5, 0}, "key", 0});
    Arm({"mgun", "", ""});
    car->weaponSlot = 0;
    // The slot was set directly, so the car has to be told to take up its weapon.
    car->SelectWeapon();
    // With the trigger down and the cooldown below zero, the aiming call itself fires a shot.
    car->trigger = 1;
    car->fireCooldown = -1.0f;
    // The part was put at {0, -1, 0.5} on a car at {0, 0, 1}, which makes {0, -1, 1.5}. The aim
    // point {40, -1, 1.5} differs from that in X alone, so the expected direction is exactly plus
    // X.
    CPGameObject* gun = slotParts[0];

    // Straight to the car's right: the gun's forward axis (minus Y) turns onto plus X.
    Run("SetWeaponPos(40, -1, 1.5, Box)");
    EXPECT_EQ(car->lastAimPoint, (Vector3{40, -1, 1.5f}));
    const Vector3 forward = script::ForwardOf(*gun);
    EXPECT_NEAR(forward.x, 1.0f, 1e-4f);
    EXPECT_NEAR(forward.y, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(car->ammo[0], 0.9f) << "one shot of ten";

    // Only the level's player car aims, and only while there is a level.
    level->playerCar = nullptr;
    Run("SetWeaponPos(1, 2, 3, Box)");
    level->playerCar = car;
    // The last argument need not be an object for the aim to be stored: a listener and nil both
    // pass, and the later call wins.
    Run("SetWeaponPos(4, 5, 6, Process) SetWeaponPos(7, 8, 9, nil)");
    EXPECT_EQ(car->lastAimPoint, (Vector3{7, 8, 9}));
    level.reset();
    Run("SetWeaponPos(1, 1, 1, Box)");
    EXPECT_EQ(car->lastAimPoint, (Vector3{7, 8, 9}));
}

TEST_F(WeaponFunctions, SpawnPutsTheCarBackOnTheCentrePathUnlessItMayNot)
{
    PathFiles paths;
    // The path runs along X = 0, so a car that starts at X = 6 and ends at 0 has been put back on
    // it.
    level->centerPath = paths.Load({{0, -50, 0}, {0, 50, 0}}, false);
    struct Case
    {
        const char* what;
        uint8_t locked;
        float cooldown;
        bool respawns;
    };
    const Case cases[] = {
        {"free", 0, 0.0f, true},
        {"locked", 1, 0.0f, false},
        {"just put back", 0, 0.5f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set again for each case, since a successful respawn moves the car.
        car->SetPosition({6, 3, 4});
        car->SetLocked(c.locked != 0);
        car->respawnCooldown = c.cooldown;
        // Only Current is a car. The other three arguments must pass without an error.
        Run("Spawn(Current) Spawn(Box) Spawn(Process) Spawn(nil)");
        EXPECT_EQ(car->GetPosition().x == 0.0f, c.respawns);
        if (c.respawns)
        {
            // A respawn starts the cooldown at 1, and any time left on it blocks the next one, as
            // the case with 0.5 shows.
            EXPECT_FLOAT_EQ(car->respawnCooldown, 1.0f);
            EXPECT_NEAR(car->GetPosition().z, 2.0f, 1e-4f);
        }
    }
}

TEST_F(WeaponFunctions, AStrikeIsMadeForTheScriptAndFliesFromItsStart)
{
    // The text is followed by the starting point and then the direction. UpdateTrasser answers 1
    // while the strike is under way.
    Run(R"(
        Strike = StartLighting("bolt", 1, 2, 3, 0, 4, 0)
        expect(type(Strike), "userdata", "a strike")
        expect(UpdateTrasser(Strike), 1, "flying")
    )");
    lua_getglobal(L(), "Strike");
    auto* strike = script::ObjectArgAs<CPLightning>(L(), -1);
    // The global Strike still holds the handle, so taking it off the stack does not lose the
    // strike.
    lua_pop(L(), 1);
    ASSERT_NE(strike, nullptr);
    EXPECT_EQ(strike->GetParameterText(), "bolt");
    EXPECT_FALSE(strike->friendly) << "it strikes cars";
    EXPECT_FLOAT_EQ(strike->speed, 10.0f);
    EXPECT_FLOAT_EQ(strike->reach, 10.0f);
    EXPECT_FLOAT_EQ(strike->width, 1.5f);
    EXPECT_EQ(strike->textureName, "razlom.dds");
    EXPECT_EQ(strike->effectName, "light_nofog.fx");
    EXPECT_EQ(strike->materialType, 103);
    EXPECT_EQ(strike->hitEffectName, "sparks");
    EXPECT_FALSE(strike->IsFlatSound());
    EXPECT_EQ(strike->origin, (Vector3{1, 2, 3}));
    // The direction has length 4 and is not normalised, while the strike's own length is 10 all
    // the same.
    EXPECT_EQ(strike->GetDirection(), (Vector3{0, 4, 0})) << "kept as given";
    EXPECT_EQ(strike->GetLength(), 10.0f);
    EXPECT_EQ(strike->GetRefCount(), 1) << "the script's reference";
    // The script never releases its one reference here, so the test deletes the strike itself.
    delete strike;

    EXPECT_NE(Fails("StartLighting({}, 1, 2, 3)").find("bad argument #1"), std::string::npos);
    EXPECT_NE(Fails("StartLighting()").find("bad argument #1"), std::string::npos);
}

// A script that makes objects and releases them in a loop keeps to the same memory: a released
// copy or strike is freed at the end of the frame, and the bonus list lets go of it first.
TEST_F(WeaponFunctions, MadeObjectsThatTheScriptReleasesAreFreedAtTheFrameEnd)
{
    // Made before the count and never released, so it belongs to the number that must come out
    // again.
    Run("Kept = Clone(Box)");
    DeletePendingObjects(); // counted once nothing waits for a frame's end
    const size_t before = CPObjectList::Global().Objects().size();
    // Each pass makes two objects, so 1000 would be left over if releasing did nothing. Held is
    // put on the bonus list first, to show that its release also takes it off. Releasing Box must
    // have no effect, because the script did not make it.
    Run(R"(
        for i = 1, 500 do
            Release(Clone(Box))
            Release(StartLighting("bolt", 1, 2, 3, 0, 4, 0))
        end
        Held = Clone(Box)
        AddBonus(Held, 3)
        Release(Held)
        expect(GetBonusesCount(), 0, "a released copy is no bonus")
        Release(Box)
    )");
    DeleteAllPending();
    EXPECT_EQ(CPObjectList::Global().Objects().size(), before);
    // A handle whose object is gone prints as "0", so a script can tell a dead handle from a live
    // one.
    Run(R"(
        expect(PointerToString(Held), "0", "the released copy is gone")
        expect(PointerToString(Kept) ~= "0", true, "the kept copy's handle")
        expect(PointerToString(Box) ~= "0", true, "the level's object is not the script's")
    )");
    // Frees what the script made and never released, which here is Kept.
    script::DeleteMadeObjects();
    Run(R"(expect(PointerToString(Kept), "0", "freed with the run"))");
}

namespace
{
class WeaponFunctionsOnTheDemoLevel : public HostLevelFixture
{
};
} // namespace

// The limits fit 60 frames a second: at speed 10 the strike moves a sixth of a unit a frame, so 20
// frames are about 3.3 units and 36 are the full 6. After the hit OnFrame returns at once and the
// strike is not updated again. If nothing was hit, the last assert fails at frame 60.
TEST_F(WeaponFunctionsOnTheDemoLevel, AStrikeAtThePlayersCarFliesUntilItHitsIt)
{
    // Six units short of the car's centre, along the road at the speed of 10 a second: the
    // strike meets the car's front before 36 frames, well before it has travelled 20 units.
    EXPECT_EQ(Run(R"(
InitLevel('level1', false, false)
StartLevel()
local x, y, z = GetPlayerPosition()
local strike = StartLighting('bolt', x - 6, y, z, 1, 0, 0)
local frames, hit = 0, nil
function OnFrame()
    if hit then return end
    frames = frames + 1
    local status, car = UpdateTrasser(strike)
    if status == 0 then
        hit = car
        local cx, cy, cz = GetPosition(car)
        local px, py, pz = GetPlayerPosition()
        assert(cx == px and cy == py and cz == pz, "the player's car is hit")
        assert(frames > 20 and frames <= 36, "hit after " .. frames .. " frames")
    else
        assert(status == 1, "still flying at frame " .. frames)
    end
    assert(hit or frames < 60, "no hit")
end
)",
                  60),
              0)
        << errors.str();
}
