/*
 * Drives small loaded interfaces with mouse moves, clicks and keyboard steps, then checks the
 * hovered element, the events sent and the quads drawn. An interface has to be activated before
 * dispatched input can hover anything in it, so the tests load, activate and only then dispatch.
 * Taken empties the record it returns, so a check sees just the events since the previous Taken on
 * the same object. Where hover is involved the tables are sequences: a row starts from the state
 * the row before it left.
 */
#include "tests/interface/InterfaceFixture.h"

#include "interface/PButton.h"
#include "interface/PInputManager.h"
#include "interface/PInterfaceInput.h"
#include "interface/PWindow.h"

#include <cstring>
#include <functional>

namespace
{
// Interfaces shown and driven by the mouse and the keyboard.
class InterfaceInputTest : public InterfaceTest
{
  protected:
    // The texture rectangle starts at texel 0,0 and has the element's own size, so looks made with
    // it overlap in the texture and cannot be told apart by their texels.
    static CPInterfaceRect Rect(const std::string& name, float x, float y, float w, float h,
                                const std::string& visible = {})
    {
        return {name, x, y, w, h, 0, 0, w, h, visible, {}};
    }

    // A cursor, the window "logo" over (100..200, 100..150) and the buttons "a", "b", "c" in a
    // row at y 300, "b" disabled once loaded; the window "cover" lies over "c".
    CPInterface* Menu(const std::string& name, bool withCursor = true)
    {
        CPInterfaceWriter writer = Writer();
        if (withCursor)
            writer.AddWindow(Rect("cursor", 0, 0, 16, 16));
        writer.AddWindow(Rect("logo", 100, 100, 100, 50));
        for (const char* button : {"a", "b", "c"})
        {
            // The letter gives the place: "c" is 2 after "a", so its x is 100 + 2 * 100 = 300. At
            // 64 wide the buttons leave gaps between them.
            const float x = 100.0f + float(button[0] - 'a') * 100.0f;
            writer.AddButton(Rect(button, x, 300, 64, 32), Rect("o", 0, 0, 64, 32),
                             Rect("p", 0, 0, 64, 32));
        }
        CPInterface* screen = Load(writer.GetText(), name);
        screen->FindWindow("b")->SetEnabled(false);
        return screen;
    }

    CPInputManager input;
};
} // namespace

TEST_F(InterfaceInputTest, MouseMovesAreFractionsOfTheScreen)
{
    // The event text is position over screen size, rounded to two decimals: 479 / 480 is 0.998 and
    // prints as 1.00, 1 / 640 is 0.0016 and prints as 0.00. A screen of size 0 has to yield 0.00
    // instead of dividing by it.
    const struct
    {
        int32_t width, height;
        float x, y;
        const char* text;
    } cases[] = {
        {800, 600, 400, 150, "mouse_move 0.50,0.25"},
        {1024, 768, 1024, 0, "mouse_move 1.00,0.00"},
        {640, 480, 1, 479, "mouse_move 0.00,1.00"},
        {0, 0, 100, 100, "mouse_move 0.00,0.00"},
    };
    for (const auto& c : cases)
    {
        cfg::screenWidth = c.width;
        cfg::screenHeight = c.height;
        DispatchMouseMove(c.x, c.y);
        EXPECT_EQ(Taken(listener), (std::vector<std::string>{c.text}));
    }
}

