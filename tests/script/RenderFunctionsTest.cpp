/*
 * Runs Lua chunks that call the light, lens flare, screen effect, line, lightning, texture size
 * and brightness functions, then checks the values returned and the C++ state left in the level
 * and the renderer. Two tests drop the level midway and call again, to pin down what scripts get
 * without one.
 */
#include "tests/script/LevelScriptFixture.h"

#include "core/PObjectList.h"
#include "core/PTime.h"
#include "game/PLightning.h"
#include "interface/PLensFlare.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace
{
class RenderFunctionsTest : public LevelScriptFixture
{
};

TEST_F(RenderFunctionsTest, TheSunLightReadsBackWhatWasSetAndKeepsItsOtherFields)
{
    // SetLight's fifteen numbers have no place for type, range or position, so these get values
    // here and must still hold them afterwards.
    level->sunLight.type = plat::LightType::Directional;
    level->sunLight.range = 77.0f;
    level->sunLight.position = {1.0f, 2.0f, 3.0f};
    Run(R"(
        local values = {}
        for i = 1, 15 do values[i] = i / 16 end
        SetLight(unpack(values))
        local got = pack(GetLight())
        expect(got.n, 15, "count")
        for i = 1, 15 do expect(got[i], values[i], i) end
    )");
    // Numbers 1 to 4 are the diffuse colour, 5 to 8 specular, 9 to 12 ambient and 13 to 15 the
    // direction, so ambient.a is 12/16. Sixteenths are exact in a float, which lets the Lua side
    // compare without a tolerance.
    EXPECT_FLOAT_EQ(level->sunLight.diffuse.r, 1.0f / 16);
    EXPECT_FLOAT_EQ(level->sunLight.specular.r, 5.0f / 16);
    EXPECT_FLOAT_EQ(level->sunLight.ambient.a, 12.0f / 16);
    EXPECT_FLOAT_EQ(level->sunLight.direction.z, 15.0f / 16);
    EXPECT_EQ(level->sunLight.type, plat::LightType::Directional);
    EXPECT_FLOAT_EQ(level->sunLight.range, 77.0f);
    EXPECT_FLOAT_EQ(level->sunLight.position.y, 2.0f);

    level.reset();
    Run("expect(select('#', GetLight()), 0, 'no level') SetLight(1, 2, 3)");
}

TEST_F(RenderFunctionsTest, TheLevelOwnsTheLensFlareItIsGiven)
{
    Run("SetLensFlare(1, 2, 3)");
    auto* first = dynamic_cast<CPLensFlare*>(level->lensFlare.Get());
    ASSERT_NE(first, nullptr);
    // Coordinates are stored ten times larger than the script gives them. The lone -1 below
    // becomes -10, 0, 0, since coordinates left out count as zero.
    EXPECT_EQ(level->lensFlareSource, (plat::Vector3{10.0f, 20.0f, 30.0f}));
    const auto& list = InterfaceList();
    EXPECT_EQ(std::find(list.begin(), list.end(), first), list.end())
        << "the driver's end of the interfaces leaves it to the level";

    Run("SetLensFlare(-1)");
    EXPECT_EQ(FindLiveObject(first), nullptr) << "the flare replaced is deleted";
    EXPECT_NE(FindLiveObject(level->lensFlare.Get()), nullptr);
    EXPECT_EQ(level->lensFlareSource, (plat::Vector3{-10.0f, 0.0f, 0.0f}));
}

TEST_F(RenderFunctionsTest, ScreenEffectValuesAreStored)
{
    const CPRender& render = engine->render;
    const struct
    {
        const char* chunk;
        int32_t flag;
        float amount, radial, coefficient;
    } cases[] = {
        {"SetMotionBlur(0.3)", 1, 0.3f, 0.0f, 0.0f},
        {"SetMotionBlur(0)", 0, 0.0f, 0.0f, 0.0f},
        {"SetMotionBlur()", 0, 0.0f, 0.0f, 0.0f},
        {"SetRadialBlur(0.7) SetLightCoeff(1.5)", 0, 0.0f, 0.7f, 1.5f},
    };
    // The rows share one renderer and run in order, so a row starts from what the one before left:
    // SetMotionBlur(0) has to switch off the flag that 0.3 switched on.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.chunk);
        Run(c.chunk);
        EXPECT_EQ(render.motionBlur, c.flag);
        EXPECT_FLOAT_EQ(render.motionBlurAmount, c.amount);
        EXPECT_FLOAT_EQ(render.radialBlur, c.radial);
        EXPECT_FLOAT_EQ(render.lightCoeff, c.coefficient);
    }
}

