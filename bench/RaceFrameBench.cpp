// One frame of a race as brelock-host runs it: the computer drivers, the physics world stepping
// eight cars (the player's and seven computer cars), the level's race update (race state,
// clocks, laps, computer inputs, chase camera, the spatial tree's walk over a 2,000-object level
// and the cars handed to the render list) and the drawing pass on the recording device.
// Target: at most 1 ms of engine time a frame. The physics step alone is measured in the same
// run as the baseline, and the frame's ratio against it printed.
#include "Render/PDrawPass.h"
#include "Render/PIVertexBuffer.h"
#include "Render/PMaterial.h"
#include "Render/PRender.h"
#include "Render/PRenderList.h"
#include "Render/PRenderObject.h"
#include "bench/CarBenchSetup.h"
#include "core/PFileReader.h"
#include "core/PFileWriter.h"
#include "core/PGameObject.h"
#include "core/PSettings.h"
#include "core/PTaskManager.h"
#include "core/PTime.h"
#include "game/PAIManager.h"
#include "game/PCamera.h"
#include "game/PGameData.h"
#include "game/PLevel.h"
#include "game/PLevelBranch.h"
#include "game/PPhysicWorld.h"
#include "game/PPlayer.h"
#include "game/PSpline.h"
#include "platform/gfx/Device.h"
#include "platform/random/Random.h"
#include "writers/PSplineWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
using plat::Vector3;

constexpr int kObjects = 2000;
constexpr int kMaterials = 8;
constexpr int kCars = 8;
constexpr float kHalfSize = 250.0f;
constexpr int kQuads = 100;
constexpr float kQuadSize = 5.0f;
constexpr float kStep = 1.0f / 60.0f;

// A ring of sixteen straight pieces round an ellipse of 120 by 70, driven anticlockwise.
Vector3 TrackPoint(int i)
{
    const float angle = float(i) * 6.2831853f / 16.0f - 1.5707963f;
    return {120.0f * std::cos(angle), 70.0f * std::sin(angle), 0.0f};
}

// The engine's globals as brelock-host makes them, around one started race.
struct Race
{
    Race()
    {
        cfg::ResetToDefaults();
        cfg::distance = 2000;
        SetTaskManager(&tasks);
        SetGameData(&data);
        render.SetDevice(&device);
        render.InitScene();
        render.SetRenderList(&list);
        drawing = std::make_unique<CPDrawPass>(render);
        SetPhysicWorld(&world);
        tasks.AddTask(&world);
        SetAIManager(&drivers);
        tasks.AddTask(&drivers);
        ground.BuildGrid(world);
        world.Create();

        level = std::make_unique<CPLevel>();
        level->rollingDemo = false;
        level->camera = std::make_unique<CPCamera>();
        LoadTrack();
        PlaceScenery();
        drivers.AddDrivers(kCars - 1 - CPAIManager::kOpponentCount);
        drivers.enabled = 1;
        drivers.raceMode = 1;
        for (int i = 0; i < kCars; ++i)
            AddCar(i);
        data.raceLaps = 3;
        level->Start();
        level->updateTime = true;
    }

    ~Race()
    {
        level->Stop();
        tasks.RunFrame();
        level.reset();
        drivers.ResetAll();
        world.Destroy();
        garage.cars.clear();
        scenery.clear();
        SetAIManager(nullptr);
        SetPhysicWorld(nullptr);
        render.SetRenderList(nullptr);
        SetGameData(nullptr);
        SetTaskManager(nullptr);
        cfg::ResetToDefaults();
    }

    void LoadTrack()
    {
        CPPathRecord ring{"c_path", true, {}};
        for (int i = 0; i < 16; ++i)
            ring.segments.push_back(splinewriter::Straight(TrackPoint(i), TrackPoint(i + 1)));
        CPFileWriter writer("unused");
        splinewriter::Write(writer, ring);
        const std::vector<uint8_t>& bytes = writer.GetBuffer();
        const auto file = std::filesystem::temp_directory_path() /
                          ("brelock-race-bench-" + std::to_string(::getpid()) + ".bin");
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        CPFileReader reader(file.string());
        reader.Load();
        level->centerPath = std::make_unique<CPSpline>();
        level->centerPath->Load(reader);
        std::filesystem::remove(file);
        const auto& lines = level->centerPath->GetLines();
        level->startLineCentre = lines[1]->centre;
        level->startLineVector = {0.0f, 10.0f, 0.0f};
    }

