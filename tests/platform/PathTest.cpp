#include "platform/fs/Path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

class PathTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("path-test-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Data" / "Meshes");
        std::ofstream(root / "Data" / "Meshes" / "Car.rdf") << "x";
        std::ofstream(root / "Data" / "b.TXT") << "upper";
        std::ofstream(root / "Data" / "B.txt") << "other";
        previous = fs::current_path();
        fs::current_path(root);
    }
    void TearDown() override
    {
        fs::current_path(previous);
        fs::remove_all(root);
    }

    fs::path root;
    fs::path previous;
};

TEST_F(PathTest, GameNamesFindTheFileWhateverTheirCaseAndSeparators)
{
    struct Case
    {
        std::string gameName;
        std::string real;
    };
    const Case cases[] = {
        {"Data/Meshes/Car.rdf", "Data/Meshes/Car.rdf"},
        {"data\\MESHES\\car.RDF", "Data/Meshes/Car.rdf"},
        {"DATA/meshes\\CAR.rdf", "Data/Meshes/Car.rdf"},
        {"dAtA", "Data"},
        {"data\\", "Data"},
        {".\\data\\meshes", "./Data/Meshes"},
        {"data\\meshes\\..\\MESHES\\car.rdf", "Data/Meshes/../Meshes/Car.rdf"},
        // A missing part keeps its spelling, and so does everything after it.
        {"data\\Sounds\\Engine.WAV", "Data/Sounds/Engine.WAV"},
        {"data\\meshes\\Wheel.rdf", "Data/Meshes/Wheel.rdf"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::ResolvePath(c.gameName), c.real) << c.gameName;
}

TEST_F(PathTest, AbsoluteNamesAndFolders)
{
    const std::string absolute = root.string() + "\\DATA\\Meshes\\car.rdf";
    EXPECT_EQ(plat::ResolvePath(absolute), (root / "Data" / "Meshes" / "Car.rdf").string());
    EXPECT_TRUE(plat::IsDirectory(plat::ResolvePath("data\\MESHES")));
    EXPECT_FALSE(plat::IsRegularFile(plat::ResolvePath("data\\MESHES")));
    EXPECT_TRUE(plat::IsRegularFile(plat::ResolvePath("DATA\\meshes\\CAR.RDF")));
    EXPECT_FALSE(plat::IsDirectory(plat::ResolvePath("data\\nothing")));
}

TEST_F(PathTest, AnExactMatchWinsAndOtherwiseTheSmallestNameDoes)
{
    EXPECT_EQ(plat::ResolvePath("data\\b.TXT"), "Data/b.TXT");
    EXPECT_EQ(plat::ResolvePath("data\\B.txt"), "Data/B.txt");
    // Neither spelling exists: the answer must not depend on the folder's order.
    EXPECT_EQ(plat::ResolvePath("data\\b.txt"), "Data/B.txt");
}
} // namespace
