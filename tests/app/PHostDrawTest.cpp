#include "app/PHost.h"
#include "app/PHostEngine.h"

#include "DynamicSky/PSkyInterface.h"
#include "Render/PRenderObject.h"
#include "core/PGameObject.h"
#include "core/PObjectList.h"
#include "core/PSettings.h"
#include "game/PLevel.h"
#include "platform/gfx/Device.h"
#include "tests/core/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

namespace
{
// A square of side 1 with its first corner at the origin.
void Square(CPRenderObject& part)
{
    std::vector<CPVertex> vertices(4);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (size_t i = 0; i < 4; ++i)
        vertices[i].position = {corners[i][0], corners[i][1], 0.0f};
    part.SetGeometry(vertices, {0, 1, 2, 0, 2, 3});
}

const CPVertex& FirstVertex(const plat::DrawRecord& draw)
{
    return *reinterpret_cast<const CPVertex*>(draw.vertices.data() +
                                              (draw.indices[0] - draw.minIndex) * draw.stride);
}
// Runs `body` in a child process whose reads file permissions bind: the caller's own user, or
// the ordinary user "nobody" when the caller is root (given `folder` first, root may read any
// file). Answers what `body` answered, or -1 when the child could not be set up.
int RunBoundByPermissions(const std::filesystem::path& folder, const std::function<int()>& body)
{
    constexpr uid_t kNobody = 65534;
    const bool root = ::geteuid() == 0;
    if (root)
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0)
                return -1;
    if (root && ::chown(folder.c_str(), kNobody, kNobody) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0)
    {
        if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(255);
        ::_exit(body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}
} // namespace

// brelock-host in a game folder of its own, with two objects of two materials made the way a
// resource loader makes them, for a script to place and draw.
class HostDrawTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        folder.Write("Data/Effects/flat.fx", "technique Flat { pass P0 {} }");
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.Path(""));
        engine = std::make_unique<CPHostEngine>();
        engine->device.CaptureDrawData(true);
        for (int i = 0; i < 2; ++i)
        {
            objects[i] = std::make_unique<CPGameObject>(i == 0 ? "left" : "right");
            auto* part = new CPRenderObject(objects[i].get()); // owned by the object
            Square(*part);
            part->SetMaterial(engine->materials.GetMaterial(17 + i, "flat.fx", {}));
            objects[i]->SetDrawable(part, CPGameObject::kMeshNode);
        }
    }

    void TearDown() override
    {
        for (auto& object : objects)
            object.reset();
        engine.reset();
        std::filesystem::current_path(previous);
        cfg::ResetToDefaults();
    }

    int Run(const std::string& script, int32_t frames, bool stats)
    {
        folder.Write("place.lua", script);
        CPHostOptions options;
        options.script = "place.lua";
        options.frames = frames;
        options.stats = stats;
        options.skyscape = skyscape;
        options.strict = strict;
        return RunHost(options, *engine, errors, report);
    }

    std::string Names() const
    {
        return "local left = StringToPointer('" + ObjectToText(objects[0].get()) +
               "')\nlocal right = StringToPointer('" + ObjectToText(objects[1].get()) + "')\n";
    }

    TempFolder folder;
    std::filesystem::path previous;
    std::unique_ptr<CPHostEngine> engine;
    std::unique_ptr<CPGameObject> objects[2];
    int32_t skyscape = -1;
    bool strict = false;
    std::ostringstream errors;
    std::ostringstream report;
};

TEST_F(HostDrawTest, AFrameDrawsWhatTheScriptPlaced)
{
    ASSERT_EQ(Run(Names() + R"(
SetPTransformation(left, -4, 0, 0, 0, 0, 0)
SetPTransformation(right, 3, 2, 1, 0, 0, 0)
function OnFrame(step)
    DrawDynamicObject(left)
    DrawDynamicObject(right)
end
)",
                  1, false),
              0)
        << errors.str();

    const std::vector<plat::DrawRecord>& draws = engine->device.Draws();
    ASSERT_EQ(draws.size(), 2u);
    for (const plat::DrawRecord& draw : draws)
    {
        EXPECT_TRUE(draw.indexed);
        EXPECT_EQ(draw.primitiveCount, 2u);
        EXPECT_EQ(draw.fvf, plat::kFvfVertex48);
    }
    EXPECT_EQ(FirstVertex(draws[0]).position.x, -4.0f);
    EXPECT_EQ(FirstVertex(draws[1]).position.x, 3.0f);
    EXPECT_EQ(FirstVertex(draws[1]).position.z, 1.0f);
    EXPECT_EQ(engine->device.GetPresentCount(), 1u);
    EXPECT_TRUE(report.str().empty());
}

