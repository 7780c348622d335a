#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A small race level for tests, benchmarks and the demo game: a closed ring road (flat, or
// rising and falling gently) with its "road_phys" description, the three track paths
// "c_path", "left" and "right" along it, the two start posts across it, timed checkpoints
// with their "chk" markers, a boost zone, named sources, scenery objects over one shared mesh, the player's start and
// the computer cars' starts behind it, and the cars' ground shadow.
struct CPDemoLevel
{
    std::string name = "level1";
    // The player's car model: "<model>.rdf" and "<model>_enemy.rdf" are written for it.
    std::string playerModel = "jeep";
    int32_t computerCars = 3;
    int32_t checkpoints = 2;
    // Centre-line radius; the centre path has about 2 pi radius / 10.5 lines.
    float radius = 80.0f;
    float roadWidth = 16.0f;
    // Height of the road's three gentle waves around the ring; 0 for a flat road.
    float hillHeight = 0.0f;
    int32_t sceneryObjects = 4;
    // The script receiver the cars' descriptions name: it hears "add_object" with each car as
    // the car joins the race. None when empty.
    std::string carScript;
};

namespace demolevel
{
// The height of the demo road at an angle around the ring.
float RoadHeight(const CPDemoLevel& level, float angle);
// The radius that gives the centre path about `lines` lines.
float RadiusForLines(int32_t lines);
// Writes the level file and every description, mesh and car description it names into the
// game folder (created as needed).
void Write(const std::filesystem::path& folder, const CPDemoLevel& level);
} // namespace demolevel
