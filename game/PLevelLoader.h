#pragma once

// The steps of CPLevel::Load, shared by the files that carry them out: the level file's
// entries, paths, scene, ground, road and spatial structure (PLevelLoad.cpp), the cars and
// the camera settings (PLevelLoadCars.cpp).
#include "Render/PResourceLoader.h"
#include "core/PObject.h"
#include "game/PLevel.h"
#include "platform/gfx/math/Quaternion.h"
#include "platform/gfx/math/Vector.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CPGameObject;
class CPPlayer;
class CPRenderObject;
class CPSpline;
struct CPLevelEntry;

namespace levelload
{
constexpr int32_t kSceneObjectTypeBase = 0x14;

CPGameObject* AsObject(const CPRef& ref);
// The object's mesh when its drawable is one, else null.
CPRenderObject* MeshOf(const CPGameObject* object);
} // namespace levelload

// What the entry loop collects for the later steps.
struct CPLevelStarts
{
    struct Start
    {
        std::string baseName;
        plat::Vector3 position;
        plat::Quaternion rotation;
    };
    std::vector<Start> opponents;
    plat::Vector3 playerPosition{100.0f, 100.0f, 1.0f};
    plat::Quaternion playerRotation{0.0f, 0.0f, 0.0f, 1.0f};
    plat::Vector3 leftPost;
    plat::Vector3 rightPost;
    bool hasLeftPost = false;
    bool hasRightPost = false;
    std::vector<CPRef> placed;
};

// Carries out the steps of one load of a level.
class CPLevelLoader
{
  public:
    CPLevelLoader(CPLevel& level, std::string levelName)
        : level(level), name(std::move(levelName)), resources(GetResourceLoader())
    {
    }

    void PrepareDrivers();
    void LoadGhost();
    void SetUpCameraAndLight();
    void PlaceEntries(const std::vector<CPLevelEntry>& entries);
    void TakePaths(std::vector<std::unique_ptr<CPSpline>> paths);
    void LoadScene();
    void LoadTerrain();
    void LoadRoad();
    void BuildSpatialStructure();
    void LoadComputerCars();
    void LoadPlayerCar();
    void Finish();

  private:
    // A tree of the resource loader that the level deletes with itself; null when nothing
    // (not even the fallback description) could be loaded.
    CPGameObject* LoadOwned(const std::string& description, int32_t typeBase);
    void PlaceEntry(const CPLevelEntry& entry);
    void PlaceSceneObject(const CPLevelEntry& entry, const std::string& baseName);
    CPPlayer* BuildCar(const std::string& description, const std::string& model,
                       const plat::Vector3& position, const plat::Quaternion& rotation);
    void AttachCar(CPPlayer& car, uint8_t player);
    void ReadOpponentCamera(CPPlayer& car);
    void ReadPlayerCamera(CPPlayer& car);

    CPLevel& level;
    std::string name;
    CPResourceLoader* resources;
    CPLevelStarts starts;
};
