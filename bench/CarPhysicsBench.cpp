// Eight cars with their controllers, line-sensor wheels and collision handling on a ground of
// 20,000 triangles in the level's physics world, against the same bodies (same geometry, the
// same four line sensors each, the same ground triangles) as bare kit bodies without
// controllers or game glue, 600 steps of 1/60 s each. Bare bodies rest on their boxes, which
// costs the kit box-triangle contacts the cars riding on their wheels never have; the second
// baseline holds them at the cars' starting height without gravity, so only bodies, sensors
// and ground queries are left. Prints the time a step and both ratios.

#include "Render/PRender.h"
#include "bench/CarBenchSetup.h"
#include "core/PTime.h"
#include "game/PCar.h"
#include "game/PPhysicWorld.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
using plat::Vector3;
namespace kit = plat::physics;

constexpr float kStep = 1.0f / 60.0f;
constexpr int kSteps = 600;
constexpr int kQuads = 100; // per side: 2 x 100 x 100 triangles
constexpr float kQuadSize = 2.0f;
constexpr float kLow = -100.0f;
constexpr int kCars = 8;

float Height(float x, float y)
{
    return 0.3f * std::sin(x * 0.1f) * std::cos(y * 0.13f);
}

const carbench::Ground& TheGround()
{
    static const carbench::Ground ground(kQuads, kQuadSize, kLow, Height);
    return ground;
}

// Eight cars to a row, rows 30 apart: twenty cars still start on the ground.
Vector3 CarPlace(int i)
{
    return {-60.0f + 17.0f * (i % 8), 30.0f * (i / 8), 1.4f};
}

float CarSteering(int i)
{
    return 0.2f + 0.06f * i;
}

// The level's world with eight cars built as the level loader builds them.
struct GameScene
{
    CPRender render;
    CPPhysicWorld world;
    carbench::Garage garage;

    explicit GameScene(int cars = kCars)
    {
        SetPhysicWorld(&world);
        TheGround().BuildGrid(world);
        world.Create();
        for (int i = 0; i < cars; ++i)
            AddCar(i);
    }

    ~GameScene()
    {
        world.Destroy();
        garage.cars.clear();
        SetPhysicWorld(nullptr);
    }

    void AddCar(int i)
    {
        CPPlayer& car = garage.MakeCar(CarPlace(i), {0, 0, 0, 1});
        carbench::PutIntoWorld(world, car);
        car.GetCarObject()->SetInput(1.0f, CarSteering(i));
    }

    void Step()
    {
        ++FrameSerial;
        world.GetSimulator()->Advance(kStep);
    }
};

// The same bodies without controllers, the ground answered from the same grid.
struct BareScene
{
    CPPhysicWorld grid;
    std::unique_ptr<kit::Simulator> sim;
    std::vector<int32_t> candidates;

    explicit BareScene(float gravity = -9.8f)
    {
        TheGround().BuildGrid(grid);
        sim = kit::Simulator::Create({}, {0, 0, gravity});
        sim->SetMaterial(0, 0.2f, 0.0f);
        sim->SetMaterial(1, 0.2f, 0.0f);
        sim->GetCollisionTable().Set(0, kit::kGroundCollisionId, kit::kResponseImpulse);
        sim->SetCustomCollisionCallback([this](const Vector3& low, const Vector3& high,
                                               kit::RigidBody&, kit::GroundQueryResult& out)
                                        { Query(low, high, out); });
        for (int i = 0; i < kCars; ++i)
            AddCar(i);
    }

    void Query(const Vector3& low, const Vector3& high, kit::GroundQueryResult& out)
    {
        candidates.clear();
        const CPCellIndex first = grid.CellOf(low);
        const CPCellIndex last = grid.CellOf(high);
        for (int32_t i = std::max(first.i - 1, 0); i <= std::min(last.i + 1, grid.GetCellsX() - 1);
             ++i)
            for (int32_t j = std::max(first.j - 1, 0);
                 j <= std::min(last.j + 1, grid.GetCellsY() - 1); ++j)
            {
                const std::vector<int32_t>& cell = grid.GetCell({i, j}).triangles;
                candidates.insert(candidates.end(), cell.begin(), cell.end());
            }
        out.candidates = candidates.data();
        out.candidateCount = int32_t(candidates.size());
        out.triangles = grid.GetGroundTriangles().data();
        out.triangleCount = int32_t(grid.GetGroundTriangles().size());
        out.vertices = grid.GetGroundVertices().data();
        out.vertexCount = int32_t(grid.GetGroundVertices().size());
    }

    void AddCar(int i)
    {
        kit::RigidBody* body = sim->CreateRigidBody();
        kit::Geometry* box = body->AddGeometry();
        box->SetBoxSize(2.0f, 4.0f, 1.0f);
        box->SetMaterialIndex(1);
        body->UpdateBoundingInfo();
        body->SetMass(carbench::kCarMass);
        body->SetInertiaTensor(kit::BoxInertiaTensor(2.0f, 4.0f, 1.0f, carbench::kCarMass));
        body->SetPos(CarPlace(i));
        for (const Vector3& wheel : carbench::kWheels)
            body->AddSensor()->SetLineSensor(wheel, {0, 0, -1.5f});
    }

    void Step() { sim->Advance(kStep); }
};

// Bare bodies that never touch the ground: their sensors still reach it.
struct FloatingScene : BareScene
{
    FloatingScene() : BareScene(0.0f) {}
};

double gameSeconds = 0.0;
double bareSeconds = 0.0;
double floatingSeconds = 0.0;

template <class Scene> void RunScene(benchmark::State& state, double& seconds)
{
    TheGround();
    FrameStep = kStep;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kSteps; ++i)
            scene->Step();
        const double run =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds = seconds > 0.0 ? std::min(seconds, run) : run;
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}

// Ratios use the fastest run of each side, the figure least disturbed by other work.
void BM_CarsInTheWorld(benchmark::State& state)
{
    RunScene<GameScene>(state, gameSeconds);
}
BENCHMARK(BM_CarsInTheWorld)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_BareKitBodies(benchmark::State& state)
{
    RunScene<BareScene>(state, bareSeconds);
}
BENCHMARK(BM_BareKitBodies)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_FloatingKitBodies(benchmark::State& state)
{
    RunScene<FloatingScene>(state, floatingSeconds);
}
BENCHMARK(BM_FloatingKitBodies)->Unit(benchmark::kMillisecond)->Repetitions(5);

// The cost of one car's step with 3 and with 20 cars in the world: with every car's work
// linear in the cars, the two figures stay close.
void BM_StepPerCar(benchmark::State& state)
{
    TheGround();
    FrameStep = kStep;
    const int cars = int(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        auto scene = std::make_unique<GameScene>(cars);
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i)
            scene->Step();
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["per car step"] = benchmark::Counter(
        double(state.iterations()) * kSteps * cars,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StepPerCar)->Arg(3)->Arg(20)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gameSeconds > 0.0 && bareSeconds > 0.0 && floatingSeconds > 0.0)
        std::printf("fastest 600 steps: cars %.1f ms (%.3f ms a step, target at most 0.5), "
                    "bare kit %.1f ms, cars / bare %.3f (target at most 1.5), floating kit "
                    "%.1f ms, cars / floating %.3f\n",
                    gameSeconds * 1e3, gameSeconds * 1e3 / kSteps, bareSeconds * 1e3,
                    gameSeconds / bareSeconds, floatingSeconds * 1e3,
                    gameSeconds / floatingSeconds);
    return 0;
}
