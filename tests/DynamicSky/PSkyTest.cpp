/*
 * Loads whole skies from generated skyscape and weather texts, runs them frame by frame and checks
 * dome, day cycle, weather, layers and lights. A test fills a SkyscapeText, Load writes it to the
 * fixture's folder and reads it into a CPSky, and Run advances the time. Results are read from the
 * sky's getters, from the render manager and from the device's call log. The sun's place is a
 * global that a sky with layers rewrites, so the fixture zeroes it around each test.
 */
#include "SkyFixture.h"
#include "SkyscapeText.h"

#include "DynamicSky/PSky.h"
#include "game/PLevel.h"

#include <cmath>

namespace
{

constexpr float kPi = 3.1415927f;

// Supplies the effects, textures, one cloud and two cloud groups that the skyscapes name, so a
// test only has to describe what it changes.
class SkyTestBase : public SkyTest
{
  protected:
    void SetUp() override
    {
        SkyTest::SetUp();
        SunPosition[0] = SunPosition[1] = SunPosition[2] = 0.0f;
        Write("fx/dome.fx", "texture tex0;\ntechnique Dome { pass P0 {} }");
        Write("fx/add.fx", "texture tex0;\ntechnique Add { pass P0 {} }");
        Write("fx/blend.fx", "texture tex0;\ntechnique Blend { pass P0 {} }");
        // One "Data" folder: the game's names reach it in any case.
        Write("Data/Effects/skyscape_light.fx", "texture tex0;\ntechnique Light { pass P0 {} }");
        CopyFixture("images/rgb3x3.tga", "tex/a.tga");
        CopyFixture("images/rgb3x3.tga", "tex/b.tga");
        CopyFixture("images/rgb3x3.tga", "tex/dome.tga");
        Write("Data/Clouds/puff.cld",
              "points 1\np 0 0 0\npuffs 1\nc 1 0 0\ni 0 0\nv 1\ns 0\nz 1 1\n");
        // Both groups are alike: they stand at (0, 0, 100) with one cloud at offset (5, 0, 0), so
        // that cloud ends up at (5, 0, 100).
        for (const char* group : {"a.grp", "b.grp"})
            Write(std::string("Data/Clouds/") + group, "p 0 0 100\nf 0\ns 0\nv 0 0 0\nt 0\nclouds "
                                                       "1\nn puff.cld\no 5 0 0\ns 1\na 0\nv 1\n");
        device.BeginScene();
    }

    void TearDown() override
    {
        SunPosition[0] = SunPosition[1] = SunPosition[2] = 0.0f;
        SkyTest::TearDown();
    }

    // The files must be written before CPSky::Load reads them. An empty weather argument writes no
    // weather file at all.
    std::unique_ptr<CPSky> Load(const SkyscapeText& text, const std::string& weather = "")
    {
        Write("Data/Clouds/sky.txt", text.Text());
        if (!weather.empty())
            Write("Data/Clouds/" + text.weather, weather);
        auto sky = std::make_unique<CPSky>();
        sky->Load("sky.txt");
        return sky;
    }

    // The tests mostly pass 0.25, which a float adds up without rounding; that is what allows
    // exact checks at the very end of a keyframe.
    static void Run(CPSky& sky, int frames, float step)
    {
        for (int i = 0; i < frames; ++i)
            sky.Update(step);
    }

