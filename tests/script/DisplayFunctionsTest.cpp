/*
 * Runs the Lua functions that fill the race display and reads the result back from the display's
 * texts and windows. SetUp builds the display and a level around `car`; a test then writes plain
 * fields of the level, the car and `gameData`, runs a chunk through OnDisplay and looks windows up
 * by name. Since the same display serves a whole test, later checks often rest on what an earlier
 * call left there. The last test follows the checkpoint marker, its pointer and the commands sent
 * to a "main" receiver instead.
 */
#include "tests/interface/InterfaceFixture.h"
#include "tests/script/ScriptFixture.h"

#include "core/PObjectList.h"
#include "game/PCheckpointPointer.h"
#include "game/PLevel.h"
#include "game/PPlayer.h"
#include "interface/PWindow.h"
#include "script/PScriptState.h"

namespace
{
// The race display from Lua: a display holding every element the display functions name,
// a level whose current car is `car`.
class DisplayFunctionsTest : public InterfaceTest
{
  protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        Run(ScriptFixture::kPrelude);
        level = std::make_unique<CPLevel>();
        level->activeCar = &car;
        display = Display();
    }

    // The level goes first because it points at `car`. `car` is declared after `level`, so without
    // this reset it would be destroyed while the level still named it.
    void TearDown() override
    {
        level.reset();
        InterfaceTest::TearDown();
    }

    // A Lua error, a failed `expect` included, becomes a test failure carrying its message, and
    // the C++ test runs on. The leading = in the chunk name makes Lua print the name as it stands.
    void Run(const std::string& chunk)
    {
        std::string error;
        EXPECT_TRUE(lua.RunString(chunk, "=test", error)) << error;
    }

    // Runs the chunk with `ui` naming the display.
    void OnDisplay(const std::string& chunk)
    {
        // The pointer travels to Lua as text and is turned back there. The chunk starts on the
        // second line, so line numbers in Lua errors are one higher than in the chunk.
        Run("ui = StringToPointer('" + ObjectToText(display) + "')\n" + chunk);
    }

    CPInterface* Display()
    {
        CPInterfaceWriter writer = Writer();
        float x = 0;
        // Each window gets its own x, 2 further than the last: overheat1 is at 2, bullet1 at 26,
        // lgun at 60. Tests can therefore tell from GetX() that an icon was moved.
        auto add = [&writer, &x](const std::string& name)
        { writer.AddWindow({name, x += 2, 100, 1, 1, 0, 0, 1, 1, {}, {}}); };
        for (int i = 1; i <= 12; ++i)
            add("overheat" + std::to_string(i));
        for (int i = 1; i <= 17; ++i)
            add("bullet" + std::to_string(i));
        for (const char* name : {"lgun", "lgun_off", "rlauncher", "rlauncher_off", "slot1", "slot2",
                                 "slot3", "timer", "no_mina", "mines", "super1", "super2",
                                 "super3", "nosuper1", "nosuper2", "nosuper3", "krest", "titan",
                                 "engine2", "noequipment1", "laser2", "repair"})
            add(name);
        // "mines" is both a window and a text. Shown() looks at the window and Text() at the text,
        // so both are needed.
        for (const char* text : {"score", "time", "kills", "life", "mines"})
            writer.AddStaticText(text, "small", 10, 10, "none");
        return Load(writer.GetText(), "display");
    }

    // The name must be one that Display() added, since the result of the lookup is used unchecked.
    std::string Text(const std::string& name) { return display->FindText(name)->text; }
    bool Shown(const std::string& name) const { return display->FindWindow(name)->IsVisible(); }
    // Counts the visible windows numbered from 1 to `count`. It gives only how many are lit, not
    // which ones.
    int Lit(const std::string& stem, int count) const
    {
        int lit = 0;
        for (int i = 1; i <= count; ++i)
            lit += Shown(stem + std::to_string(i));
        return lit;
    }

    CPScriptState lua;
    std::unique_ptr<CPLevel> level;
    CPPlayer car;
    CPInterface* display = nullptr;
};
} // namespace

