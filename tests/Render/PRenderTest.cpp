/*
 * Checks the render manager against a device that logs the calls it receives. The tests set public
 * fields or settings, call one operation and compare the logged calls, draws or device states with
 * worked-out values. They cover the default scene state, texture filtering, lights, fades, screen
 * projection, the render queue, the blur grid, the sky and the loading screen. The log grows until
 * ClearLog, so tests that look at one step clear it first or use a fresh device.
 */
#include "RenderFixture.h"

#include "core/PErrorLog.h"

#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

using plat::CallKind;
using plat::RenderState;
using plat::SamplerState;
using plat::StageState;

namespace
{

using Entry = std::tuple<CallKind, uint32_t, uint32_t, uint32_t>;

// Render states belong to no stage or sampler, so their index is 0, as in the logged call.
Entry Rs(RenderState state, uint32_t value)
{
    return {CallKind::RenderState, 0, static_cast<uint32_t>(state), value};
}
Entry Ts(uint32_t stage, StageState state, uint32_t value)
{
    return {CallKind::StageState, stage, static_cast<uint32_t>(state), value};
}
Entry Ss(uint32_t sampler, SamplerState state, uint32_t value)
{
    return {CallKind::SamplerState, sampler, static_cast<uint32_t>(state), value};
}

// Reduces the log to values that compare with ==. Matrices, materials and lights do not fit in an
// entry and have to be checked on the calls themselves.
std::vector<Entry> Entries(const plat::Device& device)
{
    std::vector<Entry> entries;
    for (const plat::DeviceCall& call : device.Calls())
        entries.emplace_back(call.kind, call.index, call.state, call.value);
    return entries;
}

// The x component serves as a label by which a test recognises the light later.
plat::Light DirectionalLight(float x)
{
    plat::Light light;
    light.type = plat::LightType::Directional;
    light.direction = {x, 0.0f, -1.0f};
    return light;
}

} // namespace

