// The chase camera following one car around a circle, 100,000 updates a run, in each of
// the level's three views. The baseline is the two perspective views' own update with the
// same eye movement, which every camera update ends with; the ratio between the two is the
// chase step's own cost. Target: at most 200 ns an update.
#include "core/PSettings.h"
#include "core/PTime.h"
#include "game/PLevel.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{

constexpr int kUpdates = 100000;

void SetUpView(CPLevel& level, int view)
{
    level.cameraSettings[0] = {7.0f, 2.0f, 0.3f, 40.0f, 12.0f};
    level.cameraSettings[1] = {11.0f, 2.0f, 0.5f, 30.0f, 9.0f};
    level.SetCameraView(view);
    level.camera->SetFixedView({0.0f, -30.0f, 15.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
}

// What the race flow writes into the camera each frame for a car at angle t on a circle.
void FeedCar(CPLevel& level, float t)
{
    CPCamera& camera = *level.camera;
    level.activeCarForward = {-std::sin(t), std::cos(t), 0.0f};
    level.activeCarSteering = 0.2f * std::sin(t * 3.0f);
    level.activeCarWheelPoint = {0.5f, 0.0f, 0.0f};
    camera.target = {50.0f * std::cos(t), 50.0f * std::sin(t), 0.5f};
    camera.pitch = level.currentAngle;
    camera.angleDiv = level.currentAngleDiv;
    camera.distanceDiv = level.currentDistanceDiv;
    camera.targetDistance = level.currentDistance;
    camera.velocity = 20.0f + 5.0f * std::sin(t);
    camera.carPitch = 0.05f * std::sin(t * 2.0f);
}

void BM_ChaseCameraUpdate(benchmark::State& state)
{
    cfg::ResetToDefaults();
    FrameStep = 1.0f / 60.0f;
    CPLevel level;
    level.camera = std::make_unique<CPCamera>();
    SetUpView(level, static_cast<int>(state.range(0)));
    float t = 0.0f;
    for (auto _ : state)
        for (int i = 0; i < kUpdates; ++i)
        {
            FeedCar(level, t += 0.001f);
            level.camera->Update();
            benchmark::DoNotOptimize(level.camera->MainView().view);
        }
    state.SetItemsProcessed(state.iterations() * kUpdates);
}
BENCHMARK(BM_ChaseCameraUpdate)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_PerspectiveViewsBaseline(benchmark::State& state)
{
    cfg::ResetToDefaults();
    CPPerspectiveCamera views[2];
    for (CPPerspectiveCamera& view : views)
    {
        view.fieldOfView = 0.87f;
        view.nearPlane = 1.0f;
        view.farPlane = 200.0f;
        view.up = {0.0f, 0.0f, 1.0f};
    }
    float t = 0.0f;
    for (auto _ : state)
        for (int i = 0; i < kUpdates; ++i)
        {
            t += 0.001f;
            for (CPPerspectiveCamera& view : views)
            {
                view.target = {50.0f * std::cos(t), 50.0f * std::sin(t), 0.5f};
                view.eye = view.target - plat::Vector3{-std::sin(t), std::cos(t), -0.3f} * 7.0f;
                view.viewDirty = view.projectionDirty = true;
                view.Update();
            }
            benchmark::DoNotOptimize(views[0].view);
        }
    state.SetItemsProcessed(state.iterations() * kUpdates);
}
BENCHMARK(BM_PerspectiveViewsBaseline)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
