/*
 * Drives the interface script functions from Lua chunks and checks their effect on the C++ objects
 * built by the interface fixture. A test usually builds a screen with Writer and Load, pastes its
 * address into a chunk through Name, and then reads windows, texts or the level directly. One Lua
 * state serves a whole test, so globals such as ui and the prelude's helpers last from one Run to
 * the next. Most tests also pass nil or an unknown name, which must neither raise an error nor
 * change anything on the screen. Standings and rays need a CPLevel as well, which the tests
 * declare only after checking the answer without one.
 */
#include "tests/interface/InterfaceFixture.h"

#include "Render/PRenderObject.h"
#include "app/PExitFlag.h"
#include "core/PObjectList.h"
#include "game/PCamera.h"
#include "game/PLevel.h"
#include "game/PPlayer.h"
#include "interface/PButton.h"
#include "interface/PEditBox.h"
#include "script/PScriptState.h"
#include "tests/script/ScriptFixture.h"

#include <memory>

namespace
{
// Rectangles differ only in name, x and v. The callers step v by 32, the height used here, so that
// the looks of one button do not overlap: 0, 32 and 64.
CPInterfaceRect Look(const std::string& name, float x, float v)
{
    return {name, x, 0, 64, 32, 0, v, 64, 32, {}, {}};
}

// The interface functions from Lua over the interface test's engine objects.
class InterfaceFunctionsTest : public InterfaceTest
{
  protected:
    // The engine objects come first, then the prelude. It is run once here because its functions
    // are Lua globals, and the later chunks rely on expect and pack being there.
    void SetUp() override
    {
        InterfaceTest::SetUp();
        Run(ScriptFixture::kPrelude);
    }

    // A Lua error, a failed expect among them, is reported as a test failure with its message, but
    // the test goes on to its C++ checks.
    void Run(const std::string& chunk)
    {
        std::string error;
        EXPECT_TRUE(lua.RunString(chunk, "=test", error)) << error;
    }

    // Gives a Lua expression, not a value: the caller pastes it into chunk text, where
    // StringToPointer turns the printed address back into the object. The object must still be
    // alive when the chunk runs.
    std::string Name(const IPObject* object) const
    {
        return "StringToPointer('" + ObjectToText(object) + "')";
    }

    // What a text object shows: its glyph count, the left edge of its first glyph, its font.
    struct Drawn
    {
        size_t glyphs = 0;
        float left = 0.0f;
        const IPObject* font = nullptr;
        bool operator==(const Drawn&) const = default;
    };
    // Reads the vertices that the text was really built into, not the stored string. Each glyph is
    // a quad of four vertices, so "Race" has 16 vertices and counts as 4. An empty text has no
    // first vertex, so its left edge is given as 0.
    static Drawn DrawnBy(const CPTextEntry& entry)
    {
        const auto* quads =
            entry.object.As<CPGameObject>()->GetDrawable().As<CPRenderObject>();
        const auto& vertices = quads->GetSourceVertices();
        return {vertices.size() / 4, vertices.empty() ? 0.0f : vertices[0].position.x,
                quads->GetMaterial().Get()};
    }
    // Fonts are told apart by the address of their material. The name must already be known, as
    // the result of FindFont is used without a test.
    const IPObject* FontMaterial(const std::string& name) const
    {
        return fonts->FindFont(name)->material.Get();
    }

    // "back" and "play" (a button) at (10, 20), the text "title" and the field "name" of 4
    // characters in the font "small", and the cursors "cursor" and "aim".
    CPInterface* Screen()
    {
        CPInterfaceWriter writer = Writer();
        writer.AddWindow(Look("cursor", 0, 0));
        writer.AddWindow({"back", 10, 20, 64, 32, 0, 0, 64, 32, {}, {}});
        writer.AddButton({"play", 10, 20, 64, 32, 0, 0, 64, 32, {}, {}}, Look("o", 0, 32),
                         Look("p", 0, 64));
        writer.AddStaticText("title", "small", 100, 200, "title_key");
        writer.AddTextField("name", 300, 400, "small", 4);
        CPInterface* screen = Load(writer.GetText());
        // The key gets its text after loading; SetFontString looks it up later and draws the four
        // glyphs of "Menu".
        gameData.texts["title_key"] = "Menu";
        return screen;
    }

