/*
 * Reads text descriptions of windows and buttons through the lexer, then checks the placement,
 * texture cut, hit area and events that result. Positions in the text are meant for a 1024 by 768
 * screen, and tests that depend on the actual size write it to the shared cfg globals first.
 * Reading a line takes half a pixel off the position, while a later SetPosition does not. Elements
 * without a parent serve the geometry tests; those whose events are checked get a loaded
 * interface, and the messages are collected from the listener and the owner.
 */
#include "tests/interface/InterfaceFixture.h"

#include "core/PLexer.h"
#include "interface/PButton.h"
#include "interface/PWindow.h"

#include <functional>

namespace
{
using WindowTest = InterfaceTest;

// A description, the screen size it is read under and the expected result. The position is the
// final one, after the anchor and the half-pixel shift, and the size is the one after stretching.
struct WindowCase
{
    const char* line;
    int32_t screenWidth;
    int32_t screenHeight;
    float x, y, w, h;
    // In fractions of the texture, not pixels.
    CPTexRect uv;
    bool visible;
};

// Reads one window line with a 256 by 256 texture.
std::unique_ptr<CPWindow> ReadWindow(const std::string& line, CPInterface* parent = nullptr)
{
    auto window = std::make_unique<CPWindow>(parent);
    CPLexer lexer(line.data(), int32_t(line.size()));
    window->Load(lexer, 256.0f, 256.0f);
    return window;
}

// Vertices are relative to the window's own top left corner, so the first is at 0,0 wherever the
// window stands. The order runs top left, top right, bottom right, bottom left, and the texture
// coordinates must follow it or the picture would be twisted.
void ExpectQuad(const CPWindow& window, float w, float h, const CPTexRect& uv)
{
    const std::array<CPVertex, 4>& v = window.GetVertices();
    const float corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    const float coordinates[4][2] = {
        {uv.left, uv.top}, {uv.right, uv.top}, {uv.right, uv.bottom}, {uv.left, uv.bottom}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(v[i].position.x, corners[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].position.y, corners[i][1]) << i;
        EXPECT_EQ(v[i].position.z, 0.0f);
        EXPECT_FLOAT_EQ(v[i].uv0.x, coordinates[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].uv0.y, coordinates[i][1]) << i;
    }
    EXPECT_EQ(window.GetIndices(), kQuadIndices);
}
} // namespace

