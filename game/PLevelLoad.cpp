// Loading a level: the level file's entries and paths, the scene, ground and road, the
// physics world and the spatial structure; the cars and camera settings are PLevelLoadCars.cpp.
#include "game/PLevelLoader.h"

#include "Render/PMaterialManager.h"
#include "Render/PQuadNode.h"
#include "Render/PRender.h"
#include "Render/PRenderList.h"
#include "Render/PRenderObject.h"
#include "Render/PResourceLoader.h"
#include "core/PFileReader.h"
#include "core/PGameObject.h"
#include "core/PSettings.h"
#include "core/PDator.h"
#include "core/PErrorLog.h"
#include "game/PAIManager.h"
#include "game/PGameData.h"
#include "game/PLevelBranch.h"
#include "game/PLevelFile.h"
#include "game/PPhysicWorld.h"
#include "game/PPlayer.h"
#include "game/PSpline.h"
#include "platform/clock/Clock.h"
#include "platform/random/Random.h"

#include <algorithm>
#include <cmath>

namespace levelload
{
// An empty reference and one that holds some other class both come back as null, so callers need
// only the one null check.
CPGameObject* AsObject(const CPRef& ref)
{
    return dynamic_cast<CPGameObject*>(ref.Get());
}

CPRenderObject* MeshOf(const CPGameObject* object)
{
    // The kind is tested before the cast, so an animated mesh is refused here and callers that
    // replace geometry or build deform zones get plain meshes.
    if (!object || object->GetDrawableKind() != CPGameObject::kMeshNode)
        return nullptr;
    return dynamic_cast<CPRenderObject*>(object->GetDrawable().Get());
}
} // namespace levelload

using namespace levelload;

namespace
{
constexpr int32_t kRoadTypeBase = 0x13;
constexpr int32_t kTerrainTypeBase = 0x11;
// Traffic records beyond the five opponents; a script's count is held to this.
constexpr int32_t kMaxTraffic = CPLevel::kCarSlots;

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Numbers at the end of an entry name only tell copies apart: "enemy12" gives "enemy". A digit
// followed by anything else stays, and a name made of digits alone becomes empty.
std::string WithoutTrailingDigits(std::string name)
{
    while (!name.empty() && name.back() >= '0' && name.back() <= '9')
        name.pop_back();
    return name;
}

// The text before the first "," (the whole text when there is none).
std::string FirstPiece(const std::string& text)
{
    return text.substr(0, text.find(','));
}

// The number after the first ",", 0 when there is none or it is not a number.
float SecondPieceNumber(const std::string& text)
{
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return 0.0f;
    // For "checkpoint,12.5,x" the commas stand at 10 and 15, so the four characters from 11 on are
    // taken. Without a second comma the length wraps to a huge count, which substr cuts at the end
    // of the text.
    const std::string piece = text.substr(comma + 1, text.find(',', comma + 1) - comma - 1);
    const float value = ParseFloat(piece);
    // An infinite number would give a checkpoint a countdown that can never run out, so it counts
    // as no number.
    return std::isfinite(value) ? value : 0.0f;
}

// The object's own mesh, else the first mesh of its subtree.
CPRenderObject* FirstMesh(const CPGameObject* object)
{
    if (!object)
        return nullptr;
    if (CPRenderObject* mesh = MeshOf(object))
        return mesh;
    for (const CPRef& child : object->GetChildren())
        if (CPRenderObject* mesh = FirstMesh(AsObject(child)))
            return mesh;
    return nullptr;
}

// Builds dot * I - p * l for row vectors, which slides a point along the light until it meets the
// plane. The zero w makes the light a direction instead of a position. For light (0, 0, -1) dot is
// 1, m[2][2] becomes 0 and m[3][2] becomes 0.5, so (x, y, 2) lands on (x, y, 0.5).
plat::Matrix ShadowProjection(const plat::Vector3& direction)
{
    const plat::Vector4 light{direction.x, direction.y, direction.z, 0.0f};
    // The plane z = 0.5, facing down.
    const float p[4] = {0.0f, 0.0f, -1.0f, 0.5f};
    const float l[4] = {light.x, light.y, light.z, light.w};
    const float dot = p[0] * l[0] + p[1] * l[1] + p[2] * l[2] + p[3] * l[3];
    plat::Matrix m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = (r == c ? dot : 0.0f) - p[r] * l[c];
    return m;
}

// The conjugate, which undoes the rotation when q has unit length. Scene objects need it for the
// rotations of the level file, while the cars take theirs as they stand.
plat::Quaternion Opposite(const plat::Quaternion& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}

// The factor is 1/32767, so a random number of 32767 gives 1 and 0 gives 0.
float RandomFraction()
{
    return static_cast<float>(plat::Random()) * 3.0518509e-05f;
}

} // namespace

