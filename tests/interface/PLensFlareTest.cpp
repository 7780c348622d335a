#include "tests/interface/InterfaceFixture.h"

#include "interface/PLensFlare.h"
#include "interface/PWindow.h"
#include "platform/clock/Clock.h"

#include <cmath>

namespace
{
// Flares read from "Data\Interface\flare.int" under a clock the test turns.
class LensFlareTest : public InterfaceTest
{
  protected:
    void SetUp() override
    {
        InterfaceTest::SetUp();
        plat::SetMillisecondSource([this] { return now; });
    }

    void TearDown() override
    {
        plat::SetMillisecondSource({});
        InterfaceTest::TearDown();
    }

    CPLensFlare* Flare(const std::string& text, int32_t width = 1024, int32_t height = 768)
    {
        cfg::screenWidth = width;
        cfg::screenHeight = height;
        Write("Data/Interface/flare.int", text);
        auto* flare = new CPLensFlare(); // freed by DeleteAllInterfaces
        flare->Load("flare", 198);
        return flare;
    }

    // Renders once at `clock` ms and answers the centre of window k.
    static plat::Vector2 Centre(const CPLensFlare& flare, size_t k)
    {
        const auto* window = flare.GetElements()[k].As<CPWindow>();
        const auto& corners = window->GetVertices();
        return {window->GetX() + (corners[0].position.x + corners[2].position.x) / 2,
                window->GetY() + (corners[0].position.y + corners[2].position.y) / 2};
    }

    uint32_t now = 0;
};

// A flare line: texture, position factor, scales, colour, texel width, height, x, y.
std::string Line(int factor, const char* scaleX = "1", const char* scaleY = "1",
                 const char* colour = "2164228160", int width = 100, int height = 50)
{
    return std::string("ui.tga\t") + std::to_string(factor) + "\t" + scaleX + "\t" + scaleY +
           "\t" + colour + "\t" + std::to_string(width) + "\t" + std::to_string(height) +
           "\t10\t20\n";
}
} // namespace

TEST_F(LensFlareTest, LinesBecomeWindowsScaledToTheScreen)
{
    CPLensFlare* flare = Flare(Line(50, "0.5", "1") + "// a comment line\n" + Line(0, "2", "\"1\""));
    ASSERT_EQ(flare->GetFlares().size(), 2u);
    const CPFlareRecord& first = flare->GetFlares()[0];
    EXPECT_EQ(first.width, 240);
    EXPECT_EQ(first.height, 120);
    EXPECT_EQ(first.u, 24);
    EXPECT_EQ(first.v, 48);
    EXPECT_EQ(first.halfWidth, 60);
    EXPECT_EQ(first.halfHeight, 60);
    EXPECT_EQ(first.colour, 0x80FF8040u);
    EXPECT_EQ(flare->GetFlares()[1].scaleY, 0.0f) << "a quote is an ordinary character";

    ASSERT_EQ(flare->GetElements().size(), 2u);
    EXPECT_EQ(flare->FindWindow("1"), flare->GetElements()[1].Get());
    const auto& corners = flare->FindWindow("0")->GetVertices();
    EXPECT_FLOAT_EQ(corners[2].position.x, 120.0f);
    EXPECT_FLOAT_EQ(corners[2].position.y, 120.0f);
    // Texel x 12 of a texture 1024 x 0.5 x 1.2 wide.
    EXPECT_NEAR(corners[0].uv0.x, 12.0f / 614.4f, 1e-6f);
    EXPECT_EQ(corners[0].diffuse, 0x80FF8040u);

    auto* material = flare->GetRenderObject()->GetMaterial().As<CPMaterial>();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetType(), 398);
    EXPECT_EQ(flare->GetCommandReceiver().Get(), nullptr) << "clicks go nowhere";
    EXPECT_EQ(flare->GetName(), "Interface");
}

// Loading empties the receiver whatever was there: a click on a flare goes nowhere.
TEST_F(LensFlareTest, LoadingDropsAReceiverSetBefore)
{
    Write("Data/Interface/flare.int", Line(50));
    auto* flare = new CPLensFlare(); // freed by DeleteAllInterfaces
    flare->SetCommandReceiver(&owner);
    flare->SetStaticTree(true);
    flare->Load("flare", 198);
    EXPECT_EQ(flare->GetCommandReceiver().Get(), nullptr);
    EXPECT_TRUE(flare->IsStatic());
}