TEST_F(RenderFunctionsTest, DebugLinesAreOpaqueRed)
{
    engine->render.ClearLines();
    Run("DrawLine(1, 2, 3, 4, 5, 6) DrawLine()");
    const std::vector<CPVertex>& lines = engine->render.GetLines();
    // A call adds two vertices, so the second line sits at 2 and 3, with its missing coordinates
    // as zero.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].diffuse, 0xFFFF0000u);
    EXPECT_EQ(lines[0].position, (plat::Vector3{1, 2, 3}));
    EXPECT_EQ(lines[1].position, (plat::Vector3{4, 5, 6}));
    EXPECT_EQ(lines[3].position, (plat::Vector3{}));
}

TEST_F(RenderFunctionsTest, AStrikeAdvancesWhileItFliesAndExpiresWithoutALevel)
{
    CPLightning strike("bolt");
    strike.Init({"enemy", "10", "1.5", "1.5", "razlom.dds", "light_nofog.fx", "103", "", ""});
    strike.Start({0.0f, 0.0f, 50.0f}, {1.0f, 0.0f, 0.0f}, 1000.0f, CPRef());
    Global("Strike", &strike);
    CPGameObject thing("thing");
    Global("Thing", &thing);
    FrameStep = 0.1f;
    // The list holds false rather than nil because ipairs stops at the first nil. Thing is a live
    // object of another kind, and must answer -1 like the plain number.
    Run(R"(
        local got = pack(UpdateTrasser(Strike))
        expect(got.n, 1, "no car hit") expect(got[1], 1, "flying")
        for _, target in ipairs({false, Thing, 7}) do
            got = pack(UpdateTrasser(target))
            expect(got.n, 1, "count") expect(got[1], -1, "no strike")
        end
    )");
    level.reset();
    Run("local got = pack(UpdateTrasser(Strike)) expect(got.n, 1, 'count') expect(got[1], -1, "
        "'gone')");
    FrameStep = 0.0f;
    engine->renderList.ClearFrame(); // the frame's batches point into the strike, which goes first
}

TEST_F(RenderFunctionsTest, TextureSizesComeFromTheImageFile)
{
    // The file names carry the expected sizes. The script asks with backslashes and, for the
    // second, other capitals, so the lookup has to bridge both.
    for (const char* name : {"rgba5x3.png", "rgb6x4.jpg"})
    {
        std::ifstream in(std::string(BRELOCK_FIXTURES) + "/render/images/" + name,
                         std::ios::binary);
        folder.Write(std::string("Data/Textures/") + name,
                     std::string(std::istreambuf_iterator<char>(in), {}));
    }
    // Begins like a PNG but holds no image, and must give 0, 0 like an absent file.
    folder.Write("Data/Textures/broken.png", "\x89PNG not really");
    Run(R"(
        for name, size in pairs({["Data\\Textures\\rgba5x3.png"] = {5, 3},
                                 ["data\\textures\\RGB6X4.JPG"] = {6, 4},
                                 ["Data\\Textures\\broken.png"] = {0, 0},
                                 ["Data\\Textures\\absent.tga"] = {0, 0}}) do
            local w, h = GetTextureSize(name)
            expect(w, size[1], name) expect(h, size[2], name)
        end
    )");
    EXPECT_NE(Fails("GetTextureSize({})").find("bad argument"), std::string::npos);
}

TEST_F(RenderFunctionsTest, BrightnessIsTheSettingAndItsSetterDoesNothing)
{
    // The loop passes 0.1 to SetBrightness, which would show in the second GetBrightness if it
    // were stored.
    cfg::plane = 0.75f;
    Run(R"(
        expect(GetBrightness(), 0.75, "brightness")
        for _, f in ipairs({SetBrightness, DumpAIInfo, CreateArrow, DrawArrow}) do
            expect(select('#', f(0.1, "x", {})), 0, "results")
        end
        expect(GetBrightness(), 0.75, "unchanged")
    )");
}
} // namespace