CPGameObject* CPLevelLoader::LoadOwned(const std::string& description, int32_t typeBase)
{
    if (!resources)
        return nullptr;
    CPGameObject* object = AsObject(resources->LoadDescription(description, typeBase));
    // The tree is listed with the level before the caller sees it, so a step that gives up halfway
    // has nothing to free.
    if (object)
        level.loadedTrees.push_back(object);
    return object;
}

void CPLevelLoader::PrepareDrivers()
{
    const CPGameData* data = GetGameData();
    // A script's count is forced into range: -3 becomes 0, and missing game data counts as 0 too.
    // Zero also leaves the drivers disabled below.
    level.opponentCount = data ? std::clamp(data->transportCount, 0, kMaxTraffic) : 0;
    if (CPAIManager* drivers = GetAIManager())
    {
        drivers->ResetAll();
        drivers->AddDrivers(level.opponentCount);
        // The car count is the drivers' race mode: they drive while it is not 0, and the
        // extra cars come back into the race by the same rule.
        drivers->raceMode = level.opponentCount;
        drivers->enabled = level.opponentCount != 0 ? 1 : 0;
    }
}

// Reads timeMode and levelNumber, so Load must set both first. The record's model "tvr" is loaded
// from "tvr_.rdf", and level 1 uses record 0. The ghost never enters the placed list, which is why
// the race step draws it itself.
void CPLevelLoader::LoadGhost()
{
    const CPGameData* data = GetGameData();
    const int32_t number = level.levelNumber;
    if (!level.timeMode || number < 1 || number > CPGameData::kLevelRecordCount || !data)
        return;
    const std::string& model = data->levelRecords[static_cast<size_t>(number - 1)].ghostModel;
    if (!model.empty())
        level.ghostCar = LoadOwned(model + "_.rdf", kSceneObjectTypeBase);
}

// Later steps depend on what is made here: the terrain and the spatial structure read the level's
// size, the branch tree and the player car need the camera, and the source table must be emptied
// before the entries fill it.
void CPLevelLoader::SetUpCameraAndLight()
{
    level.enemySources.clear();
    if (resources)
        resources->vertexColour = 0xFFFFFFFF;
    level.camera = std::make_unique<CPCamera>();
    level.camera->SetDistance(7.0f);

    plat::Light& light = level.sunLight;
    light = plat::Light();
    light.type = plat::LightType::Directional;
    light.range = 10000.0f;
    light.ambient = {0.0f, 0.0f, 0.0f, 0.0f};
    level.levelWidth = 3000.0f;
    level.levelHeight = 3000.0f;
    light.diffuse = {0.99609375f, 0.99609375f, 0.99609375f, 0.0f};
    light.specular = light.diffuse;
    light.direction = {0.0f, 0.0f, -1.0f};

    level.ambientColour = 0xff7f7f7f;
    if (CPRender* render = GetRenderer())
    {
        render->SetAmbient(level.ambientColour, 0.5f, 0.5f, 0.5f);
        render->InitScene();
    }
    level.SetShadowMatrix(ShadowProjection(light.direction));
}

void CPLevelLoader::PlaceEntries(const std::vector<CPLevelEntry>& entries)
{
    for (const CPLevelEntry& entry : entries)
        PlaceEntry(entry);
    // A last checkpoint of -1 means none was passed yet, and while it holds the race's countdown
    // does not run.
    level.checkpointTime = 0.0f;
    level.lastCheckpoint = -1;
    level.checkpointsPassed = 0;
}

// Sorts one entry by the start of its name: starts and posts are kept for later steps, checkpoints
// and sources go to the level, and whatever is left is loaded as a scene object. The order of the
// tests matters, because the last step takes any name as a file name.
void CPLevelLoader::PlaceEntry(const CPLevelEntry& entry)
{
    std::string base = WithoutTrailingDigits(entry.name);
    if (base == "player")
    {
        starts.playerPosition = entry.position;
        starts.playerRotation = entry.rotation;
        return;
    }
    if (StartsWith(base, "enemy"))
    {
        // Time mode has no opponents, but the entry must still be consumed here, or it would be
        // loaded as scenery.
        if (!level.timeMode)
            starts.opponents.push_back({base, entry.position, entry.rotation});
        return;
    }
    if (StartsWith(base, "che"))
    {
        if (level.singleMode)
            return;
        // The name can carry seconds after a comma, so the digits are stripped again from the
        // first piece: "checkpoint_a2,15" was "checkpoint_a2," and now becomes "checkpoint_a", the
        // name of its description.
        base = WithoutTrailingDigits(FirstPiece(entry.name));
    }
    if (StartsWith(base, "chk"))
        return level.AddCheckpoint(base, entry.position, entry.rotation);
    // The key is what follows the fourth character: "src_bus2" is stored as "bus". Entries that
    // differ only in their number share a key, and the later position wins.
    if (StartsWith(base, "src"))
    {
        // "src" and "src_" alone name the empty key.
        level.enemySources[base.size() > 4 ? base.substr(4) : std::string()] = entry.position;
        return;
    }
    if (base == "stolb_start_left" || base == "stolb_start_right")
    {
        const bool left = base == "stolb_start_left";
        (left ? starts.leftPost : starts.rightPost) = entry.position;
        (left ? starts.hasLeftPost : starts.hasRightPost) = true;
        return;
    }
    PlaceSceneObject(entry, base);
}