TEST_F(RenderTest, InitSceneRecordsTheDefaultState)
{
    // Set before InitScene because both colours must appear in the states it records.
    render->ambientColour = 0xFF7F7F7F;
    render->fogColour = 0xFF102030;
    render->InitScene();

    // The same number stands for different things depending on the state it is written to: 1 is
    // both off and wrap, 2 is both lin and the view transform.
    const uint32_t t = 2, d = 0, c = 1, mod = 4, off = 1, wrap = 1, clamp = 3, lin = 2;
    const uint32_t view = 2, projection = 3;
    const std::vector<Entry> expected = {
        {CallKind::Transform, view, 0, 0},
        {CallKind::Transform, projection, 0, 0},
        Rs(RenderState::SpecularEnable, 0),
        Rs(RenderState::Lighting, 1),
        Rs(RenderState::AlphaBlendEnable, 0),
        Rs(RenderState::ZEnable, 1),
        Rs(RenderState::ZWriteEnable, 1),
        Rs(RenderState::SrcBlend, 5),
        Rs(RenderState::DestBlend, 6),
        Ss(0, SamplerState::MagFilter, lin),
        Ss(0, SamplerState::MinFilter, lin),
        Ss(0, SamplerState::MipFilter, lin),
        Ss(1, SamplerState::MagFilter, lin),
        Ss(1, SamplerState::MinFilter, lin),
        Ss(1, SamplerState::MipFilter, lin),
        Ts(0, StageState::ColorOp, mod),
        Ts(0, StageState::ColorArg1, t),
        Ts(0, StageState::ColorArg2, d),
        Ss(0, SamplerState::AddressU, wrap),
        Ss(0, SamplerState::AddressV, wrap),
        Ts(0, StageState::AlphaOp, off),
        Ts(0, StageState::AlphaArg1, t),
        Ts(0, StageState::AlphaArg2, d),
        Rs(RenderState::ZFunc, 4),
        Rs(RenderState::DitherEnable, 1),
        Rs(RenderState::Clipping, 1),
        Rs(RenderState::CullMode, 3),
        Rs(RenderState::Ambient, 0xFF7F7F7F),
        {CallKind::Fvf, 0, 0, 0x2D2},
        Ts(1, StageState::ColorOp, off),
        Ts(1, StageState::AlphaOp, off),
        Ts(1, StageState::ColorArg1, t),
        Ts(1, StageState::ColorArg2, c),
        Ts(1, StageState::AlphaArg1, t),
        Ts(1, StageState::AlphaArg2, c),
        Ss(1, SamplerState::AddressU, clamp),
        Ss(1, SamplerState::AddressV, clamp),
        Ts(2, StageState::ColorOp, off),
        Ts(2, StageState::AlphaOp, off),
        {CallKind::Material, 0, 0, 0},
        Rs(RenderState::DiffuseMaterialSource, 0),
        Rs(RenderState::SpecularMaterialSource, 0),
        Rs(RenderState::AmbientMaterialSource, 0),
        Rs(RenderState::FogEnable, 0),
        Rs(RenderState::FogVertexMode, 3),
        Rs(RenderState::FogDensity, 0),
        Rs(RenderState::FogStart, 0x42480000), // 50.0f
        Rs(RenderState::FogEnd, 0x43340000),   // 180.0f: distance 200 less a tenth
        Rs(RenderState::FogColor, 0xFF102030),
    };
    // The comparison covers order and number as well as values, so adding, dropping or moving a
    // call in InitScene means changing the table too.
    EXPECT_EQ(Entries(device), expected);

    const auto& calls = device.Calls();
    EXPECT_FLOAT_EQ(calls[0].matrix.m[3][2], 14.5f); // eye 14.5 in front of the origin
    EXPECT_FLOAT_EQ(calls[1].matrix.m[1][1], 1.0f / std::tan(1.0995574f / 2.0f));
    // The horizontal scale is the vertical one divided by the 4:3 aspect ratio, hence the factor
    // 0.75.
    EXPECT_FLOAT_EQ(calls[1].matrix.m[0][0], 0.75f / std::tan(1.0995574f / 2.0f));
    // 39 is the position of the material entry in the table above, counted from 0; it shifts when
    // a call is added before it.
    const plat::Material& material = calls[39].material;
    EXPECT_FLOAT_EQ(material.specular.r, 0.3f);
    EXPECT_FLOAT_EQ(material.power, 10.0f);

    // The screen camera maps pixels of the 640 x 480 screen, y downwards, under key 195.
    const auto& queue = render->GetRenderQueue();
    ASSERT_EQ(queue.count(195), 1u);
    const auto* camera = queue.at(195).object.As<CPBaseCamera>();
    ASSERT_NE(camera, nullptr);
    const plat::Matrix& ortho = camera->view;
    // A point is a row vector times this matrix. Pixel (320, 480) gives x = 320 * 2 / 640 - 1 = 0
    // and y = -480 * 2 / 480 + 1 = -1, the middle of the bottom edge.
    const float expectedOrtho[4][4] = {
        {2.0f / 640.0f, 0, 0, 0}, {0, -2.0f / 480.0f, 0, 0}, {0, 0, 1, 0}, {-1, 1, 0, 1}};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(ortho.m[r][k], expectedOrtho[r][k]) << r << "," << k;
}