    CPScriptState lua;
};

} // namespace

TEST_F(InterfaceFunctionsTest, ScriptsCreateDrawAndRebuildInterfaces)
{
    CPInterfaceWriter writer = Writer();
    writer.AddWindow(Look("back", 0, 0));
    Write("Data/Interface/menu1024.int", writer.GetText());
    // Both calls use the same name on purpose, to show that nothing is shared or reused. The nil
    // and the bare number 12345 stand for arguments that are no interface and must be passed over
    // without an error.
    Run("ui = CreateInterface('menu', 2)\n"
        "other = CreateInterface('menu', 2)\n"
        "UpdateInterface(ui)\n"
        "UpdateInterface(nil)\n"
        "UpdateInterfaceBuffers(12345)\n");
    ASSERT_EQ(InterfaceList().size(), 2u);
    CPInterface* screen = InterfaceList()[0];
    EXPECT_NE(screen, InterfaceList()[1]) << "every call makes a new interface";
    EXPECT_EQ(screen->GetName(), "menu");
    EXPECT_EQ(screen->GetElements().size(), 1u);
    EXPECT_EQ(screen->GetRenderObject()->GetMaterial().As<CPMaterial>()->GetType(), 202);
    // Only ui was updated, so there is a single batch: neither the second interface nor the nil
    // update adds one.
    EXPECT_EQ(list->GetFrameBatches().size(), 1u);

    // The only window is hidden first, so a rebuild must leave no vertices at all; the old quad
    // would still be counted if the buffers were kept.
    screen->FindWindow("back")->SetVisible(false);
    Run("UpdateInterfaceBuffers(ui)");
    EXPECT_EQ(screen->GetRenderObject()->GetVertexCount(), 0);
}

TEST_F(InterfaceFunctionsTest, LockedButtonsLoseTheirHover)
{
    CPInterfaceWriter writer = Writer();
    writer.AddButton(Look("play", 0, 0), Look("o", 0, 32), Look("p", 0, 64));
    writer.AddButton(Look("quit", 100, 0), Look("o", 0, 32), Look("p", 0, 64));
    writer.AddWindow(Look("back", 0, 96));
    CPInterface* screen = Load(writer.GetText());
    auto* play = static_cast<CPButton*>(screen->FindWindow("play"));
    auto* quit = static_cast<CPButton*>(screen->FindWindow("quit"));
    // Both buttons are put in the hovered state, but only play is recorded as the interface's
    // hovered window. That difference decides which of them sends an event when locked.
    play->OnMouseOver(0, 0);
    screen->SetHovered(play);
    quit->OnMouseOver(0, 0);
    // Empties the listener, so that the later check sees only events caused by the locking.
    Taken(listener);

    // quit is locked while play is still the hovered one: it returns to normal silently. Locking
    // play then also clears the interface's hovered window and sends the event. A plain window
    // such as back can be locked too.
    Run("local ui = " + Name(screen) +
        "\n"
        "LockButton(ui, 'quit')\n"
        "LockButton(ui, 'play')\n"
        "LockButton(ui, 'back')\n"
        "LockButton(ui, 'nothing')\n"
        "LockButton(nil, 'play')\n"
        "LockButton(nil)\n");
    EXPECT_FALSE(play->IsEnabled());
    EXPECT_FALSE(quit->IsEnabled());
    EXPECT_FALSE(screen->FindWindow("back")->IsEnabled());
    EXPECT_EQ(play->GetState(), CPButton::kNormal);
    EXPECT_EQ(quit->GetState(), CPButton::kNormal);
    EXPECT_EQ(screen->GetHovered(), nullptr);
    // Only the hovered button reports leaving.
    EXPECT_EQ(Taken(listener), (std::vector<std::string>{"mouse_button_out play"}));

    // The call with a nil interface names quit, which therefore has to stay locked.
    Run("local ui = " + Name(screen) +
        "\n"
        "UnlockButton(ui, 'play')\n"
        "UnlockButton(ui, 'nothing')\n"
        "UnlockButton(nil, 'quit')\n");
    EXPECT_TRUE(play->IsEnabled());
    EXPECT_FALSE(quit->IsEnabled());
}

