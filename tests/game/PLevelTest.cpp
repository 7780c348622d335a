/*
 * Tests a level as the current one of the program: its starting values, what its destruction
 * clears, and its work with the clock, renderer, camera, player's car and object tree. Small
 * classes in the unnamed namespace record what reaches them, so a test can read the effect of a
 * call from a log, a number or a flag. The current level, current camera, settings and millisecond
 * source are shared global state. Tests that change the settings or the clock therefore put them
 * back before they end.
 */
#include "game/PLevel.h"

#include "Render/PQuadNode.h"
#include "Render/PRender.h"
#include "core/PDrawable.h"
#include "core/PGameObject.h"
#include "core/PObjectList.h"
#include "core/PSettings.h"
#include "core/PTaskManager.h"
#include "game/PEngineVolume.h"
#include "platform/clock/Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{

// A mesh that notes in a shared log each matrix its vertices were moved by.
struct RecordingMesh : IPObject, IPDrawable
{
    using Log = std::vector<std::pair<std::string, plat::Matrix>>;
    // Keeps a reference to the log, which must outlive the mesh. Several meshes share one log, so
    // it also shows the order in which they were reached.
    RecordingMesh(std::string name, Log& log) : name(std::move(name)), log(log) {}

    int32_t GetByteSize() const override { return 4; }
    std::string GetTypeName() const override { return "RecordingMesh"; }
    CPRef CloneFor(CPGameObject*) const override { return CPRef(); }
    void TransformVertices(const plat::Matrix& matrix) override { log.emplace_back(name, matrix); }

    std::string name;
    Log& log;
};

// The player's car as the level sees it when it switches views.
struct PlayerCar : CPGameObject, IPEngineVolume
{
    PlayerCar() : CPGameObject("PLAYER") {}
    void SetEngineVolume(float value) override { volume = value; }
    // Starts at a value that no view sets, so an untouched volume can be told from a written one.
    float volume = -1.0f;
};

// A quadtree root that tells when it is deleted.
struct WatchedQuadNode : CPQuadNode
{
    explicit WatchedQuadNode(bool& deleted) : deleted(deleted) {}
    // Writes through the reference, so the flag has to be declared before the owner of the node
    // and outlive it.
    ~WatchedQuadNode() override { deleted = true; }
    bool& deleted;
};

} // namespace

TEST(Level, FreshLevelIsCurrentWithItsStartingValues)
{
    CPLevel level;
    EXPECT_EQ(GetCurrentLevel(), &level);
    EXPECT_EQ(level.GetTypeName(), "CPLevel");
    EXPECT_EQ(level.playerCarModel, "zil_130_");
    EXPECT_EQ(level.GetLevelNumber(), 0);
    EXPECT_TRUE(level.rollingDemo);
    EXPECT_EQ(level.quadTree, nullptr);
    EXPECT_TRUE(level.raceRunning);
    EXPECT_FALSE(level.stopped);
    EXPECT_EQ(level.currentDistance, 7.0f);
    EXPECT_EQ(level.currentHeight, 2.0f);
    EXPECT_EQ(level.levelWidth, 10.0f);
    EXPECT_EQ(level.levelHeight, 10.0f);
    EXPECT_EQ(level.cameraSettings[0].fov, 50.0f);
    EXPECT_EQ(level.cameraSettings[1].fov, 50.0f);
    EXPECT_EQ(level.carTrackIndex, std::vector<int32_t>(20, 0));
    EXPECT_EQ(level.carLapCount, std::vector<int32_t>(20, 0));
}

TEST(Level, TearDownLeavesNoGlobalPointingAtIt)
{
    auto first = std::make_unique<CPLevel>();
    // The constructor makes its object current, so the second level takes over from the first
    // while both are alive.
    auto second = std::make_unique<CPLevel>();
    EXPECT_EQ(GetCurrentLevel(), second.get());
    // Deleting a level that is no longer current leaves its successor current.
    first.reset();
    EXPECT_EQ(GetCurrentLevel(), second.get());

    bool quadTreeDeleted = false;
    second->quadTree = std::make_unique<WatchedQuadNode>(quadTreeDeleted);
    CPRender render;
    second->camera = std::make_unique<CPCamera>();
    second->camera->ActivateMain(16);
    EXPECT_EQ(CurrentCamera, &second->camera->MainView());
    // The renderer is still alive here, so its queue can be checked afterwards: slot 16, where the
    // camera was activated, must no longer hold a valid object.
    second.reset();
    EXPECT_EQ(GetCurrentLevel(), nullptr);
    EXPECT_EQ(CurrentCamera, nullptr);
    EXPECT_FALSE(render.GetRenderQueue().at(16).object.IsValid());
    EXPECT_TRUE(quadTreeDeleted);

    CPLevel third;
    // Clears the global while the level still exists, so its destructor then runs with no current
    // level.
    ClearCurrentLevel();
    EXPECT_EQ(GetCurrentLevel(), nullptr);
}