TEST_F(HostDrawTest, StatsReportTheAverageFrame)
{
    ASSERT_EQ(Run(Names() + R"(
local frame = 0
function OnFrame(step)
    frame = frame + 1
    DrawDynamicObject(left)
    if frame % 2 == 0 then DrawDynamicObject(right) end
end
)",
                  4, true),
              0)
        << errors.str();

    const std::string text = report.str();
    EXPECT_NE(text.find("frames: 4\n"), std::string::npos) << text;
    EXPECT_NE(text.find("batches per frame: 1.50\n"), std::string::npos) << text;
    EXPECT_NE(text.find("triangles per frame: 3.00\n"), std::string::npos) << text;
    EXPECT_NE(text.find("vertices per frame: 6.00\n"), std::string::npos) << text;
    EXPECT_NE(text.find("engine ms per frame: "), std::string::npos) << text;
}

// Each frame runs a started level's race after the physics, and the stats give both their time.
TEST_F(HostDrawTest, FramesRunTheRaceAndTheStatsTimeItAndThePhysics)
{
    auto* level = new CPLevel; // the current level, which the run deletes when it ends
    level->loadSeconds = 0.25;
    level->levelTimeLeft = 600.0f;
    level->Start();
    level->updateTime = true;
    ASSERT_EQ(Run("function OnFrame(step) end", 3, true), 0) << errors.str();

    EXPECT_EQ(GetCurrentLevel(), nullptr);
    EXPECT_FLOAT_EQ(engine->gameData.raceTime, 3.0f / 60.0f) << "the race clock ran each frame";
    const std::string text = report.str();
    EXPECT_NE(text.find("physics ms per frame: "), std::string::npos) << text;
    EXPECT_NE(text.find("race update ms per frame: "), std::string::npos) << text;
    EXPECT_NE(text.find("first level load ms: 250.0\n"), std::string::npos) << text;
    const size_t first = text.find("first frame ms after the first level load: ");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_GT(std::stod(text.substr(first + 43)), 0.0) << "the first frame was timed";
}

// A device lost before a frame is reset before it draws: the device objects let go of what the
// reset cannot keep and make it again.
TEST_F(HostDrawTest, ALostDeviceIsResetBeforeTheFrameIsDrawn)
{
    engine->device.MarkLost();
    ASSERT_EQ(Run(Names() + "function OnFrame(step) DrawDynamicObject(left) end", 2, false), 0)
        << errors.str();
    EXPECT_FALSE(engine->device.IsLost());
    EXPECT_EQ(engine->device.GetResetCount(), 1u);
    EXPECT_EQ(engine->device.GetPresentCount(), 2u);
    EXPECT_EQ(engine->device.Draws().size(), 1u);
}