TEST_F(InterfaceFunctionsTest, WindowsMoveResizeAndShow)
{
    CPInterface* screen = Screen();
    auto* play = static_cast<CPButton*>(screen->FindWindow("play"));
    // Gives the button a hovered state, so that hiding it has something to reset.
    play->OnMouseOver(0, 0);
    // The window was written at 10,20 but reads back as 9.5,19.5, half a unit less.
    // SetWindowPositionShop applies the same half unit, so 10,20 gives 9.5,19.5 again, while
    // SetWindowPosition stores the numbers as given. A window that is not found reads as -1,-1.
    Run("ui = " + Name(screen) + R"(
        expect(table.concat({GetWindowPosition(ui, 'back')}, ','), '9.5,19.5', 'as read')
        SetWindowPositionShop(ui, 'back', 10, 20)
        expect(table.concat({GetWindowPosition(ui, 'back')}, ','), '9.5,19.5', 'shop')
        SetWindowPosition(ui, 'back', 10, 20)
        expect(table.concat({GetWindowPosition(ui, 'back')}, ','), '10,20', 'plain')
        SetWindowSize(ui, 'back', 50, 20)
        SetWindowVisible(ui, 'play', false)
        for _, missing in ipairs({{ui, 'nothing'}, {nil, 'back'}, {nil}}) do
            expect(table.concat({GetWindowPosition(missing[1], missing[2])}, ','), '-1,-1',
                   'missing')
        end
        SetWindowPosition(nil, 'back', 1, 1)
        SetWindowPositionShop(nil, 'back', 1, 1)
        SetWindowSize(ui, 'nothing', 1, 1)
        SetWindowVisible(nil, 'back', false)
    )");
    const CPWindow* back = screen->FindWindow("back");
    // At 10,20 with size 50 by 20 the window spans x from 10 to 60 and y from 20 to 40. So 59,39
    // is inside and 61,39 outside, where the loaded width of 64 would still have reached.
    EXPECT_TRUE(back->HitTest(10 + 49, 20 + 19));
    EXPECT_FALSE(back->HitTest(10 + 51, 20 + 19));
    EXPECT_FALSE(play->IsVisible());
    EXPECT_EQ(play->GetState(), CPButton::kNormal) << "a hidden button returns to normal";
}