TEST_F(RenderTest, AnisotropyFollowsTheSetting)
{
    const struct
    {
        float aniso;
        uint32_t filter;
        // The setting is a fraction of 16: 0.5 gives 8. The result is held between 1 and 16, so
        // 3.0 gives 16, and 0.01, which would be 0.16, gives 1.
        uint32_t maxAnisotropy; // 0: not set
    } cases[] = {{0.0f, 2, 0}, {0.5f, 3, 8}, {3.0f, 3, 16}, {0.01f, 3, 1}};
    for (const auto& c : cases)
    {
        // A new device for each case, so that a maximum set by an earlier case cannot be read
        // where none should be set.
        plat::Device fresh;
        render->SetDevice(&fresh);
        cfg::aniso = c.aniso;
        render->ApplyTextureFiltering();
        EXPECT_EQ(fresh.GetSamplerState(0, SamplerState::MinFilter), c.filter) << c.aniso;
        EXPECT_EQ(fresh.GetSamplerState(0, SamplerState::MipFilter), 2u) << c.aniso;
        // Only sampler 0 becomes anisotropic; sampler 1 stays linear whatever the setting.
        EXPECT_EQ(fresh.GetSamplerState(1, SamplerState::MinFilter), 2u) << c.aniso;
        EXPECT_EQ(fresh.GetSamplerState(0, SamplerState::MaxAnisotropy), c.maxAnisotropy)
            << c.aniso;
    }
    // The last fresh device is gone by now, and the manager must not keep pointing to it.
    render->SetDevice(&device);
}

TEST_F(RenderTest, LightsAreAppliedOncePerFrameAndCappedAtThirty)
{
    render->ApplyLights(); // nothing queued: all thirty switched off
    for (uint32_t i = 0; i < 30; ++i)
        EXPECT_FALSE(device.IsLightEnabled(i));
    // One call per light slot and nothing else.
    EXPECT_EQ(device.Calls().size(), 30u);

    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(render->AddLight(DirectionalLight(static_cast<float>(i))));
    EXPECT_FALSE(render->AddLight(DirectionalLight(99.0f))); // the 31st is dropped
    EXPECT_EQ(render->GetLightCount(), 30);

    device.ClearLog();
    render->ApplyLights();
    // Applying empties the queue, so lights have to be added again for each frame.
    EXPECT_EQ(render->GetLightCount(), 0);
    for (uint32_t i = 0; i < 30; ++i)
        EXPECT_TRUE(device.IsLightEnabled(i)) << i;
    plat::Light light;
    ASSERT_EQ(device.GetLight(29, light), plat::kOk);
    // Slot 29 holds the last light accepted, not the one with 99 that was refused.
    EXPECT_EQ(light.direction.x, 29.0f);
    EXPECT_EQ(render->GetLastDirectionalLight().direction.x, 29.0f);
    // With all thirty slots in use no light may be switched off, not even for a moment before it
    // is switched on again.
    for (const plat::DeviceCall& call : device.Calls())
        EXPECT_FALSE(call.kind == CallKind::LightEnable && call.value == 0);

    // A light left at its defaults is not directional. It takes slot 0, and the slots used by the
    // frame before are switched off.
    plat::Light point;
    render->AddLight(point);
    render->ApplyLights();
    EXPECT_TRUE(device.IsLightEnabled(0));
    EXPECT_FALSE(device.IsLightEnabled(1));
    EXPECT_EQ(render->GetLastDirectionalLight().direction.x, 29.0f); // a point light is no sun
}

TEST_F(RenderTest, FadeIsClampedToItsMaximum)
{
    const struct
    {
        int32_t maximum;
        float request;
        // The request is a fraction of the maximum: 0.5 * 255 = 127.5. Requests below 0 or above 1
        // end at 0 or at the maximum, and a maximum of 0 leaves no fade at all.
        float expected;
    } cases[] = {{255, -2.0f, 0.0f}, {255, 5.0f, 255.0f}, {255, 0.5f, 127.5f}, {0, 0.7f, 0.0f}};
    for (const auto& c : cases)
    {
        render->fadeMaximum = c.maximum;
        render->SetFade(c.request);
        EXPECT_FLOAT_EQ(render->fade, c.expected) << c.request;
    }
}

