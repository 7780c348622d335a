// Nearest-line search on a 500-line ring, as the race update and the computer drivers ask it:
// 100,000 positions along the track, on it and up to 15 units beside it, each search starting
// from the line the previous one found. Against a flat scan of every line's centre in the same
// run. Target: at most 200 ns a search.
#include "core/PFileReader.h"
#include "core/PFileWriter.h"
#include "game/PSpline.h"
#include "platform/random/Random.h"
#include "writers/PSplineWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kLines = 500;
constexpr int kPositions = 100000;

struct Track
{
    Track()
    {
        // A closed circle of 500 lines from 100 straight chords.
        const float radius = kLines * CPSpline::kLineSpacing / (2.0f * std::numbers::pi_v<float>);
        CPPathRecord record{"c_path", true, {}};
        const int chords = 100;
        for (int i = 0; i < chords; ++i)
        {
            const float a0 = 2.0f * std::numbers::pi_v<float> * float(i) / chords;
            const float a1 = 2.0f * std::numbers::pi_v<float> * float(i + 1) / chords;
            record.segments.push_back(
                splinewriter::Straight({radius * std::cos(a0), radius * std::sin(a0), 0},
                                       {radius * std::cos(a1), radius * std::sin(a1), 0}));
        }
        const std::string file = "/tmp/brelock_nearest_bench_" + std::to_string(::getpid());
        CPFileWriter writer(file);
        splinewriter::Write(writer, record);
        writer.Save();
        CPFileReader reader(file);
        reader.Load();
        path.Load(reader);
        std::remove(file.c_str());

        // Round the track twice, beside it by up to 15 units either way.
        plat::SeedRandom(7);
        const float length = path.GetTotalLength();
        for (int i = 0; i < kPositions; ++i)
        {
            const float angle = 2.0f * std::numbers::pi_v<float> * 2.0f * float(i) / kPositions;
            const float offset = float(plat::Random() % 3001) / 100.0f - 15.0f;
            const float r = length / (2.0f * std::numbers::pi_v<float>)+offset;
            positions.push_back({r * std::cos(angle), r * std::sin(angle), 0});
        }
    }

    CPSpline path;
    std::vector<plat::Vector3> positions;
};

void BM_FindNearestLine(benchmark::State& state)
{
    Track track;
    CPLine* current = track.path.GetFirstLine();
    float heading = 0.0f;
    for (auto _ : state)
        for (const plat::Vector3& p : track.positions)
        {
            float side = 40.0f;
            heading += track.path.FindNearestLine(p, side, 1, current);
        }
    benchmark::DoNotOptimize(heading);
    state.counters["lines"] = double(track.path.GetLines().size());
    state.counters["per search"] =
        benchmark::Counter(double(kPositions), benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}
BENCHMARK(BM_FindNearestLine)->Unit(benchmark::kMillisecond);

void BM_FlatScanBaseline(benchmark::State& state)
{
    Track track;
    float heading = 0.0f;
    for (auto _ : state)
        for (const plat::Vector3& p : track.positions)
        {
            const CPLine* best = nullptr;
            float bestDistance = 0.0f;
            for (const auto& line : track.path.GetLines())
                if (const float d = line->CentreDistanceSq(p); !best || d < bestDistance)
                {
                    best = line.get();
                    bestDistance = d;
                }
            heading += best->heading;
        }
    benchmark::DoNotOptimize(heading);
    state.counters["per search"] =
        benchmark::Counter(double(kPositions), benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}
BENCHMARK(BM_FlatScanBaseline)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