TEST_F(WindowTest, WindowLinesPlaceAndCutTheirQuads)
{
    // 64 of 256 pixels across is 0.25, and 32 of 256 down is 0.125.
    const CPTexRect quarter{0.0f, 0.0f, 0.25f, 0.125f};
    // Anchors add the difference from 1024 by 768: "rd" at 800 wide gives 100 + (800 - 1024) - 0.5
    // = -124.5. "cu" adds half of it across only: 100 - 112 - 0.5 = -12.5. "stretch" scales the
    // size and leaves the position: 64 * 800 / 1024 = 50. Words are case-sensitive, so "Center"
    // moves nothing. For visibility, "x" counts as true. Numbers are read as far as they make
    // sense: "12abc" is 12, "x7" is 0 and "1.5e1" is 15; missing fields are 0.
    const WindowCase cases[] = {
        {"ok 100,50,64,32,0,0,64,32", 1024, 768, 99.5f, 49.5f, 64, 32, quarter, true},
        {"ok 100,50,64,32,0,0,64,32,true,rd", 800, 600, -124.5f, -118.5f, 64, 32, quarter, true},
        {"ok 100,50,64,32,0,0,64,32,false", 1024, 768, 99.5f, 49.5f, 64, 32, quarter, false},
        {"ok 100,50,64,32,0,0,64,32,x,stretch", 800, 600, 99.5f, 49.5f, 50, 25, quarter, true},
        {"ok 100,50,64,32,0,0,64,32,true,Center", 1280, 1024, 99.5f, 49.5f, 64, 32, quarter, true},
        {"ok 100,50,64,32,0,0,64,32,true,center", 1280, 1024, 227.5f, 177.5f, 64, 32, quarter,
         true},
        {"ok 100,50,64,32,0,0,64,32,true,ld", 800, 600, 99.5f, -118.5f, 64, 32, quarter, true},
        {"ok 100,50,64,32,0,0,64,32,true,ru", 800, 600, -124.5f, 49.5f, 64, 32, quarter, true},
        {"ok 100,50,64,32,0,0,64,32,true,cu", 800, 600, -12.5f, 49.5f, 64, 32, quarter, true},
        {"ok 100,50,64,32,0,0,64,32,true,cd", 800, 600, -12.5f, -118.5f, 64, 32, quarter, true},
        {"ok 100,50,64,32,0,0,64,32,true,lu", 800, 600, 99.5f, 49.5f, 64, 32, quarter, true},
        {"ok 100,50,64,32,128,64,64,32",
         1024,
         768,
         99.5f,
         49.5f,
         64,
         32,
         {0.5f, 0.25f, 0.75f, 0.375f},
         true},
        // A second space ends the description: the fields after it read as 0.
        {"ok 100,50 ,64,32", 1024, 768, 99.5f, 49.5f, 0, 0, {}, true},
        {"ok", 1024, 768, -0.5f, -0.5f, 0, 0, {}, true},
        {"ok 12abc,x7,1.5e1", 1024, 768, 11.5f, -0.5f, 15, 0, {}, true},
    };
    for (const WindowCase& c : cases)
    {
        SCOPED_TRACE(c.line);
        // Set before the read, since anchors and stretching depend on it.
        cfg::screenWidth = c.screenWidth;
        cfg::screenHeight = c.screenHeight;
        const std::unique_ptr<CPWindow> window = ReadWindow(c.line);
        EXPECT_EQ(window->GetName(), "ok");
        EXPECT_FLOAT_EQ(window->GetX(), c.x);
        EXPECT_FLOAT_EQ(window->GetY(), c.y);
        EXPECT_EQ(window->IsVisible(), c.visible);
        // The visibility field does not touch this: a line with "false" still gives an enabled
        // window.
        EXPECT_TRUE(window->IsEnabled());
        ExpectQuad(*window, c.w, c.h, c.uv);
    }
}

TEST_F(WindowTest, AZeroTextureOrScreenSizeGivesDefinedQuads)
{
    auto window = std::make_unique<CPWindow>(nullptr);
    const std::string line = "ok 10,10,64,32,16,16,64,32,true,stretch";
    cfg::screenWidth = 0;
    cfg::screenHeight = 0;
    CPLexer lexer(line.data(), int32_t(line.size()));
    // Dividing by a zero texture size would give infinities; the expected coordinates are plain
    // zeros instead.
    window->Load(lexer, 0.0f, 0.0f);
    ExpectQuad(*window, 0.0f, 0.0f, {});
    // The quad has shrunk to one point at 10 - 0.5, and since edges count as hits, that point is
    // still hit.
    EXPECT_TRUE(window->HitTest(9.5f, 9.5f));
}

TEST_F(WindowTest, AnchorsKeepTheDistanceToTheirEdge)
{
    // ApplyAnchor alone makes no half-pixel shift, so results are whole: "center" at 640 by 480
    // gives 100 - 192 = -92 and 50 - 144 = -94. Unknown, empty or wrongly capitalised words leave
    // the point alone, and a zero screen is not a special case: 100 - 1024 = -924.
    struct Case
    {
        const char* word;
        int32_t width, height;
        float x, y;
    } cases[] = {
        {"center", 1024, 768, 100, 50}, {"center", 640, 480, -92, -94},
        {"rd", 1920, 1080, 996, 362},   {"cd", 1920, 1080, 548, 362},
        {"lu", 640, 480, 100, 50},      {"Rd", 640, 480, 100, 50},
        {"", 640, 480, 100, 50},        {"ru", 0, 0, -924, 50},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.word) + " " + std::to_string(c.width));
        cfg::screenWidth = c.width;
        cfg::screenHeight = c.height;
        // Reset for each case, because ApplyAnchor changes its arguments in place.
        float x = 100.0f;
        float y = 50.0f;
        ApplyAnchor(x, y, c.word);
        EXPECT_FLOAT_EQ(x, c.x);
        EXPECT_FLOAT_EQ(y, c.y);
    }
}