// With a level's sky the frame is still one scene: the sky (lit by its sun, ending with a depth
// clear) first, then the render list, then the frame is presented.
TEST_F(HostDrawTest, TheSkyIsDrawnFirstInTheFramesOneScene)
{
    std::filesystem::copy(std::filesystem::path(BRELOCK_SOURCE_DIR) / "demodata", folder.Path(""),
                          std::filesystem::copy_options::recursive);
    skyscape = 1;
    ASSERT_EQ(Run(Names() + R"(
SetPTransformation(left, -4, 0, 0, 0, 0, 0)
function OnFrame(step) DrawDynamicObject(left) end
)",
                  2, true),
              0)
        << errors.str();
    SunPosition[0] = SunPosition[1] = SunPosition[2] = 0.0f;

    using plat::CallKind;
    const std::vector<plat::DeviceCall>& calls = engine->device.Calls();
    const auto count = [&](CallKind kind)
    { return std::count_if(calls.begin(), calls.end(), [&](auto& c) { return c.kind == kind; }); };
    EXPECT_EQ(count(CallKind::BeginScene), 1) << "the log holds the last frame only";
    EXPECT_EQ(count(CallKind::EndScene), 1);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().kind, CallKind::Present);

    // Dome, sun and moon, then the object; the sky's depth clear lies between them.
    const std::vector<plat::DrawRecord>& draws = engine->device.Draws();
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(FirstVertex(draws[3]).position.x, -4.0f);
    std::vector<size_t> drawCalls;
    size_t depthClear = 0;
    size_t begin = 0;
    for (size_t i = 0; i < calls.size(); ++i)
    {
        if (calls[i].kind == CallKind::Draw)
            drawCalls.push_back(i);
        if (calls[i].kind == CallKind::BeginScene)
            begin = i;
        if (calls[i].kind == CallKind::Clear && calls[i].value == plat::kClearZBuffer)
            depthClear = i;
    }
    ASSERT_EQ(drawCalls.size(), 4u);
    EXPECT_LT(begin, drawCalls[0]);
    EXPECT_LT(drawCalls[2], depthClear);
    EXPECT_LT(depthClear, drawCalls[3]);

    // The objects are lit by the sky's sun; the stats count the sky's draws apart.
    EXPECT_TRUE(engine->device.IsLightEnabled(0));
    const plat::Vector3 sun = engine->render.GetLastDirectionalLight().direction;
    EXPECT_NEAR(plat::Vec3Dot(sun, sun), 1.0f, 1e-4f);
    EXPECT_NE(report.str().find("\ndraws per frame: 1.00\n"), std::string::npos) << report.str();
    EXPECT_NE(report.str().find("sky draws per frame: 3.00\n"), std::string::npos) << report.str();
}

// A strict run names each file of the settings and the sky that it cannot read, whether the
// file is missing, a link to nothing or closed to the run, and ends before the script runs.
TEST_F(HostDrawTest, AStrictRunNamesEachSettingsAndSkyFileItCannotRead)
{
    namespace fs = std::filesystem;
    const fs::path demo = fs::path(BRELOCK_SOURCE_DIR) / "demodata";
    fs::copy(demo, folder.Path(""), fs::copy_options::recursive);
    skyscape = 1;
    strict = true;
    ASSERT_EQ(Run("", 0, false), 0) << errors.str();

    const struct
    {
        const char* file;
        const char* named;
    } files[] = {
        {"config.cfg", "config.cfg"},
        {"Data/Clouds/skyscape1.txt", "Data\\Clouds\\skyscape1.txt"},
        {"Data/Clouds/demo_weather.txt", "Data\\Clouds\\demo_weather.txt"},
        {"Data/Clouds/cloudy_sky.txt", "Data\\Clouds\\cloudy_sky.txt"},
        {"Data/Clouds/cumulus.txt", "Data\\Clouds\\cumulus.txt"},
        {"Data/Effects/sky_dome.fx", "Data\\Effects\\sky_dome.fx"},
        {"Data/Effects/sky_layer_add.fx", "Data\\Effects\\sky_layer_add.fx"},
        {"Data/Effects/volume_cloud.fx", "data\\effects\\volume_cloud.fx"},
        {"Data/Effects/skyscape_light.fx", "data/effects/skyscape_light.fx"},
    };
    enum class Fault
    {
        kMissing,
        kDangling,
        kClosed,
    };
    for (const auto& f : files)
        for (const Fault fault : {Fault::kMissing, Fault::kDangling, Fault::kClosed})
        {
            SCOPED_TRACE(std::string(f.file) + " fault " + std::to_string(int(fault)));
            const fs::path path = folder.Path(f.file);
            errors.str("");
            int status = -1;
            if (fault == Fault::kClosed)
            {
                fs::permissions(path, fs::perms::none);
                // The child's report stays in the child: it answers the status only when the
                // file was named.
                status = RunBoundByPermissions(folder.Path(""),
                                               [&] {
                                                   return Run("", 0, false) == 3 &&
                                                                  errors.str().find(f.named) !=
                                                                      std::string::npos
                                                              ? 3
                                                              : 1;
                                               });
            }
            else
            {
                fs::remove(path);
                if (fault == Fault::kDangling)
                    fs::create_symlink("nowhere.txt", path);
                status = Run("", 0, false);
                EXPECT_NE(errors.str().find(f.named), std::string::npos) << errors.str();
            }
            EXPECT_EQ(status, 3) << errors.str();
            fs::remove(path);
            fs::copy(demo / f.file, path);
        }
}