void CPLevelLoader::PlaceSceneObject(const CPLevelEntry& entry, const std::string& baseName)
{
    CPGameObject* object = LoadOwned(baseName + ".rdf", kSceneObjectTypeBase);
    if (!object)
        return;
    object->SetCastsShadowTree(false);
    const bool physics = object->GetPhysicData().IsValid();
    // The scale is worked into the meshes only for objects without physics data; an object with
    // such data keeps its own size and the entry's scale is ignored.
    if (!physics)
        ApplyMatrixToMeshes(CPRef(object),
                            plat::MatrixScaling(entry.scale.x, entry.scale.y, entry.scale.z));
    object->SetPosition(entry.position);
    object->SetRotation(Opposite(entry.rotation));
    object->UpdateTransforms();
    object->SetStaticTree(true);
    // Speed and start are drawn at random so that copies of one object do not move in step: a
    // fraction of 0.5 gives speed 1.0, and the range runs from 0.8 to 1.2.
    if (physics && object->GetDrawableKind() == CPGameObject::kAnimatedMesh)
    {
        CPClipRequest idle;
        idle.name = "idle";
        idle.speed = 0.8f + 0.4f * RandomFraction();
        idle.startOffset = RandomFraction();
        object->SetAnimation(idle, false);
    }
    // BuildSpatialStructure works from this list, so an object missing here would not be handed to
    // either tree.
    starts.placed.emplace_back(object);
    object->Activate(200);
    object->SetCollidable(true);
    level.placedObjects.push_back(object);

    const std::string file = baseName + ".rdf";
    if (file == "arrow_blue.rdf" || file == "arrow_blue_b.rdf")
        level.arrowMarkers.push_back(object);
    // The seconds are those of the name plus 9: "checkpoint,12" allows 21 to reach the next one, a
    // plain "checkpoint" allows 9.
    if (file == "checkpoint.rdf" || file == "checkpoint_a.rdf")
        level.checkpoints.push_back({CPRef(object), SecondPieceNumber(entry.name) + 9.0f});
}

// Paths with another name are freed when the vector goes. If a name comes twice, the later path
// replaces the earlier.
void CPLevelLoader::TakePaths(std::vector<std::unique_ptr<CPSpline>> paths)
{
    for (std::unique_ptr<CPSpline>& path : paths)
    {
        const std::string& pathName = path->GetPathName();
        if (pathName == "c_path")
            level.centerPath = std::move(path);
        else if (pathName == "left")
            level.leftPath = std::move(path);
        else if (pathName == "right")
            level.rightPath = std::move(path);
    }
}

void CPLevelLoader::LoadScene()
{
    level.levelScene = LoadOwned(name + ".rdf", 0);
}