TEST_F(LensFlareTest, FlaresLieAlongTheLineThroughTheScreenCentre)
{
    const struct
    {
        int32_t width;
        bool placed; // SetScreenPosition(100, 100) first
        int factor;
        float x, y;
    } cases[] = {
        {800, true, 50, 400, 300},
        {800, true, 100, 700, 500},
        {800, true, 0, 100, 100},
        // cx = 301: 25 x 301 / 50 is 150, truncated, not 150.5
        {802, true, 25, 250, 200},
        // before the level places the light it sits at the corner
        {800, false, 50, 400, 300},
        {800, false, 100, 800, 600},
    };
    for (const auto& c : cases)
    {
        // width and height 0 at 800 x 600: a quad of 40 by 40 texels after scaling
        CPLensFlare* flare = Flare(Line(c.factor, "1", "1", "0", 20, 20), c.width, 600);
        if (c.placed)
            flare->SetScreenPosition(100, 100);
        flare->Render();
        const plat::Vector2 centre = Centre(*flare, 0);
        // The half sizes are whole pixels, so odd sizes leave the centre half a pixel off.
        const CPFlareRecord& record = flare->GetFlares()[0];
        EXPECT_FLOAT_EQ(centre.x, c.x + (float(record.width) / 2 - float(record.halfWidth)))
            << c.width << " " << c.factor;
        EXPECT_FLOAT_EQ(centre.y, c.y + (float(record.height) / 2 - float(record.halfHeight)))
            << c.width << " " << c.factor;
        list->ClearFrame();
        delete flare;
    }
}

TEST_F(LensFlareTest, OpacityFollowsTheTimeBetweenFrames)
{
    now = 1000000; // a clock far past 5.1 s must not make the first frame opaque
    CPLensFlare* flare = Flare(Line(50));
    const auto* window = flare->GetElements()[0].As<CPWindow>();
    const struct
    {
        uint32_t elapsed;
        bool shown;
        float alpha;
        uint32_t colour;
    } steps[] = {
        {0, true, 0.0f, 0x00FF8040u},    {1000, true, 50.0f, 0x32FF8040u},
        {5100, true, 255.0f, 0xFFFF8040u}, {20, false, 254.0f, 0xFEFF8040u},
        {5100, false, 0.0f, 0x00FF8040u}, {10, false, 0.0f, 0x00FF8040u},
    };
    for (const auto& step : steps)
    {
        now += step.elapsed;
        flare->SetVisible(step.shown);
        flare->Render();
        EXPECT_FLOAT_EQ(flare->GetAlpha(), step.alpha) << step.elapsed;
        EXPECT_EQ(window->GetColour(), step.colour) << step.elapsed;
        EXPECT_EQ(flare->GetRenderObject()->GetSourceVertices()[0].diffuse, step.colour);
        list->ClearFrame();
    }
}

TEST_F(LensFlareTest, OddFilesGiveDefinedFlares)
{
    // A scale of 0 makes a texture of no size: no texels, never a division by it.
    CPLensFlare* flat = Flare(Line(50, "0", "0"));
    flat->Render();
    for (const CPVertex& corner : flat->FindWindow("0")->GetVertices())
    {
        EXPECT_TRUE(std::isfinite(corner.uv0.x) && std::isfinite(corner.uv0.y));
        EXPECT_EQ(corner.uv0.x, 0.0f);
    }
    EXPECT_EQ(flat->GetFlares()[0].halfWidth, 0);

    // Short lines read their missing fields as 0; huge numbers saturate.
    CPLensFlare* odd = Flare("tex\t100\nx\t99999999999\t1e30\t1\t-1\t99999999999\n");
    ASSERT_EQ(odd->GetFlares().size(), 2u);
    EXPECT_EQ(odd->GetFlares()[0].width, 0);
    EXPECT_EQ(odd->GetFlares()[1].colour, 0xFFFFFFFFu);
    odd->SetScreenPosition(INT32_MIN, INT32_MAX);
    odd->Render();
    EXPECT_TRUE(std::isfinite(odd->FindWindow("1")->GetX()));

    // No file: no flares, no windows, no material; rendering only steps the opacity.
    Write("Data/Interface/flare.int", "");
    auto* none = new CPLensFlare();
    none->Load("missing", 198);
    none->SetVisible(true);
    none->Render();
    EXPECT_TRUE(none->GetFlares().empty());
    EXPECT_TRUE(none->GetElements().empty());
    EXPECT_EQ(none->GetRenderObject()->GetMaterial().Get(), nullptr);

    auto* escaped = new CPLensFlare();
    escaped->Load("..\\flare", 198);
    EXPECT_TRUE(escaped->GetFlares().empty());
    EXPECT_FALSE(faults.empty());
}
