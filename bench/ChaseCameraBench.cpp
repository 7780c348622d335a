// The chase camera following one car around a circle, 100,000 updates a run, in each of
// the level's three views. The baseline is the two perspective views' own update as every
// chase update ends with it, with the same eye movement: the main view placed along the axes
// the chase step worked out, the second view copying it, both projections unchanged. The
// difference between the two is the chase step's own cost. Target: at most 200 ns an update.
#include "core/PSettings.h"
#include "core/PTime.h"
#include "game/PLevel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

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

// The followed car's state for one frame.
struct CarFrame
{
    plat::Vector3 forward;
    float steering = 0.0f;
    plat::Vector3 position;
    float velocity = 0.0f;
    float pitch = 0.0f;
};

// One lap of a car on a circle, a thousandth of a turn a frame. Made before timing: the
// figure is the camera's, not that of the sine calls that move the car.
const std::vector<CarFrame>& CarLap()
{
    static const std::vector<CarFrame> lap = [] {
        std::vector<CarFrame> frames(6284);
        for (size_t i = 0; i < frames.size(); ++i)
        {
            const float t = 0.001f * static_cast<float>(i + 1);
            frames[i] = {{-std::sin(t), std::cos(t), 0.0f},
                         0.2f * std::sin(t * 3.0f),
                         {50.0f * std::cos(t), 50.0f * std::sin(t), 0.5f},
                         20.0f + 5.0f * std::sin(t),
                         0.05f * std::sin(t * 2.0f)};
        }
        return frames;
    }();
    return lap;
}

// What the race flow writes into the camera each frame.
void FeedCar(CPLevel& level, const CarFrame& car)
{
    CPCamera& camera = *level.camera;
    level.activeCarForward = car.forward;
    level.activeCarSteering = car.steering;
    level.activeCarWheelPoint = {0.5f, 0.0f, 0.0f};
    camera.target = car.position;
    camera.pitch = level.currentAngle;
    camera.angleDiv = level.currentAngleDiv;
    camera.distanceDiv = level.currentDistanceDiv;
    camera.targetDistance = level.currentDistance;
    camera.velocity = car.velocity;
    camera.carPitch = car.pitch;
}

void BM_ChaseCameraUpdate(benchmark::State& state)
{
    cfg::ResetToDefaults();
    FrameStep = 1.0f / 60.0f;
    CPLevel level;
    level.camera = std::make_unique<CPCamera>();
    SetUpView(level, static_cast<int>(state.range(0)));
    const std::vector<CarFrame>& lap = CarLap();
    size_t frame = 0;
    for (auto _ : state)
        for (int i = 0; i < kUpdates; ++i)
        {
            FeedCar(level, lap[frame]);
            frame = frame + 1 < lap.size() ? frame + 1 : 0;
            level.camera->Update();
            benchmark::DoNotOptimize(level.camera->MainView().view);
        }
    state.SetItemsProcessed(state.iterations() * kUpdates);
}
BENCHMARK(BM_ChaseCameraUpdate)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The main view's placement behind the car of each frame of the lap.
struct ViewFrame
{
    plat::Vector3 eye;
    plat::Vector3 forward;
    plat::Vector3 right;
    plat::Vector3 up{0.0f, 0.0f, 1.0f};
};

const std::vector<ViewFrame>& ViewLap()
{
    static const std::vector<ViewFrame> lap = [] {
        std::vector<ViewFrame> frames;
        for (const CarFrame& car : CarLap())
        {
            ViewFrame frame;
            const plat::Vector3 back = car.forward + plat::Vector3{0.0f, 0.0f, -0.3f};
            frame.eye = car.position - back * 7.0f;
            frame.forward = plat::Vec3Normalize(back);
            frame.right = plat::Vec3Normalize(plat::Vec3Cross(frame.up, frame.forward));
            frames.push_back(frame);
        }
        return frames;
    }();
    return lap;
}

void BM_PerspectiveViewsBaseline(benchmark::State& state)
{
    cfg::ResetToDefaults();
    CPPerspectiveCamera main, second;
    for (CPPerspectiveCamera* view : {&main, &second})
    {
        view->fieldOfView = 0.87f;
        view->nearPlane = 1.0f;
        view->up = {0.0f, 0.0f, 1.0f};
        view->projectionDirty = true;
    }
    main.farPlane = 200.0f;
    second.farPlane = 2000.0f;
    const std::vector<ViewFrame>& lap = ViewLap();
    size_t frame = 0;
    for (auto _ : state)
        for (int i = 0; i < kUpdates; ++i)
        {
            const ViewFrame& placement = lap[frame];
            frame = frame + 1 < lap.size() ? frame + 1 : 0;
            main.LookAlong(placement.eye, placement.forward, placement.right, placement.up);
            second.CopyViewFrom(main);
            benchmark::DoNotOptimize(main.view);
        }
    state.SetItemsProcessed(state.iterations() * kUpdates);
}
BENCHMARK(BM_PerspectiveViewsBaseline)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