TEST_F(InterfaceFunctionsTest, TextsAreStoredAndDrawnInTheirFonts)
{
    // A second font, so that a change of font can be seen in the material of the drawn quads.
    fonts->AddFont("big", SmallFont());
    CPInterface* screen = Screen();
    const CPTextEntry& title = *screen->FindText("title");
    const float left = title.x;
    // SetText changes the entry itself. SetFont only draws: two glyphs of "Hi" appear in big,
    // while the entry keeps "Race" and small.
    Run("ui = " + Name(screen) + R"(
        SetText(ui, 'title', 'Race')
        SetFont(ui, 'title', 'big', 'Hi')
    )");
    EXPECT_EQ(title.text, "Race");
    EXPECT_EQ(DrawnBy(title), (Drawn{2, left, FontMaterial("big")})) << "Hi in big";
    EXPECT_EQ(title.font, "small") << "the entry keeps its font";

    // Moving the text rebuilds it from the entry, so the drawing left by SetFont is lost and the
    // four glyphs of "Race" return in small at x 40.
    Run("ui = " + Name(screen) + R"(
        SetTextPosition(ui, 'title', 40, 50)
        expect(table.concat({GetTextPosition(ui, 'title')}, ','), '40,50', 'moved')
        expect(table.concat({GetTextPosition(ui, 'nothing')}, ','), '-1,-1', 'missing')
        expect(table.concat({GetTextPosition(nil, 'title')}, ','), '-1,-1', 'no interface')
    )");
    EXPECT_EQ(DrawnBy(title), (Drawn{4, 40, FontMaterial("small")})) << "Race again, in small";

    // "Menu" has as many glyphs as "Race", so here it is the material that shows the redraw.
    Run("ui = " + Name(screen) + R"(
        SetFontString(ui, 'title', 'big', 'title_key')
    )");
    EXPECT_EQ(DrawnBy(title), (Drawn{4, 40, FontMaterial("big")})) << "Menu in big";
    // A key without a text stores and draws an empty string, and the key is entered in the game's
    // texts. The three calls after it must not put an x into the title.
    Run("ui = " + Name(screen) + R"(
        SetTextString(ui, 'title', 'absent_key')
        SetText(nil, 'title', 'x')
        SetText(ui, 'nothing', 'x')
        SetFont(ui, 'nothing', 'big', 'x')
    )");
    EXPECT_EQ(title.text, "");
    EXPECT_EQ(DrawnBy(title).glyphs, 0u);
    EXPECT_EQ(gameData.texts.count("absent_key"), 1u) << "the missing key is added";
}

// After the launcher's run the two text setters leave the texts as they are.
TEST_F(InterfaceFunctionsTest, TextSettersDoNothingOnceTheRunHasEnded)
{
    CPInterface* screen = Screen();
    const CPTextEntry& title = *screen->FindText("title");
    Run("ui = " + Name(screen) + " SetText(ui, 'title', 'Race')");
    const Drawn before = DrawnBy(title);
    // ExitFlag is a global, so it has to be put back to 0 below: left at 1, it would silence the
    // text setters in later tests of the same run.
    ExitFlag = 1;
    Run("ui = " + Name(screen) + R"(
        SetText(ui, 'title', 'Lap')
        SetTextString(ui, 'title', 'title_key')
    )");
    ExitFlag = 0;
    EXPECT_EQ(title.text, "Race");
    EXPECT_EQ(DrawnBy(title), before);
}

TEST_F(InterfaceFunctionsTest, EditBoxesTakeKeysUpToTheirLimit)
{
    CPInterface* screen = Screen();
    const CPEditBox* box = screen->FindEditBox("name");
    // The steps build on each other in one box, so their order matters. Key 8 removes the last
    // character and does nothing in an empty box. Letters come out as capitals: 122 is z and gives
    // Z, and 353, which is 256 + 97, gives A. Keys 168 and 184 add nothing. Z is the fourth
    // character, so the 98 after it is dropped. SetEditBoxText cuts to four as well, but keeps
    // small letters.
    const struct
    {
        const char* chunk;
        const char* text;
    } steps[] = {
        {"EditBoxProcessKey(ui, 'name', 8)", ""},
        {"EditBoxProcessKey(ui, 'name', 353)", "A"},
        {"EditBoxProcessKey(ui, 'name', 168) EditBoxProcessKey(ui, 'name', 184)", "A"},
        {"EditBoxProcessKey(ui, 'name', 32) EditBoxProcessKey(ui, 'name', 55)", "A 7"},
        {"EditBoxProcessKey(ui, 'name', 122) EditBoxProcessKey(ui, 'name', 98)", "A 7Z"},
        {"EditBoxProcessKey(ui, 'name', 8)", "A 7"},
        {"SetEditBoxText(ui, 'name', 'abcdef')", "abcd"},
        {"SetEditBoxText(nil, 'name', 'x') EditBoxProcessKey(ui, 'nothing', 65)", "abcd"},
    };
    for (const auto& step : steps)
    {
        Run("ui = " + Name(screen) + "\n" + step.chunk);
        EXPECT_EQ(box->GetText(), step.text) << step.chunk;
        // The caret is drawn as one more glyph and a space counts as one too: "A 7" gives 4, and
        // the empty box gives 1.
        EXPECT_EQ(DrawnBy(box->GetEntry()).glyphs, box->GetText().size() + 1) << "and the caret";
    }
    // Two kinds of failure differ: an unknown field gives 0 or an empty string, while a nil
    // interface gives no result at all. select('#') is needed to tell that from a returned nil.
    Run("ui = " + Name(screen) + R"(
        expect(EditBoxTextLength(ui, 'name'), 4, 'length')
        expect(GetEditBoxText(ui, 'name'), 'abcd', 'text')
        expect(EditBoxTextLength(ui, 'nothing'), 0, 'missing length')
        expect(GetEditBoxText(ui, 'nothing'), '', 'missing text')
        expect(select('#', EditBoxTextLength(nil, 'name')), 0, 'no interface')
        expect(select('#', GetEditBoxText(nil, 'name')), 0, 'no interface')
    )");
}