TEST_F(DisplayFunctionsTest, CountersAndTheOverheatBar)
{
    // The score is padded to five characters with the sign counted among them, so -42 gives
    // "-0042". A longer number is not cut.
    for (const auto& [score, text] : std::vector<std::pair<const char*, const char*>>{
             {"42", "00042"}, {"123456", "123456"}, {"-42", "-0042"}, {"0", "00000"}})
    {
        OnDisplay(std::string("UpdateScore(ui, ") + score + ")");
        EXPECT_EQ(Text("score"), text);
    }

    gameData.kills = 7;
    // Seconds are cut, so 125.9 is 2 minutes and 5 seconds and 59.99 stays below a minute. The bar
    // rounds to the nearest of 12 parts: 0.54 x 12 is 6.48 and lights 6, 0.55 x 12 is 6.6 and
    // lights 7.
    const struct
    {
        float left, temperature;
        const char* time;
        int lit;
    } cases[] = {
        {125.9f, 0.5f, "02:05", 6},
        {59.99f, 0.54f, "00:59", 6},
        {600.0f, 0.55f, "10:00", 7},
        {0.0f, 1.0f, "00:00", 12},
    };
    for (const auto& c : cases)
    {
        level->levelTimeLeft = c.left;
        car.engineTemperature = c.temperature;
        OnDisplay("UpdateTime(ui)");
        EXPECT_EQ(Text("time"), c.time);
        EXPECT_EQ(Lit("overheat", 12), c.lit) << c.temperature;
        EXPECT_EQ(Text("kills"), "00007");
    }

    // Had the nil calls reached the display, it would now read 00:01 and 00001 instead of the
    // zeros left by the loops above.
    level->levelTimeLeft = 1.0f;
    OnDisplay("UpdateTime(nil) UpdateScore(nil, 1)");
    level.reset();
    OnDisplay("UpdateTime(ui)");
    EXPECT_EQ(Text("time"), "00:00") << "nothing without a level or a display";
    EXPECT_EQ(Text("score"), "00000");
}

TEST_F(DisplayFunctionsTest, TheCarSetupPicksItsIcons)
{
    // Shown in advance, so that the first case also proves that an icon which no longer fits the
    // setup is hidden.
    display->FindWindow("titan")->SetVisible(true);
    // An empty armour shows krest and an empty equipment1 shows noequipment1, while an empty
    // engine or equipment2 shows nothing. The second equipment's icon is its name with a 2 added:
    // "laser" lights laser2.
    const struct
    {
        const char* armour;
        const char* engine;
        const char* equipment1;
        const char* equipment2;
        std::vector<std::string> shown;
    } cases[] = {
        {"", "engine2", "", "laser", {"krest", "engine2", "noequipment1", "laser2"}},
        {"titan", "", "repair", "", {"titan", "repair"}},
    };
    for (const auto& c : cases)
    {
        gameData.currentSetup.armour = c.armour;
        gameData.currentSetup.engine = c.engine;
        gameData.currentSetup.equipment1 = c.equipment1;
        gameData.currentSetup.equipment2 = c.equipment2;
        OnDisplay("InitGameInterface(ui) InitGameInterface(nil)");
        std::vector<std::string> shown;
        // The icons are gathered in this fixed order, so the lists in `cases` must keep it to
        // compare equal.
        for (const char* icon : {"krest", "titan", "engine2", "noequipment1", "laser2", "repair"})
            if (Shown(icon))
                shown.push_back(icon);
        EXPECT_EQ(shown, c.shown) << c.armour;
    }
}