TEST(Level, DeletedLevelsRaceProcessNeverRunsAgain)
{
    // Declared before the level, so the manager is still there when the level and its updater are
    // destroyed.
    CPTaskManager tasks;
    int steps = 0;
    auto level = std::make_unique<CPLevel>();
    level->raceUpdater.reset(CPObjUpdater::Bind([&steps] { ++steps; }));
    level->raceUpdater->SetPriority(500);
    ASSERT_TRUE(tasks.AddTask(CPRef(level->raceUpdater.get())));
    tasks.RunFrame();
    EXPECT_EQ(steps, 1);

    level.reset();
    // Counted before the next frame: the task must be gone as soon as the level is deleted, not
    // when the manager next runs.
    EXPECT_EQ(tasks.GetCount(), 0u);
    tasks.RunFrame();
    EXPECT_EQ(steps, 1);
}

TEST(Level, WallClockStepSurvivesTheClocksWrap)
{
    uint32_t now = 0xFFFFFF00u;
    // Set before the level is built, because the first step is measured from construction.
    // Unsigned subtraction gives 0x100 - 0xFFFFFF00 = 0x200, which is 512 ms.
    plat::SetMillisecondSource([&now] { return now; });
    CPLevel level;
    now = 0x100u; // 512 ms later, past the wrap
    EXPECT_NEAR(level.TakeWallClockStep(), 0.512f, 1e-6f);
    now += 16;
    EXPECT_NEAR(level.TakeWallClockStep(), 0.016f, 1e-6f);
    // Hours in, a float of milliseconds would have lost the single milliseconds.
    now = 40u * 3600u * 1000u;
    // The result is dropped: this call only moves the reference point to the new time, so that the
    // next step measures 1 ms. At 144,000,000 ms neighbouring floats are 16 apart, so the
    // difference has to be taken in integers.
    level.TakeWallClockStep();
    now += 1;
    EXPECT_NEAR(level.TakeWallClockStep(), 0.001f, 1e-7f);
    // The source captures a local variable by reference and must not stay installed after the test
    // returns.
    plat::SetMillisecondSource({});
}

TEST(Level, LightGoesToTheRendererWhileItHasRoom)
{
    CPRender render;
    CPLevel level;
    level.sunLight.type = plat::LightType::Directional;
    level.sunLight.direction = {0.0f, 0.0f, -1.0f};
    plat::Light other{};
    // Fills 29 places, so the level's light takes index 29 as the thirtieth. The second call below
    // finds no room and must change neither the count nor that light.
    for (int i = 0; i < 29; ++i)
        render.AddLight(other);
    level.AddLightToRenderer();
    EXPECT_EQ(render.GetLightCount(), 30);
    EXPECT_EQ(render.GetLight(29), level.sunLight);
    level.AddLightToRenderer();
    EXPECT_EQ(render.GetLightCount(), 30);
    EXPECT_EQ(render.GetLight(29), level.sunLight);
}