TEST_F(InterfaceFunctionsTest, CursorsAreChosenByName)
{
    CPInterface* screen = Screen();
    CPGameObject* pointer = screen->GetCursor();
    ASSERT_NE(pointer, nullptr);
    // The mouse position is set before the call because SetCursor moves the chosen cursor object
    // to it.
    screen->mouseX = 30;
    screen->mouseY = 40;
    Run("SetCursor(" + Name(screen) + ", 'cursor')");
    EXPECT_EQ(screen->GetCursor(), pointer);
    EXPECT_TRUE(pointer->IsVisible());
    EXPECT_EQ(pointer->GetPosition().x, 30.0f);
    EXPECT_EQ(pointer->GetPosition().y, 40.0f);

    // A name without a cursor object is still remembered: the name becomes "aim" while the current
    // cursor becomes null. The nil call that follows must not bring "cursor" back.
    Run("SetCursor(" + Name(screen) + ", 'aim') SetCursor(nil, 'cursor')");
    EXPECT_FALSE(pointer->IsVisible()) << "the old cursor is hidden";
    EXPECT_EQ(screen->GetCursor(), nullptr);
    EXPECT_EQ(screen->GetCursorName(), "aim");
    EXPECT_EQ(screen->FindCursor("aim"), nullptr);
}

TEST_F(InterfaceFunctionsTest, ScreenRaysMeetTheGroundUnderTheCamera)
{
    // Without a level there are still five results. pack keeps their count, and the second one is
    // left out of the sum.
    Run("expect(table.concat({tostring((CrossInterfaceRay(0.5, 0.5)))}, ','), 'false', 'no level')\n"
        "local r = pack(CrossInterfaceRay(0.5, 0.5))\n"
        "expect(r.n, 5, 'results') expect(r[3] + r[4] + r[5], 0, 'zeros')");

    // Declaring the level is enough for the script function to find it; nothing here hands it
    // over.
    CPLevel level;
    level.camera = std::make_unique<CPCamera>();
    CPPerspectiveCamera& view = level.camera->MainView();
    // In the first case the target is 0.001 off in y, because a view straight down would be
    // parallel to the up vector. In the second the ray falls 10 while it goes 10 along x, so it
    // meets z = 0 at 10,0. In the third it never comes down, and the eye's own x and y are given.
    const struct
    {
        plat::Vector3 eye;
        plat::Vector3 target;
        const char* ground;
    } cases[] = {
        {{3, 4, 10}, {3, 4.001f, 0}, "3.00,4.00"},
        {{0, 0, 10}, {10, 0, 0}, "10.00,0.00"},
        // along the ground: the point under the eye
        {{5, 6, 0}, {5, 100, 0}, "5.00,6.00"},
    };
    for (const auto& c : cases)
    {
        view.eye = c.eye;
        view.target = c.target;
        view.up = {0, 0, 1};
        view.fieldOfView = 1.0f;
        view.nearPlane = 1.0f;
        view.farPlane = 1000.0f;
        // The fields are written directly and the same view serves every case, so both flags are
        // raised to make Update work out the matrices again.
        view.projectionDirty = view.viewDirty = true;
        view.Update();
        // 0.5, 0.5 is the middle of the screen, so the ray runs from the eye towards the target.
        Run(std::string("local hit, root, x, y, zero = CrossInterfaceRay(0.5, 0.5)\n"
                        "expect(hit, false, 'an empty level') expect(zero, 0, 'fifth')\n"
                        "expect(string.format('%.2f,%.2f', x, y), '") +
            c.ground + "', 'ground')");
    }
}