TEST_F(InterfaceInputTest, HoverEntersAndLeavesElementsInOrder)
{
    CPInterface* screen = Menu("menu");
    screen->ActivateSilently(450);
    EXPECT_EQ(Taken(owner).size(), 1u) << "the game object's own \"add_object\"";
    auto* a = static_cast<CPButton*>(screen->FindWindow("a"));
    // An over event repeats on a second move inside the same element, while the out event comes
    // once and before the new element's over. Going from "a" to the disabled "b" therefore gives
    // only the out of "a", and the last move, from nothing to nothing, gives no hover event.
    const struct
    {
        float x, y;
        std::vector<std::string> events;
        int32_t state; // of button "a"
    } moves[] = {
        {150, 120, {"mouse_move 0.15,0.16", "mouse_window_over logo"}, 0},
        {150, 121, {"mouse_move 0.15,0.16", "mouse_window_over logo"}, 0},
        {110, 310, {"mouse_move 0.11,0.40", "mouse_window_out logo", "mouse_button_over a"}, 1},
        {120, 320, {"mouse_move 0.12,0.42", "mouse_button_over a"}, 1},
        {210, 310, {"mouse_move 0.21,0.40", "mouse_button_out a"}, 0}, // "b" is disabled
        {10, 10, {"mouse_move 0.01,0.01"}, 0},
    };
    for (const auto& move : moves)
    {
        SCOPED_TRACE(move.x);
        DispatchMouseMove(move.x, move.y);
        EXPECT_EQ(Taken(listener), move.events);
        EXPECT_EQ(a->GetState(), move.state);
        // The cursor's matrices follow at the move, not only when it is next drawn.
        const CPGameObject* cursor = screen->GetCursor();
        EXPECT_EQ(cursor->GetPosition().x, move.x);
        EXPECT_FALSE(cursor->IsTransformDirty());
        EXPECT_EQ(cursor->GetWorldMatrix()(3, 0), move.x);
        EXPECT_EQ(cursor->GetWorldMatrix()(3, 1), move.y);
        EXPECT_EQ(screen->mouseX, move.x);
    }
    // The over look is drawn: the quads were rebuilt when "a" was entered and left.
    DispatchMouseMove(110, 310);
    // Vertex 4 is the first corner of the second quad: "logo" has vertices 0 to 3 and the cursor
    // has no quad here. Its x is 100 less the half pixel taken off window positions.
    EXPECT_EQ(screen->GetRenderObject()->GetSourceVertices()[4].position.x, 99.5f);

    // Clicks go to the hovered element and report to the owner.
    DispatchMouseDown(0, 110, 310);
    EXPECT_EQ(a->GetState(), CPButton::kPressed);
    DispatchMouseUp(0, 110, 310);
    EXPECT_EQ(a->GetState(), CPButton::kOver);
    EXPECT_EQ(Taken(owner), (std::vector<std::string>{"button a"}));
}

TEST_F(InterfaceInputTest, TheHoverFollowsElementsThatChangeBetweenMoves)
{
    CPInterfaceWriter writer = Writer();
    writer.AddWindow(Rect("cursor", 0, 0, 16, 16));
    writer.AddButton(Rect("a", 100, 300, 64, 32), Rect("o", 0, 0, 64, 32), Rect("p", 0, 0, 64, 32));
    writer.AddWindow(Rect("back", 50, 250, 300, 200)); // under "a", later in the list
    CPInterface* screen = Load(writer.GetText(), "changing");
    screen->ActivateSilently(450);
    CPWindow* a = screen->FindWindow("a");
    CPWindow* back = screen->FindWindow("back");
    // "a" and "back" both contain (110, 310), and the one earlier in the list wins. The mouse
    // stays at that point, so only changes to the elements can move the hover. SetPosition takes
    // the stored position, which is why moving "a" back to its loaded x of 100 uses 99.5.
    const struct
    {
        const char* change;
        std::function<void()> apply;
        CPWindow* hovered; // at (110, 310) after the change
    } steps[] = {
        {"nothing", [] {}, a},
        {"a disabled", [&] { a->SetEnabled(false); }, back},
        {"a enabled", [&] { a->SetEnabled(true); }, a},
        {"a hidden", [&] { a->SetVisible(false); }, back},
        {"a shown", [&] { a->SetVisible(true); }, a},
        {"a moved away", [&] { a->SetPosition(600, 600); }, back},
        {"a moved back", [&] { a->SetPosition(99.5f, 299.5f); }, a},
        {"back disabled, a hidden",
         [&]
         {
             back->SetEnabled(false);
             a->SetVisible(false);
         },
         nullptr},
        {"back enabled but shrunk",
         [&]
         {
             back->SetEnabled(true);
             // From a corner at 49.5, 249.5 a size of 10 ends near 60, 260 and misses the point;
             // the later size of 100 ends near 150, 350 and contains it.
             back->SetSize(10, 10);
         },
         nullptr},
        {"back grown", [&] { back->SetSize(100, 100); }, back},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.change);
        step.apply();
        DispatchMouseMove(110, 310);
        EXPECT_EQ(screen->GetHovered(), step.hovered);
    }
}