void CPLevelLoader::LoadTerrain()
{
    if (cfg::plane == 0.0f)
        return;
    CPGameObject* terrain = LoadOwned("land.rdf", kTerrainTypeBase);
    level.terrain = terrain;
    if (!terrain)
        return;
    // The ground collides through the mesh given to the physics world at the end of this method,
    // not through a body from its description.
    terrain->DeletePhysicData();
    terrain->SetVisible(true);
    terrain->SetStaticTree(true);
    CPRenderObject* mesh = MeshOf(terrain);
    if (!mesh)
        return; // a ground description without a mesh: the level runs without the ground quad
    if (CPMaterialManager* materials = GetMaterialManager())
        mesh->SetMaterial(materials->GetMaterial(
            kTerrainTypeBase, "terrain2.fx", {name + "\\color.dds", name + "\\detail1.dds"}));

    const float w = level.levelWidth;
    const float h = level.levelHeight;
    // Each row is x, y, then two texture coordinate pairs. The first pair stretches over the whole
    // ground once; the second grows by 0.2 a unit, so at a width of 3000 it reaches 600 and
    // repeats every 5 units.
    const float corners[4][6] = {{-w / 2, -h / 2, 0, 0, 0, 0},
                                 {w / 2, -h / 2, 1, 0, 0.2f * w, 0},
                                 {w / 2, h / 2, 1, 1, 0.2f * w, 0.2f * h},
                                 {-w / 2, h / 2, 0, 1, 0, 0.2f * h}};
    std::vector<CPVertex> vertices;
    for (const auto& c : corners)
    {
        CPVertex v;
        // The quad lies a little below zero height.
        v.position = {c[0], c[1], -0.6f};
        v.normal = {0.0f, 0.0f, 1.0f};
        v.diffuse = 0xffffffff;
        v.uv0 = {c[2], c[3]};
        v.uv1 = {c[4], c[5]};
        vertices.push_back(v);
    }
    // Two triangles share the diagonal from corner 0 to corner 2, so these indices depend on the
    // order of the corner rows.
    mesh->SetGeometry(std::move(vertices), {0, 1, 2, 0, 2, 3});
    if (CPPhysicWorld* world = GetPhysicWorld())
        world->AddGroundMesh(CPRef(mesh));
}

void CPLevelLoader::LoadRoad()
{
    const std::string file = "road_phys" + std::to_string(level.levelNumber) + ".rdf";
    CPGameObject* road = LoadOwned(file, kRoadTypeBase);
    level.roadPhysics = road;
    if (!road)
        return;
    road->SetCastsShadowTree(false);
    // A road without physics data is put at the origin unrotated; one with such data keeps the
    // placement it was loaded with.
    if (!road->GetPhysicData().IsValid())
    {
        road->SetPosition({0.0f, 0.0f, 0.0f});
        road->SetRotation({0.0f, 0.0f, 0.0f, 1.0f});
        road->UpdateTransforms();
        road->SetVisible(true);
        road->SetStaticTree(true);
    }
    CPRenderObject* mesh = FirstMesh(road);
    CPPhysicWorld* world = GetPhysicWorld();
    if (!mesh || !world)
        return; // without a road mesh the cars stand on no ground grid
    // A road too large for the grid is only reported, and the load goes on.
    if (!world->BuildGroundGrid(CPRef(mesh)))
        GetErrorLog()->Write(0, "The road Data\\Meshes\\" + file +
                                    " spans more ground than the ground grid can hold");
}

// Needs the placed objects, the level size and the camera, so it follows those steps. The cars are
// loaded afterwards and are not part of the structure.
void CPLevelLoader::BuildSpatialStructure()
{
    CPRender* render = GetRenderer();
    CPRef staticList = render ? render->GetStaticRenderList() : CPRef();
    auto* list = dynamic_cast<CPRenderList*>(staticList.Get());
    // The same flag guards the lock and the unlock, so the two stay paired whichever tree is
    // built.
    const bool lock = cfg::staticLevel != 0 && list;
    if (lock)
        list->LockBuffer();
    if (cfg::quadlevels != 0)
    {
        level.quadTree = std::make_unique<CPQuadNode>();
        // Half of the longer side, so the bounds are square: 3000 by 3000 gives 1500 each way from
        // the origin. The race's drawing tests the same setting to choose its tree.
        const float h = 0.5f * std::max(level.levelWidth, level.levelHeight);
        level.quadTree->SetBounds({0.0f, 0.0f, 0.0f}, {h, h, 100.0f});
        level.quadTree->Build(starts.placed, 0);
    }
    else
    {
        level.branchTree = std::make_unique<CPLevelBranch>();
        level.branchTree->SetObjects(starts.placed);
        level.branchTree->Subdivide(0);
        level.camera->SetSceneTree(CPRef(level.branchTree.get()));
    }
    if (lock)
        list->UnlockBuffer();
}