TEST_F(RenderTest, MotionBlurIsOffWheneverItsAmountIsZero)
{
    const struct
    {
        int32_t flag;
        float amount;
        uint8_t alpha;
        // A zero amount clears the flag, but an amount above zero does not set it, as the last
        // case shows.
        int32_t expectedFlag;
    } cases[] = {{1, 0.3f, 150, 1}, {1, 0.0f, 255, 0}, {0, 0.0f, 255, 0}, {0, 0.5f, 200, 0}};
    for (const auto& c : cases)
    {
        render->SetMotionBlurState(c.flag, c.amount, c.alpha);
        EXPECT_EQ(render->motionBlur, c.expectedFlag) << c.flag << " " << c.amount;
        // Amount and alpha are stored as given, even when the flag is cleared.
        EXPECT_EQ(render->motionBlurAmount, c.amount);
        EXPECT_EQ(render->effectAlpha, c.alpha);
    }
}

TEST_F(RenderTest, ProjectToScreenRefusesPointsBehindTheEye)
{
    const plat::Matrix view = plat::MatrixLookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
    // The eye is at z = -10 looking along +z, so w of a point is its z + 10: 10 for the origin, 0
    // at the eye and -10 for the point at z = -20.
    render->viewProjection = view * plat::MatrixPerspectiveFovLH(1.0f, 4.0f / 3.0f, 1.0f, 100.0f);
    plat::Vector3 screen;
    ASSERT_TRUE(render->ProjectToScreen({0, 0, 0}, screen));
    // The point looked at lands in the middle of the 640 x 480 screen.
    EXPECT_FLOAT_EQ(screen.x, 320.0f);
    EXPECT_FLOAT_EQ(screen.y, 240.0f);
    EXPECT_EQ(screen.z, 0.0f);

    // At the eye and behind it w is 0 or negative: not on screen, and not a mirrored point.
    for (const plat::Vector3& point : {plat::Vector3{0, 0, -10}, plat::Vector3{1, 1, -20}})
    {
        EXPECT_FALSE(render->ProjectToScreen(point, screen));
        // The result must stay finite even at the eye, where dividing by w would be a division by
        // zero.
        EXPECT_TRUE(std::isfinite(screen.x));
        // Negative coordinates keep the point off the screen even for a caller that ignores the
        // return value.
        EXPECT_LT(screen.x, 0.0f);
        EXPECT_LT(screen.y, 0.0f);
    }
}

TEST_F(RenderTest, RenderQueueSlotsCountTheirUses)
{
    CPBaseCamera first, second;
    render->AddToRenderQueue(19, CPRef(&first));
    render->AddToRenderQueue(19, CPRef(&second));
    plat::Matrix matrix = plat::MatrixTranslation(1, 2, 3);
    render->SetQueueMatrix(19, matrix);
    render->SetQueueMatrix(16, matrix);
    const auto& queue = render->GetRenderQueue();
    ASSERT_EQ(queue.size(), 2u);
    const CPQueueSlot& slot = queue.at(19);
    // Two objects added and one matrix set under key 19; each counts as a use.
    EXPECT_EQ(slot.useCount, 3);
    // The second object replaces the first under the same key, and setting the matrix leaves it in
    // place.
    EXPECT_EQ(slot.object.Get(), &second);
    EXPECT_TRUE(slot.hasMatrix);
    EXPECT_EQ(slot.matrix, matrix);
    // Setting a matrix creates the slot if there is none, so whoever walks the queue must expect
    // slots without an object.
    EXPECT_FALSE(queue.at(16).object.IsValid());
    EXPECT_EQ(queue.begin()->first, 16); // ascending keys
    // Drop the queue's holds before the cameras go.
    render.reset();
}

TEST_F(RenderTest, LinesKeepPositionAndColour)
{
    render->AddLine(0xFFFF0000, {1, 2, 3}, {4, 5, 6});
    ASSERT_TRUE(render->HasLines());
    // A line is stored as two vertices, its start and then its end.
    ASSERT_EQ(render->GetLines().size(), 2u);
    EXPECT_EQ(render->GetLines()[1].position, (plat::Vector3{4, 5, 6}));
    EXPECT_EQ(render->GetLines()[0].diffuse, 0xFFFF0000u);
}