TEST_F(DisplayFunctionsTest, WeaponsMinesAmmunitionAndCursor)
{
    gameData.currentSetup.weapon1 = "lgun";
    gameData.currentSetup.weapon2 = "rlauncher";
    gameData.currentSetup.superWeaponCount = 2;
    // Slots count from 0, so 1 follows weapon2 and the second entry of `ammo`.
    car.weaponSlot = 1;
    car.health = 87.9f;
    car.mineLauncher = 1;
    // The number of mines is the fourth value times the factor: 4 x 2.5 gives the "10" checked
    // below.
    car.mine.values = {0, 0, 0, 4};
    car.mineCountFactor = 2.5f;
    car.mineKindName = "timer";
    car.ammo = {1.0f, 0.03f, 0.0f};
    car.weaponKind = 3;
    display->FindWindow("lgun")->SetVisible(true);
    OnDisplay("UpdateGameInterface(ui) expect(GetCursor(ui), 'rocket', 'cursor')");

    EXPECT_FALSE(Shown("lgun")) << "the followed weapon is the second slot's";
    EXPECT_TRUE(Shown("lgun_off"));
    EXPECT_TRUE(Shown("rlauncher"));
    EXPECT_FALSE(Shown("slot1"));
    EXPECT_TRUE(Shown("slot3")) << "an empty slot shows its place";
    // Display() put lgun_off at 62 and slot1 at 68, so equal positions mean that the icon was
    // moved onto its slot.
    EXPECT_EQ(display->FindWindow("lgun_off")->GetX(), display->FindWindow("slot1")->GetX());
    EXPECT_EQ(display->FindWindow("rlauncher")->GetX(), display->FindWindow("slot2")->GetX());
    EXPECT_TRUE(Shown("super1") && Shown("super2") && Shown("nosuper3"));
    EXPECT_FALSE(Shown("super3") || Shown("nosuper1"));
    EXPECT_EQ(Text("life"), "087");
    EXPECT_EQ(Text("mines"), "10");
    EXPECT_TRUE(Shown("mines") && Shown("timer"));
    EXPECT_EQ(display->FindWindow("timer")->GetX(), display->FindWindow("no_mina")->GetX());
    EXPECT_EQ(Lit("bullet", 17), 1) << "0.03 x 17 is 0.51";

    // 0.0294 x 17 is 0.4998 and rounds to no bullet. Slot -1 lights none even with full
    // ammunition. The first row must stay first: it expects the rocket cursor left by the call
    // above.
    const struct
    {
        float ammo;
        int32_t slot, kind;
        int lit;
        const char* cursor;
    } cases[] = {
        {0.0294f, 0, 9, 0, "rocket"}, // kind 9 keeps the cursor
        {1.0f, 0, 8, 17, "shotgun"},
        {1.0f, -1, 5, 0, "plazma"},
        {1.0f, 2, 6, 17, "bullet"},
    };
    // The values and the factor still multiply to 10, so the "00" below comes from the missing
    // launcher alone.
    car.mineLauncher = 0;
    for (const auto& c : cases)
    {
        car.ammo = {c.ammo, c.ammo, c.ammo};
        car.weaponSlot = c.slot;
        car.weaponKind = c.kind;
        OnDisplay("UpdateGameInterface(ui)");
        EXPECT_EQ(Lit("bullet", 17), c.lit) << c.ammo;
        EXPECT_EQ(display->GetCursorName(), c.cursor);
        EXPECT_EQ(Text("mines"), "00");
        EXPECT_TRUE(Shown("no_mina") && !Shown("mines"));
    }

    // If the display were still updated, the health of 5 would show as "005".
    level->activeCar = nullptr;
    car.health = 5.0f;
    OnDisplay("UpdateGameInterface(ui) expect(GetCursor(nil), '', 'no display')");
    EXPECT_EQ(Text("life"), "087") << "nothing without a current car";
}

TEST_F(DisplayFunctionsTest, CheckpointsAreMarkedOneAfterTheOther)
{
    CPCommandReceiver main;
    main.Start();
    dispatcher.AddToCategory("main", &main);
    CPGameObject first("first");
    CPGameObject second("second");
    // The first checkpoint and the tail start hidden, so their visibility after the call is the
    // call's own doing.
    first.SetVisible(false);
    CPGameObject arrow("arrow");
    CPGameObject tail("tail");
    tail.SetVisible(false);
    auto* pointer = new CPCheckpointPointer;
    pointer->firstPart = &arrow;
    pointer->secondPart = &tail;
    level->checkpointPointer = pointer;
    level->checkpointList = {{"1", 1, CPRef(&first)}, {"2", 2, CPRef(&second)}};

    Run("ShowCheckPoint()");
    EXPECT_EQ(level->checkpointMarker.Get(), &first);
    EXPECT_TRUE(first.IsVisible());
    EXPECT_EQ(pointer->target.Get(), &first);
    EXPECT_EQ(pointer->shownPart.Get(), &arrow);
    EXPECT_TRUE(tail.IsVisible());
    EXPECT_EQ(Taken(main), (std::vector<std::string>{"say_show"}));

    // With two checkpoints, a cursor of 2 is past the end: marker, target and shown part are
    // cleared, the tail is hidden and no command is sent.
    level->checkpointCursor = 2;
    Run("ShowCheckPoint()");
    EXPECT_EQ(level->checkpointMarker.Get(), nullptr);
    EXPECT_EQ(pointer->target.Get(), nullptr);
    EXPECT_EQ(pointer->shownPart.Get(), nullptr);
    EXPECT_FALSE(tail.IsVisible());
    EXPECT_TRUE(Taken(main).empty());

    // The list refers to objects on the stack and the level points at `pointer`, so both are
    // emptied before those objects go. The last call then runs with no level and must raise no
    // error.
    level->checkpointList.clear();
    level->checkpointPointer = nullptr;
    delete pointer;
    level.reset();
    Run("ShowCheckPoint()");
}