TEST(Level, CameraViewsTakeTheirSettingsAndEngineVolume)
{
    cfg::ResetToDefaults();
    cfg::soundVolume = 0.5f;
    // Declared before the level, which refers to it, so the car is destroyed after the level.
    PlayerCar car;
    CPLevel level;
    level.camera = std::make_unique<CPCamera>();
    // Facing +x: its local -y turned a quarter about z.
    car.SetRotation(
        plat::QuaternionRotationAxis({0.0f, 0.0f, 1.0f}, std::numbers::pi_v<float> / 2));
    level.playerCar = CPRef(&car);
    level.cameraSettings[0] = {6.0f, 1.5f, 0.3f, 10.0f, 20.0f};
    level.cameraSettings[1] = {9.0f, 3.0f, 0.5f, 11.0f, 21.0f};

    struct Case
    {
        int32_t view;
        float distance, height, angle, angleDiv, distanceDiv;
        bool fixed;
        float volume;
    };
    // View 1 reads the second settings entry, while views 2 and 0 share the first and differ in
    // the fixed flag and the volume. Running 0 after 2 also proves that the fixed flag is cleared
    // again. With the sound volume at 0.5, the expected volumes are 0.35, 0.4 and 0.3 of it.
    const Case cases[] = {
        {1, 9.0f, 3.0f, 0.5f, 11.0f, 21.0f, false, 0.175f},
        {2, 6.0f, 1.5f, 0.3f, 10.0f, 20.0f, true, 0.2f},
        {0, 6.0f, 1.5f, 0.3f, 10.0f, 20.0f, false, 0.15f},
    };
    for (const Case& c : cases)
    {
        // The yaw and active car are spoiled before each switch, so values left by the previous
        // case cannot pass. A fixed view keeps the -3, while the others turn to the car's heading,
        // which is 0 for +x.
        level.camera->SetYaw(-3.0f);
        level.activeCar = nullptr;
        level.SetCameraView(c.view);
        EXPECT_EQ(level.cameraView, c.view);
        EXPECT_EQ(level.activeCar, &car);
        EXPECT_EQ(level.currentDistance, c.distance);
        EXPECT_EQ(level.currentHeight, c.height);
        EXPECT_EQ(level.currentAngle, c.angle);
        EXPECT_EQ(level.currentAngleDiv, c.angleDiv);
        EXPECT_EQ(level.currentDistanceDiv, c.distanceDiv);
        EXPECT_EQ(level.camera->fixedView, c.fixed);
        EXPECT_NEAR(level.camera->yaw, c.fixed ? -3.0f : 0.0f, 1e-3f) << c.view;
        EXPECT_FLOAT_EQ(car.volume, c.volume);
    }

    // Another value only records the view.
    car.volume = -1.0f;
    level.currentDistance = 42.0f;
    level.SetCameraView(7);
    EXPECT_EQ(level.cameraView, 7);
    EXPECT_EQ(level.currentDistance, 42.0f);
    EXPECT_EQ(car.volume, -1.0f);
    cfg::ResetToDefaults();
}

TEST(Level, MatrixReachesEveryMeshOfTheSubtreeOnce)
{
    RecordingMesh::Log log;
    std::vector<IPObject*> made;
    // Gives each object a recording mesh whatever its kind, so a matrix sent to a group or a light
    // would show up in the log.
    auto node = [&](const std::string& name, int32_t kind)
    {
        auto* object = new CPGameObject(name);
        auto* content = new RecordingMesh(name, log);
        object->SetDrawable(CPRef(content), kind);
        made.push_back(object);
        made.push_back(content);
        return object;
    };
    CPGameObject* root = node("root", CPGameObject::kGroup);
    CPGameObject* mesh = node("mesh", CPGameObject::kMeshNode);
    CPGameObject* lod = node("mesh_lod", CPGameObject::kMeshNode);
    CPGameObject* light = node("light", CPGameObject::kLight);
    CPGameObject* deep = node("deep", CPGameObject::kMeshNode);
    mesh->AddLod(CPRef(mesh), 0); // the first level of detail is the object itself
    mesh->AddLod(CPRef(lod), 50);
    root->AddChild(CPRef(mesh));
    root->AddChild(CPRef(light));
    light->AddChild(CPRef(deep));

    const plat::Matrix scale = plat::MatrixScaling(2.0f, 3.0f, 4.0f);
    ApplyMatrixToMeshes(CPRef(root), scale);
    // The comparison covers order and count. The mesh appears once although it is also its own
    // first level of detail, and the light is skipped but its child is still reached.
    const RecordingMesh::Log expected = {{"mesh", scale}, {"mesh_lod", scale}, {"deep", scale}};
    EXPECT_EQ(log, expected);

    // Objects may own their content and further levels of detail: whatever they leave
    // alive is deleted here.
    for (CPGameObject* object : {deep, light, mesh, root})
        delete object;
    // Deleting the four objects above may already have destroyed some of these, so each pointer is
    // looked up first to avoid a double delete. The second level of detail is not in the first
    // loop and is handled here if it is still alive.
    for (IPObject* object : made)
        if (FindLiveObject(object))
            delete object;
}