TEST_F(RenderTest, ScreenGridPointsAwayFromTheCentre)
{
    // A 2 x 1 grid: three columns of vertices, two rows.
    CPScreenVertex vertices[6];
    plat::Vector2 directions[6];
    for (int i = 0; i < 6; ++i)
    {
        // Vertices run row by row: index = row * 3 + column, with 320 between columns and 480
        // between rows.
        vertices[i].x = static_cast<float>(i % 3) * 320.0f;
        vertices[i].y = static_cast<float>(i / 3) * 480.0f;
        // 7 is a value the update would not produce, so it shows whether a direction was written.
        directions[i] = {7.0f, 7.0f};
    }
    render->SetScreenGrid(vertices, directions, 2, 1);
    cfg::blur = 0;
    render->UpdateScreenGrid(0.0f);
    // With blur switched off the grid is not touched.
    EXPECT_EQ(directions[0], (plat::Vector2{7.0f, 7.0f}));

    cfg::blur = 1;
    render->UpdateScreenGrid(1.0f); // centre (320, 480)
    // Vertex 4 lies exactly on the centre. Its offset has no length, and the result must be zero,
    // not a division by zero.
    EXPECT_EQ(directions[4], (plat::Vector2{0.0f, 0.0f}));
    // Vertex 3 at (0, 480) is 320 to the left of the centre, which normalises to -1; vertex 1 at
    // (320, 0) is straight above it and gives -1 in y.
    EXPECT_FLOAT_EQ(directions[3].x, -1.0f);
    EXPECT_FLOAT_EQ(directions[1].y, -1.0f);
    // Vertex 0 is offset by (-320, -480), about 576.9 long, so x is about -0.555.
    EXPECT_NEAR(directions[0].x, -320.0f / std::hypot(320.0f, 480.0f), 1e-6f);
}

namespace
{

// The sky factory takes no arguments, so the event list is reached through this pointer. It must
// be set for as long as a RecordingSky can be made, used or destroyed.
std::vector<std::string>* skyEvents = nullptr;

class RecordingSky : public IPSky
{
  public:
    RecordingSky() { skyEvents->push_back("made"); }
    ~RecordingSky() override { skyEvents->push_back("destroyed"); }
    void Load(const std::string& fileName) override
    {
        // The base class keeps the name that GetSkyscapeName returns, so it has to be called as
        // well.
        IPSky::Load(fileName);
        skyEvents->push_back("load " + fileName);
    }
    void Update(float frameStep) override
    {
        // The step is logged in whole thousandths: 0.016 becomes "update 16".
        skyEvents->push_back("update " + std::to_string(static_cast<int>(frameStep * 1000)));
    }
};

} // namespace

TEST_F(RenderTest, LoadSkyscapeReplacesTheSky)
{
    std::vector<std::string> events;
    skyEvents = &events;
    EXPECT_EQ(render->GetSky(), nullptr);
    render->UpdateSky(0.02f); // no sky yet: no harm

    // Without a sky module the level still gets a sky: the empty one, given its skyscape.
    render->LoadSkyscape(1);
    ASSERT_NE(render->GetSky(), nullptr);
    EXPECT_EQ(render->GetSky()->GetSkyscapeName(), "skyscape1.txt");
    render->UpdateSky(0.02f);

    SetSkyFactory([]() -> std::unique_ptr<IPSky> { return std::make_unique<RecordingSky>(); });
    render->LoadSkyscape(3);
    EXPECT_EQ(render->GetSky()->GetSkyscapeName(), "skyscape3.txt");
    render->UpdateSky(0.016f);
    render->LoadSkyscape(4);
    // Destroys the last sky while the event list can still take its "destroyed"; clearing the
    // pointer first would make the destructor write through null.
    render.reset();
    SetSkyFactory(nullptr);
    skyEvents = nullptr;
    // The old sky is destroyed before its successor is made, so two never exist at the same time.
    const std::vector<std::string> expected = {
        "made", "load skyscape3.txt", "update 16", "destroyed",
        "made", "load skyscape4.txt", "destroyed"};
    EXPECT_EQ(events, expected);
}