TEST_F(WindowTest, HitTestCountsEveryEdge)
{
    const std::unique_ptr<CPWindow> window = ReadWindow("ok 100,50,64,32,0,0,64,32");
    // The area runs from 99.5,49.5 to 99.5 + 64 = 163.5 and 49.5 + 32 = 81.5, both ends included.
    const struct
    {
        float x, y;
        bool hit;
    } points[] = {
        {99.5f, 49.5f, true},    {163.5f, 81.5f, true},  {163.51f, 60.0f, false},
        {120.0f, 81.51f, false}, {99.49f, 60.0f, false}, {130.0f, 60.0f, true},
    };
    for (const auto& p : points)
        EXPECT_EQ(window->HitTest(p.x, p.y), p.hit) << p.x << "," << p.y;
}

TEST_F(WindowTest, TheHitAreaFollowsEveryPlacementChange)
{
    const std::unique_ptr<CPWindow> window = ReadWindow("ok 100,50,64,32,0,0,64,32");
    CPButton button(nullptr);
    const std::string lines = "play 100,50,64,32,0,0,64,32\nover 0,0,8,8,0,0,8,8\ndown\n";
    CPLexer lexer(lines.data(), int32_t(lines.size()));
    button.Load(lexer, 256.0f, 256.0f);
    // Each change, then a point just inside the far corner and one just outside it.
    const struct
    {
        const char* change;
        std::function<void()> apply;
        CPWindow* element;
        float inX, inY, outX, outY;
    } steps[] = {
        {"read", [] {}, window.get(), 163.5f, 81.5f, 163.6f, 81.5f},
        {"moved", [&] { window->SetPosition(10, 20); }, window.get(), 74, 52, 74, 52.1f},
        {"resized", [&] { window->SetSize(8, 4); }, window.get(), 18, 24, 18.1f, 24},
        {"assigned",
         [&] {
             // Assign shifts by half a pixel as reading does: 300 - 0.5 + 16 = 315.5. SetPosition
             // did not, so the moved window ends at exactly 10 + 64 = 74.
             window->Assign({"r", 256, 256, 300, 200, 16, 16, 0, 0, 16, 16});
         },
         window.get(), 315.5f, 215.5f, 315.5f, 215.6f},
        {"tinted", [&] { window->SetColour(0x80FFFFFF); }, window.get(), 315.5f, 215.5f, 316,
         215.5f},
        {"button read", [] {}, &button, 163.5f, 81.5f, 163.6f, 81.5f},
        {"button over", [&] { button.OnMouseOver(0, 0); }, &button, 163.5f, 81.5f, 163.5f, 82},
        {"button moved", [&] { button.SetPosition(0, 0); }, &button, 64, 32, 64.1f, 32},
        // A button is hit where its normal look stands, whatever size it is given.
        {"button resized", [&] { button.SetSize(8, 8); }, &button, 64, 32, 64, 32.1f},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.change);
        // Steps build on each other, so their order matters: "resized" expects 10 + 8 = 18 because
        // "moved" ran before it.
        step.apply();
        EXPECT_TRUE(step.element->HitTest(step.inX, step.inY));
        EXPECT_FALSE(step.element->HitTest(step.outX, step.outY));
        EXPECT_FALSE(step.element->HitTest(step.inX, -1000.0f));
    }
}

TEST_F(WindowTest, WindowEventsGoToTheInterfaceCategoryAndClicksToTheOwner)
{
    CPInterface* screen = Load(Writer().GetText());
    const std::unique_ptr<CPWindow> window = ReadWindow("logo 100,50,64,32,0,0,64,32", screen);
    EXPECT_FALSE(window->OnMouseOver(0, 0));
    EXPECT_FALSE(window->OnMouseOut(0, 0));
    EXPECT_FALSE(window->OnMouseDown(0, 120, 60));
    EXPECT_FALSE(window->OnMouseUp(1, 120.0f, 60.126f)); // any mouse button clicks
    EXPECT_FALSE(window->OnMouseUp(0, 120.0f, 60.126f));
    EXPECT_FALSE(window->OnMouseUp(0, 10, 10)); // a miss sends nothing
    // The press and the miss appear in neither list.
    EXPECT_EQ(Taken(listener),
              (std::vector<std::string>{"mouse_window_over logo", "mouse_window_out logo"}));
    // Coordinates are sent with two decimals, so 60.126 becomes 60.13.
    EXPECT_EQ(Taken(owner),
              (std::vector<std::string>{"window logo,120.00,60.13", "window logo,120.00,60.13"}));
}