    // A keyframe of constant colours with one entry per layer.
    static SkyscapeKey Key(size_t layers, float duration = 10.0f)
    {
        // A layer entry holds the angle in degrees, the effect, the scale and a flag that steps to
        // the next texture; "0 0 1 0" is therefore a layer at angle 0 and plain size that keeps
        // its texture.
        SkyscapeKey key;
        key.duration = duration;
        key.rings = {"0 0 0", "100 100 100"};
        for (size_t j = 0; j < layers; ++j)
            key.layers.push_back("0 0 1 0");
        return key;
    }
};

void ExpectNear(const plat::Vector3& actual, const plat::Vector3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace

TEST_F(SkyTestBase, SkyscapeWithEverySectionLoads)
{
    SkyscapeText text;
    text.start = 2;
    for (int k = 0; k < 3; ++k)
    {
        SkyscapeKey key = Key(0);
        key.angleDegrees = 180.0f;
        // Channels count from 1 in the file and from 0 once loaded, so this one is read back as 1.
        key.channel = 2;
        key.layers = {std::to_string(30 * k) + " 0 2 " + (k == 2 ? "1" : "0")};
        // Only keyframe 0 is bright, which doubles its colours: its sun of 150 loads as 300, while
        // keyframe 1 keeps 150.
        key.bright = k == 0;
        key.sun = "150 150 150";
        text.keys.push_back(key);
    }
    SkyscapeLayer layer;
    // Deliberately not of unit length: the loaded axis has to come out as (0, 0, 1).
    layer.axis = "0 0 5";
    layer.textures = {"tex/a.tga", "tex/b.tga"};
    text.layers = {layer};
    text.groups = {"a.grp", "b.grp"};
    // The records name the groups in the opposite order to the skyscape, so the first weather
    // showing "b.grp" proves that groups are found by name and not by position.
    const auto sky = Load(text, "records 2\n" + WeatherRecordText("b.grp", 2, 60, 0.5f, 0, 1) +
                                    WeatherRecordText("a.grp", 2, 60, 0.5f, 0, 1));

    const CPSkyDome& dome = sky->GetDome();
    EXPECT_EQ(dome.segments, 8);
    EXPECT_EQ(dome.ringCount, 2);
    EXPECT_EQ(dome.rowsPerRingStep, 2);
    // Eight segments make 3 rows of 9 vertices, the last column repeating the first place: 27. The
    // 2 x 8 squares between them take 6 indices each: 96.
    EXPECT_EQ(sky->GetSourceVertices().size(), 27u);
    EXPECT_EQ(sky->GetIndices().size(), 96u);
    EXPECT_NE(sky->GetTexture(), nullptr);
    EXPECT_NE(sky->GetEffect(0), nullptr);
    EXPECT_NE(sky->GetEffect(1), nullptr);

    const CPSkyDay& day = sky->GetDay();
    EXPECT_FLOAT_EQ(day.timeSpeed, 4.0f);
    ASSERT_EQ(day.keyframes.size(), 3u);
    EXPECT_EQ(day.keyframe, 2);
    const CPSkyKeyframe& first = day.keyframes[0];
    EXPECT_FLOAT_EQ(first.angle, 3.1415927f);
    EXPECT_EQ(first.overcastChannel, 1);
    EXPECT_EQ(first.sun, (plat::Vector3{300, 300, 300}));
    EXPECT_EQ(first.ambient, (plat::Vector3{20, 40, 60}));
    EXPECT_EQ(day.keyframes[1].sun, (plat::Vector3{150, 150, 150}));
    EXPECT_EQ(first.third, (plat::Vector3{1, 2, 3}));
    EXPECT_EQ(first.fourth, (plat::Vector3{4, 5, 6}));
    EXPECT_FLOAT_EQ(first.extra[2], 3.0f);
    EXPECT_EQ(first.rings, (std::vector<plat::Vector3>{{0, 0, 0}, {100, 100, 100}}));
    EXPECT_FLOAT_EQ(day.keyframes[1].layerAngles[0], 30 * 0.017453292f);
    EXPECT_FLOAT_EQ(first.layerScales[0], 2.0f);
    // The current record is keyframe 2, whose layer steps to its next texture.
    EXPECT_FLOAT_EQ(day.current.layerAngles[0], 60 * 0.017453292f);
    ASSERT_EQ(day.rate.layerAngles.size(), 1u);

    ASSERT_EQ(sky->GetLayers().size(), 1u);
    const CPSkyLayer& sun = *sky->GetLayers()[0];
    EXPECT_EQ(sun.axis, (plat::Vector3{0, 0, 1}));
    EXPECT_FLOAT_EQ(sun.distance, 100.0f);
    EXPECT_EQ(sun.GetTextureIndex(), 1);
    EXPECT_EQ(sun.GetEffectIndex(), 0);
    EXPECT_EQ(sun.GetUploadedVertexCount(), 4u);

    EXPECT_EQ(sky->GetGroups().size(), 2u);
    EXPECT_EQ(sky->GetWeatherList().records.size(), 2u);
    EXPECT_EQ(sky->GetWeather().index, 0);
    EXPECT_EQ(sky->GetWeather().current.groupName, "b.grp");
    // A length of 60 with a variation of 0.5 may come out 30 shorter, so 30 is the earliest
    // possible change.
    EXPECT_GE(sky->GetWeather().nextChange, 30.0f);
    // The first weather's group is shown, its clouds placed and at full opacity.
    const CPCloudGroup* shown = sky->GetGroups().at("b.grp").get();
    // The cast is needed only because the shown list holds non-const pointers; nothing is modified
    // through it.
    EXPECT_EQ(sky->GetShownGroups(),
              (std::vector<CPCloudGroup*>{const_cast<CPCloudGroup*>(shown)}));
    EXPECT_TRUE(shown->visible);
    EXPECT_FLOAT_EQ(shown->clouds[0].cloud->opacity, 255.0f);
    EXPECT_EQ(shown->clouds[0].cloud->worldPosition, (plat::Vector3{5, 0, 100}));
    EXPECT_FALSE(sky->GetGroups().at("a.grp")->visible);
}

TEST_F(SkyTestBase, DomeGeometryAndRowsPerRingStep)
{
    struct Case
    {
        int segments;
        int rings;
        size_t vertices;
        size_t indices;
        int rowsPerStep;
    };
    // A dome has segments / 4 + 1 rows of segments + 1 vertices. For 64 segments that is 17 x 65 =
    // 1105 vertices and 16 x 64 x 6 = 6144 indices, and 4 rings leave 16 / 3 = 5 whole rows a ring
    // step. Zero or negative segments build nothing.
    const Case cases[] = {
        {64, 4, 1105, 6144, 5},     {0, 4, 0, 0, 0}, {-5, 2, 0, 0, 0},
        {300, 2, 10251, 60000, 50}, // cut to the 200 segments the buffers hold
        {8, 1, 27, 96, 0},          // one ring: no step between rings
        {8, 0, 27, 96, 0},
    };
    for (const Case& c : cases)
    {
        SkyscapeText text;
        text.segments = c.segments;
        text.rings = c.rings;
        const auto sky = Load(text);
        EXPECT_EQ(sky->GetSourceVertices().size(), c.vertices) << c.segments;
        EXPECT_EQ(sky->GetIndices().size(), c.indices) << c.segments;
        EXPECT_EQ(sky->GetDome().rowsPerRingStep, c.rowsPerStep) << c.segments;
        // The upper bound matters most for the 300-segment row, whose vertices would outgrow the
        // buffer if the segments were not cut.
        EXPECT_LE(sky->GetUploadedVertexCount(), CVertexObject::kMaxVertices);
    }

    CPSky sky;
    // Radius 100 around (1, 2, 3) with the height halved: the first vertex is at x = 1 + 100 and
    // the zenith at z = 3 + 50.
    sky.BuildDome(100.0f, 64, {1, 2, 3}, 0.5f);
    const std::vector<CPVertex>& v = sky.GetSourceVertices();
    ExpectNear(v[0].position, {101, 2, 3}, 1e-4f);
    // The normal points from the vertex to the world's origin, not to the dome's own centre.
    ExpectNear(v[0].normal, plat::Vec3Normalize({-101, -2, -3}), 1e-6f);
    ExpectNear(v[16 * 65].position, {1, 2, 53}, 1e-4f); // the zenith
    EXPECT_EQ(v[70].diffuse, 0x80FFFFFFu);
    // Row 1, column 16 is a quarter of the way round, yet u is already 0.5. The v value takes the
    // middle of the row: (1 + 0.5) / 17.
    EXPECT_FLOAT_EQ(v[65 + 16].uv0.x, 0.5f);
    EXPECT_FLOAT_EQ(v[65 + 16].uv0.y, 1.5f / 17.0f);
    // The first square joins vertices 0 and 1 of the bottom row to 65 and 66, which stand above
    // them in the next row of 65.
    EXPECT_EQ((std::vector<uint16_t>(sky.GetIndices().begin(), sky.GetIndices().begin() + 6)),
              (std::vector<uint16_t>{0, 65, 66, 0, 66, 1}));
}

TEST_F(SkyTestBase, DayCycleInterpolatesAndWraps)
{
    SkyscapeText text;
    text.keys = {Key(0), Key(0)};
    text.keys[1].rings = {"100 100 100", "100 100 100"};
    const auto sky = Load(text);
    // 20 frames of 0.25 s are 5 s, half of the 10 s keyframe, so ring 0 is half way from 0 to 100.
    Run(*sky, 20, 0.25f);
    EXPECT_EQ(sky->GetDay().current.rings[0], (plat::Vector3{50, 50, 50}));
    Run(*sky, 20, 0.25f);
    EXPECT_EQ(sky->GetDay().keyframe, 0); // exactly 10 s is not past the keyframe yet
    EXPECT_EQ(sky->GetDay().current.rings[0], (plat::Vector3{100, 100, 100}));
    // The 41st frame goes past 10 s: the keyframe changes, and the current colours restart from
    // the new keyframe's own values.
    Run(*sky, 1, 0.25f);
    EXPECT_EQ(sky->GetDay().keyframe, 1);
    EXPECT_EQ(sky->GetDay().current.rings[0], (plat::Vector3{100, 100, 100}));
    // One second at 10 units a second leads from 100 back towards keyframe 0: 90. The time reads
    // exactly 1 because the quarter second beyond the last keyframe's end was dropped at the
    // change.
    Run(*sky, 4, 0.25f);
    EXPECT_EQ(sky->GetDay().current.rings[0], (plat::Vector3{90, 90, 90}));
    EXPECT_FLOAT_EQ(sky->GetDay().timeInKeyframe, 1.0f);

    // Starting at the last of three keyframes, the first change goes to keyframe 0.
    text.keys.push_back(Key(0));
    text.start = 2;
    const auto late = Load(text);
    EXPECT_EQ(late->GetDay().keyframe, 2);
    Run(*late, 41, 0.25f);
    EXPECT_EQ(late->GetDay().keyframe, 0);
    // A start index beyond the three keyframes falls back to keyframe 0.
    text.start = 5;
    EXPECT_EQ(Load(text)->GetDay().keyframe, 0);
}

TEST_F(SkyTestBase, SingleKeyframeTurnsItsLayersFullyAndKeepsItsColours)
{
    SkyscapeText text;
    text.keys = {Key(1)};
    text.keys[0].layers = {"30 0 1 0"};
    text.layers = {SkyscapeLayer()};
    const auto sky = Load(text);
    const float start = sky->GetDay().current.layerAngles[0];
    Run(*sky, 20, 0.25f);
    // With no other keyframe to move to, the layer makes one full turn in the 10 s; after 5 s that
    // is half a turn from wherever it started.
    EXPECT_NEAR(sky->GetDay().current.layerAngles[0] - start, 6.2831855f / 2, 1e-5f);
    EXPECT_EQ(sky->GetDay().current.sun, (plat::Vector3{100, 100, 100}));
    EXPECT_EQ(sky->GetDay().current.rings[1], (plat::Vector3{100, 100, 100}));
}

TEST_F(SkyTestBase, BrightKeyframeStartsAtTheLimitWithoutAJump)
{
    SkyscapeText text;
    text.keys = {Key(0), Key(0)};
    text.keys[0].sun = "150 150 150";
    text.keys[0].bright = 1;
    const auto sky = Load(text);
    // The keyframe keeps the doubled 300; only the current colour is held to 255.
    EXPECT_EQ(sky->GetDay().keyframes[0].sun, (plat::Vector3{300, 300, 300}));
    EXPECT_EQ(sky->GetDay().current.sun, (plat::Vector3{255, 255, 255}));
    Run(*sky, 20, 0.25f);
    // Half way from 255 to 100 is 177.5. A rate worked out from the unlimited 300 would give 200
    // here and miss 100 at the end.
    ExpectNear(sky->GetDay().current.sun, {177.5f, 177.5f, 177.5f}, 1e-3f);
    Run(*sky, 20, 0.25f);
    const plat::Vector3 before = sky->GetDay().current.sun;
    Run(*sky, 1, 0.25f);
    // The colour has already arrived at 100 before the change, so the frame that switches
    // keyframes shows no jump.
    ExpectNear(before, {100, 100, 100}, 1e-3f);
    EXPECT_EQ(sky->GetDay().current.sun, (plat::Vector3{100, 100, 100}));
}

TEST_F(SkyTestBase, FrameSetsFogAmbientAndSunThenClearsDepthAfterTheSky)
{
    SkyscapeText text;
    text.keys = {Key(2), Key(2)}; // the layers stand still
    text.keys[0].sun = text.keys[1].sun = "255 0 128";
    text.layers = {SkyscapeLayer(), SkyscapeLayer()};
    const auto sky = Load(text);
    // Its type and range tell this lamp apart from the sun's light when the device slots are read
    // back.
    plat::Light lamp;
    lamp.type = plat::LightType::Point;
    lamp.range = 7.0f;

    render->AddLight(lamp);
    sky->Update(0.1f);
    // The fog colour 40, 50, 60 with full alpha; it must reach both the device and the render
    // manager.
    EXPECT_EQ(device.GetRenderState(plat::RenderState::FogColor), 0xFF28323Cu);
    EXPECT_EQ(render->fogColour, 0xFF28323Cu);
    // Ambient 10, 20, 30 as a packed colour; the float copy holds the same channels divided by
    // 255.
    EXPECT_EQ(render->ambientColour, 0xFF0A141Eu);
    EXPECT_FLOAT_EQ(render->ambient[2], 30 * 0.003921568859f);
    // Before the sun layer's first move the sun stands at the origin.
    EXPECT_EQ(SunPosition[0], 0.0f);

    // Update uses up the frame's lights, so the lamp has to be added again for the second frame.
    render->AddLight(lamp);
    // Clearing the log here leaves only the second frame's calls for the order check below.
    device.ClearLog();
    sky->Update(0.1f);
    // The sun follows the place its layer took in the frame before, which is why a second update
    // is needed. That place is on -x, so the light shines along +x.
    EXPECT_NEAR(SunPosition[0], -10000.0f, 1e-2f);
    EXPECT_NEAR(SunPosition[1], 0.0f, 1e-2f);
    plat::Light light;
    ASSERT_EQ(device.GetLight(0, light), plat::kOk);
    EXPECT_EQ(light.range, 7.0f);
    ASSERT_EQ(device.GetLight(1, light), plat::kOk);
    EXPECT_EQ(light.type, plat::LightType::Directional);
    ExpectNear(light.direction, {1, 0, 0}, 1e-6f);
    // Channels are divided by 256, not 255: 255 gives 0.99609375 and 128 gives exactly 0.5.
    EXPECT_EQ(light.diffuse, (plat::Color{0.99609375f, 0.0f, 0.5f, 0.0f}));
    EXPECT_EQ(light.specular, light.diffuse);
    EXPECT_TRUE(device.IsLightEnabled(0));
    EXPECT_TRUE(device.IsLightEnabled(1));
    // The frame holds two lights, the lamp and then the sun; the next slot must be off, and the
    // list is empty again for the following frame.
    EXPECT_FALSE(device.IsLightEnabled(2));
    EXPECT_EQ(render->GetLightCount(), 0);

    // Dome, then the layers in order, then the depth clear.
    std::vector<plat::CallKind> order;
    for (const plat::DeviceCall& call : device.Calls())
        if (call.kind == plat::CallKind::Draw || call.kind == plat::CallKind::Clear)
            order.push_back(call.kind);
    EXPECT_EQ(order, (std::vector<plat::CallKind>{plat::CallKind::Draw, plat::CallKind::Draw,
                                                  plat::CallKind::Draw, plat::CallKind::Clear}));
    const plat::DeviceCall& clear = device.Calls().back();
    EXPECT_EQ(clear.kind, plat::CallKind::Clear);
    // Only depth is cleared: the sky's colours stay, and whatever is drawn next lies in front of
    // them.
    EXPECT_EQ(clear.value, plat::kClearZBuffer);
    EXPECT_EQ(clear.z, 1.0f);
    EXPECT_EQ(device.Draws()[0].vertexCount, 27u);
    EXPECT_EQ(device.Draws()[1].vertexCount, 4u);
}

TEST_F(SkyTestBase, DomeRowsTakeTheRingColoursAndTheSunsGlow)
{
    SkyscapeText text;
    text.segments = 64;
    text.rings = 4;
    SkyscapeKey key = Key(0);
    key.rings = {"0 0 0", "50 50 50", "100 100 100", "150 150 150"};
    key.alpha = 200;
    // A single keyframe keeps the ring colours constant, so the rows do not depend on the time.
    text.keys = {key};
    const auto sky = Load(text);
    sky->Update(0.0f);
    const std::vector<CPVertex>& v = sky->GetDrawnVertices();
    // Five rows a ring step: each row goes a tenth of the way on; rows 0 to 15 are coloured.
    const uint32_t expected[] = {0xC80A0A0A, 0xC8323232, 0xC8646464, 0xC8969696};
    // The rings differ by 50 over 5 rows, so row r holds 10 x (r + 1): row 4 has 50 (0x32) and row
    // 14 has 150 (0x96). Alpha 200 is the leading 0xC8.
    const size_t rows[] = {0, 4, 9, 14};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(v[rows[i] * 65 + 7].diffuse, expected[i]) << rows[i];
    // Row 15 lies beyond the last ring and carries on with the same step: 160, or 0xA0.
    EXPECT_EQ(v[15 * 65].diffuse, 0xC8A0A0A0u);
    // The zenith row is not recoloured and keeps the colour it was built with.
    EXPECT_EQ(v[16 * 65 + 3].diffuse, 0x80FFFFFFu);

    // A sun straight along +x lights the dome's +x side by up to 56.
    SunPosition[0] = 1000.0f;
    // No time passes, so the sun's place is the only change. The skyscape has no layers, so
    // nothing overwrites the value set above.
    sky->Update(0.0f);
    EXPECT_EQ(v[0].diffuse, 0xC8424242u);  // facing the sun: 10 + 56
    EXPECT_EQ(v[32].diffuse, 0xC80A0A0Au); // the far side
}

TEST_F(SkyTestBase, OvercastGreysTheSkyAndTheLayersRecoverAfterIt)
{
    SkyscapeText text;
    text.timeSpeed = 1.0f;
    // The keyframe lasts far longer than the test, and time speed 1 lets the weather clock run
    // with the frames' seconds.
    text.keys = {Key(2, 1000.0f)};
    text.keys[0].ambient = "80 120 200";
    text.layers = {SkyscapeLayer(), SkyscapeLayer()};
    text.groups = {"a.grp", "b.grp"};
    // The first weather fades for 4, lasts 12 with no variation and is overcast; the second is
    // clear and lasts beyond the end of the test.
    const auto sky = Load(text, "records 2\n" + WeatherRecordText("a.grp", 4, 12, 0, 1, 1) +
                                    WeatherRecordText("b.grp", 4, 1000, 0, 0, 1));
    EXPECT_FLOAT_EQ(sky->GetWeather().nextChange, 12.0f);
    Run(*sky, 8, 0.25f); // blend 2 of 4
    // Channels below 180 rise towards it: at blend 0.5, 80 becomes 130 and 120 becomes 150, while
    // 200 is already above and stays.
    EXPECT_EQ(render->ambientColour, 0xFF8296C8u);
    // The first layer loses up to 200 of its 255 alpha and the others all of it: at half blend 155
    // (0x9B) against 127 (0x7F), fully in 55 (0x37) against 0.
    EXPECT_EQ(sky->GetLayers()[0]->GetDrawnVertices()[0].diffuse, 0x9B000014u);
    EXPECT_EQ(sky->GetLayers()[1]->GetDrawnVertices()[0].diffuse, 0x7F000014u);
    Run(*sky, 8, 0.25f); // fully in
    EXPECT_EQ(render->ambientColour, 0xFFB4B4C8u);
    EXPECT_EQ(sky->GetLayers()[0]->GetDrawnVertices()[0].diffuse, 0x37000014u);
    EXPECT_EQ(sky->GetLayers()[1]->GetDrawnVertices()[0].diffuse, 0x00000014u);

    // From clock 8 on the weather fades out, and past 12 it changes to the clear one.
    Run(*sky, 32, 0.25f);
    EXPECT_FALSE(sky->GetWeather().fadingIn);
    // The clock stands at exactly 12: faded out completely, but not yet past the change.
    EXPECT_FLOAT_EQ(sky->GetWeather().blend, 0.0f);
    EXPECT_EQ(sky->GetWeather().index, 0);
    Run(*sky, 1, 0.25f);
    EXPECT_EQ(sky->GetWeather().index, 1);
    // One more frame after the change, in which the clear weather's values reach the ambient
    // colour and the layers: 80, 120, 200 and full alpha again.
    Run(*sky, 1, 0.25f);
    EXPECT_EQ(render->ambientColour, 0xFF5078C8u);
    for (const auto& layer : sky->GetLayers())
        EXPECT_EQ(layer->GetDrawnVertices()[0].diffuse, 0xFF000014u);

    const CPCloudGroup* a = sky->GetGroups().at("a.grp").get();
    const CPCloudGroup* b = sky->GetGroups().at("b.grp").get();
    // The outgoing group stays in the list while its clouds fade out, with the incoming group
    // behind it.
    EXPECT_EQ(sky->GetShownGroups(), (std::vector<CPCloudGroup*>{const_cast<CPCloudGroup*>(a),
                                                                 const_cast<CPCloudGroup*>(b)}));
    EXPECT_TRUE(a->hidden);
    EXPECT_TRUE(a->clouds[0].cloud->fadingOut);
    EXPECT_TRUE(b->visible);
    EXPECT_FLOAT_EQ(b->clouds[0].cloud->opacity, 255.0f);
}

TEST_F(SkyTestBase, WeatherChangesAtRandomButNeverToTheSameRecord)
{
    SkyscapeText text;
    text.keys = {Key(0)};
    text.groups = {"a.grp", "b.grp"};
    // Records 0 and 2 share "a.grp", so a change between them replaces the weather but not the
    // group.
    const std::string weather = "records 3\n" + WeatherRecordText("a.grp", 1, 2, 0.5f, 0, 1) +
                                WeatherRecordText("b.grp", 1, 2, 0.5f, 0, 0.5f) +
                                WeatherRecordText("a.grp", 1, 2, 0.5f, 0, 1);
    auto changes = [&](uint32_t seed)
    {
        // Seeded before Load, so that random draws made while loading repeat as well.
        plat::SeedRandom(seed);
        const auto sky = Load(text, weather);
        std::vector<int32_t> seen{sky->GetWeather().index};
        for (int i = 0; i < 400; ++i)
        {
            sky->Update(0.25f);
            // Only a differing index is recorded; a change to the same record would go unseen here
            // and shorten the list.
            if (sky->GetWeather().index != seen.back())
                seen.push_back(sky->GetWeather().index);
            // The weather clock runs four times as fast as the day.
            EXPECT_LE(sky->GetWeather().clock, sky->GetWeather().nextChange + 1.0f);
        }
        return seen;
    };
    const std::vector<int32_t> first = changes(5);
    // About 100 s of weather clock with changes every 1 to 3: many changes, each to another record.
    EXPECT_GT(first.size(), 30u);
    // The same seed must give the same sequence of weathers.
    EXPECT_EQ(first, changes(5));

    // Two records sharing a group keep it shown across the change.
    plat::SeedRandom(5);
    const auto sky = Load(text, weather);
    for (int i = 0; i < 400; ++i)
    {
        sky->Update(0.25f);
        ASSERT_FALSE(sky->GetShownGroups().empty());
        // Only two groups exist, so a longer list would mean that one of them is listed twice.
        EXPECT_LE(sky->GetShownGroups().size(), 2u);
        // The current weather's group is always the last entry, even when it was already shown for
        // the weather before.
        const CPCloudGroup* last = sky->GetShownGroups().back();
        EXPECT_EQ(last, sky->GetGroups().at(sky->GetWeather().current.groupName).get());
        EXPECT_TRUE(last->visible);
    }
}

TEST_F(SkyTestBase, ARunningLevelsLightRecordCarriesTheSun)
{
    SkyscapeText text;
    text.keys = {Key(1), Key(1)};
    text.layers = {SkyscapeLayer()};
    const auto sky = Load(text);
    // Constructing the level is enough for the sky to find it and use its light record.
    auto level = std::make_unique<CPLevel>();
    level->sunLight.type = plat::LightType::Directional;
    // A value the sky does not set: the device's light must equal the whole record, this range
    // included.
    level->sunLight.range = 3.0f;
    // The first frame only moves the layer; the sun's direction follows in the second.
    sky->Update(0.1f);
    sky->Update(0.1f);
    ExpectNear(level->sunLight.direction, {1, 0, 0}, 1e-5f);
    EXPECT_EQ(level->sunLight.diffuse, (plat::Color{100.0f / 256, 100.0f / 256, 100.0f / 256, 0}));
    plat::Light applied;
    ASSERT_EQ(device.GetLight(0, applied), plat::kOk);
    EXPECT_EQ(applied, level->sunLight);
    EXPECT_EQ(sky->GetSunLight().direction, (plat::Vector3{0, 0, 0})); // the sky's own is unused
    level.reset();
}

// No layer means no sun, so the lamp takes slot 0 alone. The lights must still be applied and the
// list emptied, or they would pile up from frame to frame.
TEST_F(SkyTestBase, WithoutLayersTheFramesLightsAreStillApplied)
{
    SkyscapeText text;
    text.keys = {Key(0)};
    const auto sky = Load(text);
    plat::Light lamp;
    lamp.type = plat::LightType::Spot;
    render->AddLight(lamp);
    sky->Update(0.1f);
    plat::Light light;
    ASSERT_EQ(device.GetLight(0, light), plat::kOk);
    EXPECT_EQ(light.type, plat::LightType::Spot);
    EXPECT_TRUE(device.IsLightEnabled(0));
    EXPECT_FALSE(device.IsLightEnabled(1));
    EXPECT_EQ(render->GetLightCount(), 0);
}

TEST_F(SkyTestBase, BadSkyscapesNeverCrashOrHang)
{
    struct Case
    {
        const char* name;
        std::string skyscape;
        std::string weather;
    };
    // A sound skyscape from which the broken variants below are copied, each differing only in
    // what it tests.
    SkyscapeText good;
    good.keys = {Key(1), Key(1)};
    good.layers = {SkyscapeLayer()};
    good.groups = {"a.grp"};
    const std::string oneWeather = "records 1\n" + WeatherRecordText("a.grp", 2, 4, 0.5f, 1, 1);

    SkyscapeText zeroes = good;
    // A rate of change is a difference divided by the duration, so 0 is the value that could bring
    // infinities into the current colours.
    zeroes.keys[0].duration = 0.0f;
    zeroes.keys[1].channel = 9;
    zeroes.keys[1].layers = {"0 5 1 0"};
    SkyscapeText oneRing = good;
    oneRing.rings = 1;
    for (SkyscapeKey& key : oneRing.keys)
        key.rings = {"1 2 3"};

    const Case cases[] = {
        {"empty file", "", ""},
        {"header only", "a 1\nb 0\nc 10\nd 1\ne 16\nf 0 0 0\n", ""},
        {"no weather", good.Text(), ""},
        {"one weather", good.Text(), oneWeather},
        {"weathers that never change", good.Text(),
         "records 2\n" + WeatherRecordText("a.grp", 0, 0, 0, 1, 1) +
             WeatherRecordText("none.grp", 0, 0, 0, 0, -1)},
        {"zero durations, channel and effect out of range", zeroes.Text(), oneWeather},
        {"one ring", oneRing.Text(), oneWeather},
        {"huge counts",
         "a 1\nb 0\nc 10\nd 1\ne 16\nf 0 0 0\ng x\nh y\nrings 2000000000\nkeys 2000000000\n"
         "layers 2000000000\ni a\nj b\ngroups 2000000000\nk w\n1\n2\n3\n4\n5\n6\n7\n8\n",
         "records 2000000000\n"},
    };
    for (const Case& c : cases)
    {
        // Both files are written for each case, even when empty; otherwise the weather of the
        // previous case would still be on disk.
        Write("Data/Clouds/sky.txt", c.skyscape);
        Write("Data/Clouds/weather.txt", c.weather);
        auto sky = std::make_unique<CPSky>();
        sky->Load("sky.txt");
        // 20 s in all, enough to go through both 10 s keyframes and round again.
        for (int i = 0; i < 200; ++i)
            sky->Update(0.1f);
        // A division by zero in durations, ring steps or scales would show up as NaN or infinity
        // in the positions or colours.
        for (const CPVertex& vertex : sky->GetDrawnVertices())
            ASSERT_TRUE(std::isfinite(vertex.position.x)) << c.name;
        for (const auto& layer : sky->GetLayers())
            for (const CPVertex& vertex : layer->GetDrawnVertices())
                ASSERT_TRUE(std::isfinite(vertex.position.x) && std::isfinite(vertex.position.z))
                    << c.name;
        const CPSkyKeyframe& current = sky->GetDay().current;
        for (const plat::Vector3& ring : current.rings)
            ASSERT_TRUE(std::isfinite(ring.x)) << c.name;
        ASSERT_TRUE(std::isfinite(current.sun.x)) << c.name;
        // The layer count is limited to 8, even where the file asks for 2000000000.
        EXPECT_LE(sky->GetLayers().size(), 8u) << c.name;
    }
}

TEST_F(SkyTestBase, UnreadableSkyscapeLeavesAnEmptySkyThatIsNeverDrawn)
{
    auto sky = std::make_unique<CPSky>();
    sky->Load("missing.txt");
    // The name is kept although nothing could be read, and effect 1 is there because it does not
    // come from the skyscape.
    EXPECT_EQ(sky->GetSkyscapeName(), "missing.txt");
    EXPECT_NE(sky->GetEffect(1), nullptr);
    EXPECT_EQ(sky->GetEffect(0), nullptr);
    EXPECT_TRUE(sky->GetSourceVertices().empty());
    EXPECT_TRUE(sky->GetDay().keyframes.empty());
    device.ClearLog();
    render->AddLight(plat::Light());
    sky->Update(0.1f);
    EXPECT_TRUE(device.Calls().empty());
    // Update returns before it touches the lights, so the added one is still waiting in the list.
    EXPECT_EQ(render->GetLightCount(), 1);
}

TEST_F(SkyTestBase, RenderManagerBuildsTheFullSkyForTheDemoSkyscape)
{
    const std::filesystem::path demo = std::filesystem::path(BRELOCK_SOURCE_DIR) / "demodata";
    // The demo files are laid over the fixture's folder, replacing files of the same name that
    // SetUp wrote.
    std::filesystem::copy(demo, root,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    // The factory is installed for this one load only. Left in place, it would also serve the
    // second LoadSkyscape below, which has to end up with the empty sky, and every later test.
    SetSkyFactory(&CPSky::Create);
    render->LoadSkyscape(1);
    SetSkyFactory(nullptr);
    const auto* sky = dynamic_cast<const CPSky*>(render->GetSky());
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->GetDay().keyframes.size(), 4u);
    EXPECT_EQ(sky->GetDay().keyframe, 1);
    EXPECT_EQ(sky->GetLayers().size(), 2u);
    EXPECT_EQ(sky->GetGroups().size(), 2u);
    EXPECT_EQ(sky->GetWeatherList().records.size(), 3u);
    EXPECT_EQ(sky->GetShownGroups().size(), 1u);
    EXPECT_EQ(sky->GetGroups().at("cloudy_sky.txt")->clouds.size(), 3u);
    EXPECT_EQ(sky->GetGroups().at("clear_sky.txt")->clouds[0].cloud->puffs.size(), 4u);
    EXPECT_NE(sky->GetEffect(0), nullptr);
    EXPECT_NE(sky->GetLayers()[1]->GetEffect(0), nullptr);
    // Nothing was reported during the load.
    EXPECT_TRUE(reports.empty());

    // 600 frames of a sixtieth of a second are 10 s, long enough for the sun to move but not for a
    // keyframe change.
    for (int i = 0; i < 600; ++i)
        render->UpdateSky(1.0f / 60.0f);
    EXPECT_EQ(sky->GetDay().keyframe, 1); // 10 s of a 60 s keyframe
    EXPECT_NE(SunPosition[2], 0.0f);
    EXPECT_EQ(device.Calls().back().kind, plat::CallKind::Clear);
    render->LoadSkyscape(2); // no factory: the empty sky takes the old one's place
    EXPECT_EQ(dynamic_cast<const CPSky*>(render->GetSky()), nullptr);
}