TEST_F(InterfaceInputTest, OnlyShownInterfacesWithACursorHover)
{
    CPInterface* hidden = Menu("hidden");
    CPInterface* bare = Menu("bare", false);
    // Only "bare" is shown, and it lacks a cursor, so the move below hovers nothing although (150,
    // 120) lies on "logo" in both interfaces.
    bare->ActivateSilently(450);
    DispatchMouseMove(150, 120);
    EXPECT_EQ(Taken(listener), (std::vector<std::string>{"mouse_move 0.15,0.16"}));
    EXPECT_EQ(hidden->GetHovered(), nullptr);
    EXPECT_EQ(bare->GetHovered(), nullptr);
    EXPECT_EQ(hidden->mouseX, 150.0f);

    // Activation reports the input manager's position, truncated; silent activation does not.
    input.SetMousePosition(150.9f, 120.2f);
    hidden->Activate(450);
    EXPECT_TRUE(hidden->IsInterfaceActive());
    EXPECT_TRUE(hidden->IsActive());
    EXPECT_EQ(Taken(listener),
              (std::vector<std::string>{"mouse_move 0.15,0.16", "mouse_window_over logo"}));
    hidden->Deactivate();
    EXPECT_FALSE(hidden->IsInterfaceActive());
    hidden->ActivateSilently(450);
    EXPECT_TRUE(Taken(listener).empty());
}

TEST_F(InterfaceInputTest, KeyboardSteppingSkipsUnusableButtonsAndWraps)
{
    CPInterface* first = Menu("first");
    CPInterface* second = Menu("second");
    CPInterface* off = Menu("off");
    first->ActivateSilently(450);
    second->ActivateSilently(450);
    // Two interfaces are shown and both take the step, so the events come twice, one interface
    // finishing its out and over before the next begins. With "b" disabled, right goes from
    // nothing to "a", then "c", then round to "a"; left from "a" goes round to "c".
    const struct
    {
        bool right;
        const char* hovered;
        std::vector<std::string> events;
    } steps[] = {
        {true, "a", {"mouse_button_over a", "mouse_button_over a"}},
        {true,
         "c",
         {"mouse_button_out a", "mouse_button_over c", "mouse_button_out a",
          "mouse_button_over c"}},
        {true,
         "a",
         {"mouse_button_out c", "mouse_button_over a", "mouse_button_out c",
          "mouse_button_over a"}},
        {false,
         "c",
         {"mouse_button_out a", "mouse_button_over c", "mouse_button_out a",
          "mouse_button_over c"}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.hovered);
        step.right ? StepMenuRight() : StepMenuLeft();
        EXPECT_EQ(Taken(listener), step.events);
        for (CPInterface* screen : {first, second})
            EXPECT_EQ(screen->GetHovered(), screen->FindWindow(step.hovered));
        EXPECT_EQ(off->GetHovered(), nullptr);
    }

    // With every button unusable, stepping does nothing.
    for (const char* name : {"a", "b", "c"})
        first->FindWindow(name)->SetVisible(false);
    // Steps this one interface, not all shown ones. The last step left "c" hovered; with no usable
    // button to go to, the hover stays there even though "c" is now hidden, and no out event is
    // sent.
    first->StepHoverLeft();
    EXPECT_EQ(first->GetHovered(), first->FindWindow("c"));
    EXPECT_TRUE(Taken(listener).empty());
}