TEST_F(WindowTest, ButtonsShowTheLookOfTheirState)
{
    CPInterface* screen = Load(Writer().GetText());
    CPButton button(screen);
    // One line per look: normal, over, pressed. The second is hidden and anchored elsewhere, yet
    // the button's name, position and visibility below match the first.
    const std::string lines = "play 100,50,64,32,0,0,64,32\n"
                              "over 0,0,64,32,0,32,64,32,false,rd\n"
                              "down 0,0,64,32,0,64,64,32\n";
    CPLexer lexer(lines.data(), int32_t(lines.size()));
    button.Load(lexer, 256.0f, 256.0f);
    EXPECT_EQ(button.GetName(), "play");
    EXPECT_FLOAT_EQ(button.GetX(), 99.5f);
    EXPECT_FLOAT_EQ(button.GetY(), 49.5f);
    EXPECT_TRUE(button.IsVisible());

    // Indexed by state; the looks differ only in their texture row, 0, 32 and 64 pixels of 256.
    const float tops[] = {0.0f, 0.125f, 0.25f};
    for (int32_t state = 0; state < 3; ++state)
    {
        SCOPED_TRACE(state);
        if (state == CPButton::kOver)
        {
            // The point 0,0 lies outside the button, so the handler trusts its caller to have
            // tested the hit.
            EXPECT_TRUE(button.OnMouseOver(0, 0));
        }
        if (state == CPButton::kPressed)
        {
            EXPECT_TRUE(button.OnMouseDown(0, 0, 0)); // pressed without a hit test
        }
        EXPECT_EQ(button.GetState(), state);
        EXPECT_FLOAT_EQ(button.GetVertices()[0].uv0.y, tops[state]);
    }

    // Other mouse buttons change nothing.
    EXPECT_FALSE(button.OnMouseDown(1, 120, 60));
    EXPECT_FALSE(button.OnMouseUp(1, 120, 60));
    EXPECT_EQ(button.GetState(), CPButton::kPressed);
    // A release on the button clicks it; one beside it only resets the look.
    EXPECT_TRUE(button.OnMouseUp(0, 120, 60));
    EXPECT_EQ(button.GetState(), CPButton::kOver);
    button.OnMouseDown(0, 0, 0);
    // Handled even on a miss, but no second click reaches the owner, as the list below shows.
    EXPECT_TRUE(button.OnMouseUp(0, 500, 500));
    EXPECT_EQ(button.GetState(), CPButton::kNormal);
    EXPECT_TRUE(button.OnMouseOut(0, 0));

    EXPECT_EQ(Taken(owner), (std::vector<std::string>{"button play"}));
    EXPECT_EQ(Taken(listener),
              (std::vector<std::string>{"mouse_button_over play", "mouse_button_out play"}));

    // Hiding and disabling return to the normal look.
    button.OnMouseOver(0, 0);
    button.SetVisible(false);
    EXPECT_EQ(button.GetState(), CPButton::kNormal);
    button.OnMouseOver(0, 0);
    button.SetEnabled(false);
    EXPECT_EQ(button.GetState(), CPButton::kNormal);
    EXPECT_FALSE(button.IsEnabled());
}

TEST_F(WindowTest, AMovedButtonIsHitWhereItIsDrawn)
{
    CPButton button(nullptr);
    const std::string lines = "play 100,50,64,32,0,0,64,32\nover\ndown\n";
    CPLexer lexer(lines.data(), int32_t(lines.size()));
    button.Load(lexer, 256.0f, 256.0f);
    EXPECT_TRUE(button.HitTest(120, 60));
    button.SetPosition(400, 300);
    // The area is now 400 to 464 across and 300 to 332 down, so the old point must miss.
    EXPECT_FALSE(button.HitTest(120, 60));
    EXPECT_TRUE(button.HitTest(420, 310));
}