TEST_F(RenderTest, LoadingScreenDrawsPictureAndBar)
{
    // Only the background picture is provided; the bar has no texture file.
    CopyFixture("images/rgb6x4.jpg", "Data/Textures/back2.jpg");
    const struct
    {
        int32_t percent;
        float right;
    } cases[] = {{100, 1024.0f}, {0, 0.0f}, {50, 512.0f}};
    for (const auto& c : cases)
    {
        device.ClearLog();
        render->DrawLoadingScreen(c.percent);
        // The background is drawn first and the bar over it.
        ASSERT_EQ(device.Draws().size(), 2u);
        const plat::DrawRecord& bar = device.Draws()[1];
        ASSERT_EQ(bar.vertices.size(), 4 * sizeof(CPScreenVertex));
        CPScreenVertex corners[4];
        std::memcpy(corners, bar.vertices.data(), sizeof corners);
        // The bar's right edge is 1024 * percent / 100, so 50 gives 512 and 0 gives a bar with no
        // width that is still drawn.
        EXPECT_FLOAT_EQ(corners[0].x, c.right) << c.percent;
        // The bar fills the bottom 10 rows, 758 to 768.
        EXPECT_EQ(corners[0].y, 758.0f);
        EXPECT_EQ(corners[1].y, 768.0f);
        EXPECT_EQ(corners[2].x, 0.0f);
        // The texture coordinate grows with the bar, so the texture repeats along it and is not
        // stretched.
        EXPECT_EQ(corners[0].u, static_cast<float>(c.percent));
        EXPECT_EQ(bar.fvf, plat::kFvfScreenVertex);
        EXPECT_EQ(bar.type, plat::PrimitiveType::TriangleStrip);
        EXPECT_EQ(device.Calls().back().kind, CallKind::Present);
    }
    // Clearing the log does not reset the present count, which covers all three cases.
    EXPECT_EQ(device.GetPresentCount(), 3u);
    // The picture was loaded once and kept; the missing bar texture stays null.
    ASSERT_NE(render->GetLoadingBackground(), nullptr);
    EXPECT_EQ(device.Draws()[0].texture0, render->GetLoadingBackground());
    EXPECT_EQ(render->GetLoadingBar(), nullptr);
    CPScreenVertex background[4];
    std::memcpy(background, device.Draws()[0].vertices.data(), sizeof background);
    // Half a pixel less than 640.
    EXPECT_EQ(background[1].x, 639.5f);
    EXPECT_EQ(background[1].v, 0.75f);
}

TEST_F(RenderTest, LoadingScreenReportsATextureItCannotCreate)
{
    // The file exists but cannot be decoded. That is reported, while the missing bar texture is
    // not, hence the single report.
    Write("Data/Textures/back2.jpg", "not a picture");
    std::vector<std::string> reports;
    GetErrorLog()->SetSink([&](int32_t, const std::string& text) { reports.push_back(text); });
    render->DrawLoadingScreen(10);
    // The sink refers to a local vector, so it is removed before the vector goes out of scope.
    GetErrorLog()->SetSink({});
    ASSERT_EQ(reports.size(), 1u);
    // A match at position 0 means that the report starts with this text; the number after it is
    // left open because it changes with the source.
    EXPECT_EQ(reports[0].rfind("DXError if Render/PRender on line ", 0), 0u) << reports[0];
    EXPECT_NE(reports[0].find("GFX_INVALID_DATA"), std::string::npos);
    EXPECT_EQ(render->GetLoadingBackground(), nullptr);
    EXPECT_EQ(device.Draws().size(), 2u); // drawing goes on without the picture
}
