#include "fuzz/seeds/SeedData.h"

#include <filesystem>
#include <fstream>
#include <iostream>

// Writes the seed corpus of every loader fuzz target under the folder given.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: fuzz_seeds FOLDER\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    auto write = [&root](const std::string& target, const std::string& name,
                         const std::string& bytes)
    {
        std::filesystem::create_directories(root / target);
        std::ofstream(root / target / name, std::ios::binary) << bytes;
    };
    write("P3dMeshFuzz", "tree.p3d", seeds::P3d());
    write("PlainMeshFuzz", "tree.msh", seeds::Plain());
    write("AnimatedMeshFuzz", "tree.anm", seeds::Animated());
    write("PartAnimationFuzz", "doors.pan", seeds::PartAnimation());
    write("SplineFuzz", "paths.bin", seeds::Paths());
    int n = 0;
    for (const std::string& text : seeds::Descriptions())
        write("DescriptionFuzz", "seed" + std::to_string(n++) + ".rdf", text);
    return 0;
}