// Runs after the cars, since it makes the player's car the active one. When that car could not be
// loaded, activeCar is null and the race steps that follow it do nothing.
void CPLevelLoader::Finish()
{
    auto* player = level.playerCar.As<CPPlayer>();
    level.activeCar = player;
    CPGameData* data = GetGameData();
    if (player && data)
        player->participantFlags = static_cast<uint32_t>(data->GetPlayerCarKind());
    if (data)
    {
        data->SetLapTime(0.0f);
        data->SetCurrentLap(1);
    }
    level.activeCarLine = level.centerPath ? level.centerPath->GetFirstLine() : nullptr;
    // Without both start posts the start line stays at the origin.
    if (starts.hasLeftPost && starts.hasRightPost)
    {
        // The vector runs from the right post to the left: posts at x = 10 and x = 2 give a vector
        // of 8 and a centre of 6.
        level.startLineVector = starts.leftPost - starts.rightPost;
        level.startLineCentre = (starts.leftPost + starts.rightPost) * 0.5f;
    }
    if (CPRender* render = GetRenderer())
    {
        render->motionBlur = 0;
        render->motionBlurAmount = 0.0f;
        render->effectAlpha = 255;
    }
    // The paths are snapped only now, after the terrain and road steps have handed their ground to
    // the physics world.
    for (CPSpline* path : {level.centerPath.get(), level.leftPath.get(), level.rightPath.get()})
        if (path)
            path->SnapToGround();
    if (player)
        player->levelPlayer = 1;
}

namespace
{
// Every path record the file announces, read before anything is built; false when one is
// cut short.
bool ReadPaths(CPFileReader& reader, int32_t count, std::vector<std::unique_ptr<CPSpline>>& paths)
{
    for (int32_t i = 0; i < count; ++i)
    {
        auto path = std::make_unique<CPSpline>();
        if (!path->Load(reader))
            return false;
        paths.push_back(std::move(path));
    }
    return true;
}
} // namespace

// Only the exact names "level1" to "level10" count; "level01" and "level11" both give 0.
int32_t CPLevel::LevelNumberOf(const std::string& levelName)
{
    for (int32_t number = 1; number <= 10; ++number)
        if (levelName == "level" + std::to_string(number))
            return number;
    return 0;
}

std::string CPLevel::OpponentModelBase(const std::string& levelName, bool singleMode,
                                       const std::string& playerModel)
{
    if (singleMode)
        return playerModel;
    // Indexed by LevelNumberOf, which answers 0 to 10, so its range and this table must grow
    // together. LoadComputerCars adds a number to the base: the first opponent of level1 is
    // "tvr1".
    static const char* const kBases[11] = {"",       "tvr",    "viper",  "subaru",
                                           "celica", "subaru", "celica", "lister",
                                           "lister", "viper",  "tvr"};
    return kBases[LevelNumberOf(levelName)];
}

bool CPLevel::Load(const std::string& levelName, bool single, bool time)
{
    ghostRecordTime = 0.0f;
    ghostLastSampleTime = 0.0f;
    ghostPlaybackIndex = 0;
    // Both modes are set before any loader step, because the ghost, the entries and the opponents'
    // models depend on them.
    timeMode = time;
    singleMode = single;

    // Scenery repeats: each description and mesh file is read from the disk once a load.
    const CPResourceLoader::Batch batch(GetResourceLoader());
    CPLevelLoader loader(*this, levelName);
    loader.PrepareDrivers();
    plat::SeedRandom(plat::GetMilliseconds());
    levelNumber = LevelNumberOf(levelName);
    loader.LoadGhost();
    if (CPRender* render = GetRenderer())
        render->LoadSkyscape(levelNumber);
    rollingDemo = cfg::rolling != 0;
    plat::SeedRandom(plat::GetMilliseconds());
    levelFailedSent = false;

    CPFileReader reader("Data\\Levels\\" + levelName + ".lvl");
    CPLevelFile file;
    std::vector<std::unique_ptr<CPSpline>> paths;
    // The paths follow the entries in the same reader, so the order of these calls is the order of
    // the file. A failure returns before scenery or cars are placed, though the drivers, the ghost
    // and the skyscape have been dealt with already.
    if (reader.Load() < 0 || !file.Read(reader) || !ReadPaths(reader, file.pathCount, paths))
        return false;

    loader.SetUpCameraAndLight();
    CreateGrid();
    loader.PlaceEntries(file.entries);
    loader.TakePaths(std::move(paths));
    loader.LoadScene();
    loader.LoadTerrain();
    loader.LoadRoad();
    if (CPPhysicWorld* world = GetPhysicWorld())
        world->Create();
    loader.BuildSpatialStructure();
    // The game data's car, even an empty name: its description ".rdf" cannot be read, and
    // the resource loader reports it and stands the fallback description in.
    if (const CPGameData* data = GetGameData())
        SetPlayerCarModel(data->GetCarModelName());
    // The player's model must be set by now, because in single mode the opponents' names are built
    // from it.
    loader.LoadComputerCars();
    playerCarModelCopy = playerCarModel;
    loader.LoadPlayerCar();
    loader.Finish();
    // Comes last, when the ground and the cars are all in the physics world.
    if (CPPhysicWorld* world = GetPhysicWorld(); world && world->GetSimulator())
        world->GetSimulator()->TakeStartingGround();
    return true;
}