    void PlaceScenery()
    {
        for (int m = 0; m < kMaterials; ++m)
            materials.push_back(std::make_unique<CPMaterial>(m, CPRef(), CPRef()));
        plat::SeedRandom(11);
        auto coordinate = []
        { return float(plat::Random() % 9990) / 9990.0f * 2.0f * kHalfSize - kHalfSize; };
        std::vector<CPRef> refs;
        for (int i = 0; i < kObjects; ++i)
        {
            scenery.push_back(std::make_unique<CPGameObject>("rock"));
            CPGameObject& rock = *scenery.back();
            auto* part = new CPRenderObject(&rock); // owned by the object
            part->SetGeometry(std::vector<CPVertex>(3), {0, 1, 2});
            part->SetMaterial(materials[size_t(plat::Random() % kMaterials)].get());
            rock.SetDrawable(part, CPGameObject::kMeshNode);
            rock.CopyNodeTransform(CPBoundingBox({}, {2.0f, 2.0f, 2.0f}));
            rock.SetPosition({coordinate(), coordinate(), 0.0f});
            rock.UpdateTransforms();
            refs.emplace_back(&rock);
        }
        level->branchTree = std::make_unique<CPLevelBranch>();
        level->branchTree->SetObjects(refs);
        level->branchTree->Subdivide(0);
    }

    // Car 0 is the player's, standing; the others drive themselves from their places on the track.
    void AddCar(int i)
    {
        const CPLine& line = *level->centerPath->GetLines()[size_t(i * 2 % 30)];
        // Facing along the line: the car drives along its local -y.
        const float turn = line.heading + 3.1415927f + 1.5707964f;
        CPPlayer* car = &garage.MakeCar(line.centre + Vector3{0.0f, 0.0f, 1.4f},
                                        {0.0f, 0.0f, std::sin(turn / 2), std::cos(turn / 2)});
        car->rangeMin = 3;
        car->rangeMax = 8;
        carbench::PutIntoWorld(world, *car);
        if (i == 0)
        {
            level->playerCar = CPRef(car);
            level->activeCar = car;
            car->SetLocked(true); // waits on the start line, the camera behind it
            return;
        }
        level->cars.emplace_back(car);
        drivers.SetTarget(i - 1, AI_Vehicle::kCentreSlot, const_cast<CPLine*>(&line));
    }

    void Frame()
    {
        FrameStep = kStep;
        TotalTime += kStep;
        ++FrameSerial;
        device.ClearLog();
        render.submittedObjects = 0;
        tasks.RunFrame();
        drawing->DrawFrame();
    }

    CPTaskManager tasks;
    CPGameData data;
    plat::Device device;
    CPRender render;
    CPIVertexBuffer ring{&device, 2, kMaxIndexedVertices, 3 * kMaxIndexedVertices};
    CPRenderList list{&ring};
    std::unique_ptr<CPDrawPass> drawing;
    carbench::Ground ground{kQuads, kQuadSize, -kHalfSize};
    CPPhysicWorld world;
    CPAIManager drivers;
    std::vector<std::unique_ptr<CPMaterial>> materials;
    std::vector<std::unique_ptr<CPGameObject>> scenery;
    carbench::Garage garage;
    std::unique_ptr<CPLevel> level;
};

double raceFrameSeconds = 0.0;
double physicsSeconds = 0.0;

void BM_RaceFrame(benchmark::State& state)
{
    Race race;
    for (int i = 0; i < 60; ++i) // the cars settle and set off
        race.Frame();
    for (auto _ : state)
        race.Frame();
    state.counters["submitted"] = double(race.render.submittedObjects);
    state.counters["draws"] = double(race.device.Draws().size());
}
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMillisecond);

// The physics world's step of the same eight cars alone.
void BM_PhysicsStepBaseline(benchmark::State& state)
{
    Race race;
    for (int i = 0; i < 60; ++i)
        race.Frame();
    for (auto _ : state)
    {
        FrameStep = kStep;
        ++FrameSerial;
        race.world.Update();
    }
}
BENCHMARK(BM_PhysicsStepBaseline)->Unit(benchmark::kMillisecond);

// Prints each benchmark's time and the frame's ratio against the physics step.
class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            const double seconds = run.GetAdjustedRealTime() / 1000.0;
            if (run.benchmark_name() == "BM_RaceFrame")
                raceFrameSeconds = seconds;
            else if (run.benchmark_name() == "BM_PhysicsStepBaseline")
                physicsSeconds = seconds;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (raceFrameSeconds > 0.0 && physicsSeconds > 0.0)
            std::printf("race frame %.3f ms (target at most 1 ms), physics step %.3f ms, "
                        "ratio %.2f\n",
                        raceFrameSeconds * 1000.0, physicsSeconds * 1000.0,
                        raceFrameSeconds / physicsSeconds);
    }
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