namespace
{
// The bytes of the interface's quads as they stand, source and world copies.
std::vector<uint8_t> QuadBytes(const CPInterface& screen)
{
    // The bytes are copied out, so the result survives a later RebuildBuffers. Whole vertices are
    // compared, which catches wrong texels and colours as well as positions.
    std::vector<uint8_t> bytes;
    for (const std::vector<CPVertex>* copy : {&screen.GetRenderObject()->GetSourceVertices(),
                                              &screen.GetRenderObject()->GetWorldVertices()})
    {
        const auto* first = reinterpret_cast<const uint8_t*>(copy->data());
        bytes.insert(bytes.end(), first, first + copy->size() * sizeof(CPVertex));
        bytes.push_back(0xEE); // where one copy ends
    }
    return bytes;
}
} // namespace

// A hover change rewrites only the quads of the elements it changed, unless something else
// changed since the quads were built: either way the quads are those a full rebuild makes.
TEST_F(InterfaceInputTest, HoverLeavesTheQuadsOfAFullRebuild)
{
    CPInterfaceWriter writer = Writer();
    writer.AddWindow(Rect("cursor", 0, 0, 16, 16));
    writer.AddWindow(Rect("logo", 100, 100, 100, 50));
    // Each look cut from its own texels, so a stale look shows in the quads.
    for (const char* name : {"a", "c"})
    {
        const float x = name[0] == 'a' ? 100.0f : 300.0f;
        writer.AddButton({name, x, 300, 64, 32, 0, 0, 64, 32, {}, {}},
                         {"o", 0, 0, 64, 32, 0, 64, 64, 32, {}, {}},
                         {"p", 0, 0, 64, 32, 0, 128, 64, 32, {}, {}});
    }
    CPInterface* screen = Load(writer.GetText(), "hover");
    screen->ActivateSilently(450);
    CPWindow* logo = screen->FindWindow("logo");
    CPWindow* a = screen->FindWindow("a");
    // The cases run on one screen and their changes add up. Hiding "logo" matters because hidden
    // elements have no quad: "a" then starts at vertex 0 instead of 4, and a rewrite at the old
    // place would hit the wrong quad.
    const struct
    {
        const char* between; // what happens between entering "a" and entering "c"
        std::function<void()> action;
    } cases[] = {
        {"nothing", [] {}},
        {"a window hidden", [&] { logo->SetVisible(false); }},
        {"the window shown again", [&] { logo->SetVisible(true); }},
        {"a window moved", [&] { logo->SetPosition(500, 100); }},
        {"a window resized", [&] { logo->SetSize(40, 20); }},
        {"a window tinted", [&] { logo->SetColour(0x80FFFFFFu); }},
        {"the hovered button let go without a move",
         [&]
         {
             // The look changes and the hover is cleared with no move dispatched, so the next move
             // goes from nothing to "c" and has no element to leave. The quad of "a" must still
             // come out in its idle look.
             a->OnMouseOut(0, 0);
             screen->SetHovered(nullptr);
         }},
        {"a button pressed", [&] { a->OnMouseDown(0, 110, 310); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.between);
        DispatchMouseMove(110, 310);
        EXPECT_EQ(screen->GetHovered(), a);
        c.action();
        DispatchMouseMove(310, 310);
        EXPECT_EQ(screen->GetHovered(), screen->FindWindow("c"));
        const std::vector<uint8_t> patched = QuadBytes(*screen);
        // The rebuild makes the reference, so "patched" has to be taken before it; afterwards both
        // sides would hold the same rebuilt quads.
        screen->RebuildBuffers();
        EXPECT_EQ(patched, QuadBytes(*screen));
    }

    // The cursor is drawn where the last move left it.
    DispatchMouseMove(40, 50);
    screen->Render();
    const plat::Matrix& placed = screen->GetCursor()->GetWorldMatrix();
    EXPECT_EQ(placed(3, 0), 40.0f);
    EXPECT_EQ(placed(3, 1), 50.0f);
}