TEST_F(InterfaceFunctionsTest, StandingsRankScoresWithLaterKeysFirstAmongEquals)
{
    Run("expect(select('#', SetPlayersPanel()), 0, 'no level')");
    CPLevel level;
    // In the expected order 10 stands for the player and 0 to 4 for the other cars. The lap
    // outweighs the progress: in the second case key 2 leads with lap 3, then 0 with 2 and 5, then
    // the player with 2 and 4. In the third case key 0 comes last although both its numbers are
    // 65536.
    const struct
    {
        std::vector<std::pair<int32_t, int32_t>> laps; // lap, progress of "0".."4", the player
        const char* order;
    } cases[] = {
        {{{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}, "10,4,3,2,1,0"},
        {{{2, 5}, {1, 3}, {3, 9}, {1, 0}, {1, -1}, {2, 4}}, "2,0,10,1,3,4"},
        {{{65536, 65536}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}}, "10,4,3,2,1,0"},
    };
    for (const auto& c : cases)
    {
        // This level has no model names, so the records are found under the place alone, "0" to
        // "4".
        for (size_t i = 0; i < 5; ++i)
            gameData.carRaceTable[std::to_string(i)] = {c.laps[i].first, {}, c.laps[i].second};
        gameData.playerRace.lap = c.laps[5].first;
        gameData.playerRace.progress = c.laps[5].second;
        Run(std::string("expect(table.concat(SetPlayersPanel(), ','), '") + c.order +
            "', 'standings')");
    }
    // With the table empty, the five cars tie on new records and rank by later key. The player
    // leads with lap 1 and progress 5, left from the last case.
    gameData.carRaceTable.clear();
    Run("expect(table.concat(SetPlayersPanel(), ','), '10,4,3,2,1,0', 'new records')");
    EXPECT_EQ(gameData.carRaceTable["3"].progress, -1);
}

TEST_F(InterfaceFunctionsTest, StandingsReadTheComputerCarsLapRecords)
{
    // The player's car first, then two computer cars whose laps are counted under their
    // model name and place in the car list.
    CPLevel level;
    level.carModelNames = {"player", "tvr", "jeep"};
    for (int i = 0; i < 3; ++i)
        level.cars.emplace_back(new CPPlayer());
    // The flag marks the car at place 0 as the player's, whose lap and progress come from
    // playerRace and not from the table.
    static_cast<CPPlayer*>(level.cars[0].Get())->participantFlags = CPPlayer::kHumanPlayer;
    gameData.carRaceTable["tvr1"] = {2, {}, 30};
    gameData.carRaceTable["jeep2"] = {1, {}, 10};
    gameData.playerRace.lap = 1;
    gameData.playerRace.progress = 20;
    // The results number the computer cars without the player: tvr1 is 0 and jeep2 is 1. With laps
    // and progress of 2 and 30, 1 and 20, 1 and 10, the order is 0, 10, 1; the unused places 4, 3
    // and 2 follow.
    Run("expect(table.concat(SetPlayersPanel(), ','), '0,10,1,4,3,2', 'standings')");
}

TEST_F(InterfaceFunctionsTest, TheLoadingScreenIsPresentedAtOnce)
{
    const uint32_t presented = device.GetPresentCount();
    // The call itself has to present the frame, as no frame loop runs here: the count rises by
    // exactly one.
    Run("InitWarning(40)");
    EXPECT_EQ(device.GetPresentCount(), presented + 1);
}
