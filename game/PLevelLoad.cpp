// Loading a level: the level file's entries and paths, the scene, ground and road, the
// physics world, the spatial structure, the cars and the camera settings.
#include "game/PLevel.h"

#include "Render/PMaterialManager.h"
#include "Render/PQuadNode.h"
#include "Render/PRender.h"
#include "Render/PRenderList.h"
#include "Render/PRenderObject.h"
#include "Render/PResourceLoader.h"
#include "core/PFileReader.h"
#include "core/PGameObject.h"
#include "core/PShadowMatrix.h"
#include "core/PSettings.h"
#include "core/PDator.h"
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

namespace
{
constexpr int32_t kSceneObjectTypeBase = 0x14;
constexpr int32_t kRoadTypeBase = 0x13;
constexpr int32_t kTerrainTypeBase = 0x11;
constexpr float kCarLift = 2.0f;
constexpr float kPi = 3.1415927f;
// Traffic records beyond the five opponents; a script's count is held to this.
constexpr int32_t kMaxTraffic = CPLevel::kCarSlots;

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

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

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
    const std::string piece = text.substr(comma + 1, text.find(',', comma + 1) - comma - 1);
    const float value = ParseFloat(piece);
    return std::isfinite(value) ? value : 0.0f;
}

CPGameObject* AsObject(const CPRef& ref)
{
    return dynamic_cast<CPGameObject*>(ref.Get());
}

CPRenderObject* MeshOf(const CPGameObject* object)
{
    if (!object || object->GetDrawableKind() != CPGameObject::kMeshNode)
        return nullptr;
    return dynamic_cast<CPRenderObject*>(object->GetDrawable().Get());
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

float Attribute(const TiXmlElement* element, const char* name, float current)
{
    double value = 0.0;
    if (element && element->QueryDoubleAttribute(name, &value) == TIXML_SUCCESS)
        return static_cast<float>(value);
    return current;
}

const TiXmlElement* TopElement(CPGameObject& car, const char* name)
{
    return TiXmlHandle(&car.GetDescription()).FirstChildElement(name).ToElement();
}

// Reads a camera element over the settings (an attribute it lacks keeps its value);
// answers whether it gave an angle.
bool ReadCameraSettings(const TiXmlElement* element, CPCameraSettings& settings)
{
    settings.distance = Attribute(element, "distance", settings.distance);
    settings.height = Attribute(element, "height", settings.height);
    const bool angle = element && element->Attribute("angle");
    settings.angle = Attribute(element, "angle", settings.angle);
    settings.angleDiv = Attribute(element, "angle_div", settings.angleDiv);
    settings.distanceDiv = Attribute(element, "distance_div", settings.distanceDiv);
    settings.blur = Attribute(element, "blur", settings.blur);
    settings.fov = Attribute(element, "fov", settings.fov);
    return angle;
}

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

plat::Quaternion Opposite(const plat::Quaternion& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}

float RandomFraction()
{
    return static_cast<float>(plat::Random()) * 3.0518509e-05f;
}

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

CPGameObject* CPLevelLoader::LoadOwned(const std::string& description, int32_t typeBase)
{
    if (!resources)
        return nullptr;
    CPGameObject* object = AsObject(resources->LoadDescription(description, typeBase));
    if (object)
        level.loadedTrees.push_back(object);
    return object;
}

void CPLevelLoader::PrepareDrivers()
{
    const CPGameData* data = GetGameData();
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
    SetShadowMatrix(ShadowProjection(light.direction));
}

void CPLevelLoader::PlaceEntries(const std::vector<CPLevelEntry>& entries)
{
    for (const CPLevelEntry& entry : entries)
        PlaceEntry(entry);
    level.checkpointTime = 0.0f;
    level.lastCheckpoint = -1;
    level.checkpointsPassed = 0;
}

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
        if (!level.timeMode)
            starts.opponents.push_back({base, entry.position, entry.rotation});
        return;
    }
    if (StartsWith(base, "che"))
    {
        if (level.singleMode)
            return;
        base = WithoutTrailingDigits(FirstPiece(entry.name));
    }
    if (StartsWith(base, "chk"))
        return level.AddCheckpoint(base, entry.position, entry.rotation);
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
    if (!physics)
        ApplyMatrixToMeshes(CPRef(object),
                            plat::MatrixScaling(entry.scale.x, entry.scale.y, entry.scale.z));
    object->SetPosition(entry.position);
    object->SetRotation(Opposite(entry.rotation));
    object->UpdateTransforms();
    object->SetStaticTree(true);
    if (physics && object->GetDrawableKind() == CPGameObject::kAnimatedMesh)
    {
        CPClipRequest idle;
        idle.name = "idle";
        idle.speed = 0.8f + 0.4f * RandomFraction();
        idle.startOffset = RandomFraction();
        object->SetAnimation(idle, false);
    }
    starts.placed.emplace_back(object);
    object->Activate(200);
    object->SetCollidable(true);
    level.placedObjects.push_back(object);
    level.AddToGrid(object);

    const std::string file = baseName + ".rdf";
    if (file == "arrow_blue.rdf" || file == "arrow_blue_b.rdf")
        level.arrowMarkers.push_back(object);
    if (file == "checkpoint.rdf" || file == "checkpoint_a.rdf")
        level.checkpoints.push_back({CPRef(object), SecondPieceNumber(entry.name) + 9.0f});
}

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
    const float corners[4][6] = {{-w / 2, -h / 2, 0, 0, 0, 0},
                                 {w / 2, -h / 2, 1, 0, 0.2f * w, 0},
                                 {w / 2, h / 2, 1, 1, 0.2f * w, 0.2f * h},
                                 {-w / 2, h / 2, 0, 1, 0, 0.2f * h}};
    std::vector<CPVertex> vertices;
    for (const auto& c : corners)
    {
        CPVertex v;
        v.position = {c[0], c[1], -0.6f};
        v.normal = {0.0f, 0.0f, 1.0f};
        v.diffuse = 0xffffffff;
        v.uv0 = {c[2], c[3]};
        v.uv1 = {c[4], c[5]};
        vertices.push_back(v);
    }
    mesh->SetGeometry(std::move(vertices), {0, 1, 2, 0, 2, 3});
}

void CPLevelLoader::LoadRoad()
{
    CPGameObject* road = LoadOwned("road_phys" + std::to_string(level.levelNumber) + ".rdf",
                                   kRoadTypeBase);
    level.roadPhysics = road;
    if (!road)
        return;
    road->SetCastsShadowTree(false);
    if (!road->GetPhysicData().IsValid())
    {
        road->SetPosition({0.0f, 0.0f, 0.0f});
        road->SetRotation({0.0f, 0.0f, 0.0f, 1.0f});
        road->UpdateTransforms();
        road->SetVisible(true);
        road->SetStaticTree(true);
    }
    const CPRenderObject* mesh = FirstMesh(road);
    CPPhysicWorld* world = GetPhysicWorld();
    if (!mesh || !world)
        return; // without a road mesh the cars stand on no ground grid
    const std::vector<CPVertex>& vertices = mesh->GetSourceVertices();
    const std::vector<uint16_t>& indices = mesh->GetIndices();
    const CPGameObject* owner = mesh->GetOwner();
    world->BuildGroundGrid(vertices.data(), static_cast<int32_t>(vertices.size()), indices.data(),
                           static_cast<int32_t>(indices.size()),
                           owner ? owner->GetWorldMatrix() : plat::Matrix::Identity());
}

void CPLevelLoader::BuildSpatialStructure()
{
    CPRender* render = GetRenderer();
    CPRef staticList = render ? render->GetStaticRenderList() : CPRef();
    auto* list = dynamic_cast<CPRenderList*>(staticList.Get());
    const bool lock = cfg::staticLevel != 0 && list;
    if (lock)
        list->LockBuffer();
    if (cfg::quadlevels != 0)
    {
        level.quadTree = std::make_unique<CPQuadNode>();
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

CPPlayer* CPLevelLoader::BuildCar(const std::string& description, const std::string& model,
                                  const plat::Vector3& position, const plat::Quaternion& rotation)
{
    if (!resources)
        return nullptr;
    // No counted pointer may outlive the loaded tree: its release would touch freed memory.
    CPGameObject* source = AsObject(resources->LoadDescription(description, kSceneObjectTypeBase));
    if (!source)
        return nullptr;
    auto* car = new CPPlayer;
    car->CopyFrom(CPRef(source));
    DeleteObjectTree(source);
    level.loadedTrees.push_back(car);
    car->participantName = model;
    car->SetPosition({position.x, position.y, position.z + kCarLift});
    car->SetRotation(rotation);
    car->UpdateTransforms();
    return car;
}

void CPLevelLoader::AttachCar(CPPlayer& car, uint8_t player)
{
    if (CPPhysicWorld* world = GetPhysicWorld())
    {
        world->Activate(CPRef(&car));
        world->AttachObject(CPRef(&car), 1, 1);
        world->CreateCar(CPRef(&car), player);
    }
    if (auto* mesh = dynamic_cast<IPRenderable*>(car.GetDrawable().Get()))
        mesh->SetStatic(false);
    if (auto* mesh = MeshOf(&car))
        mesh->BuildDeformZones();
    car.MakeShadow();
}

void CPLevelLoader::LoadComputerCars()
{
    const std::string base =
        CPLevel::OpponentModelBase(name, level.singleMode, level.playerCarModel);
    // The race flow keeps per-car records for kCarSlots cars, the player's too in the demo.
    const size_t limit = static_cast<size_t>(CPLevel::kCarSlots - (level.rollingDemo ? 1 : 0));
    CPAIManager* drivers = GetAIManager();
    for (size_t i = 0; i < starts.opponents.size() && level.cars.size() < limit; ++i)
    {
        const CPLevelStarts::Start& start = starts.opponents[i];
        const std::string model = base + std::to_string(i + 1);
        CPPlayer* car = BuildCar(model + "_enemy.rdf", model, start.position, start.rotation);
        // A car needs its physics data to drive; a fallback description without one is
        // left out of the race.
        if (!car || !car->GetPhysicData().IsValid())
        {
            if (car)
            {
                level.loadedTrees.pop_back();
                delete car;
            }
            continue;
        }
        const int32_t index = static_cast<int32_t>(level.cars.size());
        level.carModelNames.push_back(model);
        car->Activate(200);
        AttachCar(*car, 0);
        level.cars.emplace_back(car);
        ReadOpponentCamera(*car);
        if (!drivers)
            continue;
        if (level.centerPath)
            drivers->SetTarget(index, AI_Vehicle::kCentreSlot, level.centerPath->GetFirstLine());
        if (level.leftPath)
            drivers->SetTarget(index, AI_Vehicle::kLeftSlot, level.leftPath->GetFirstLine());
        if (level.rightPath)
            drivers->SetTarget(index, AI_Vehicle::kRightSlot, level.rightPath->GetFirstLine());
    }
}

void CPLevelLoader::ReadOpponentCamera(CPPlayer& car)
{
    const TiXmlElement* camera = TopElement(car, "camera");
    CPCameraSettings& second = level.cameraSettings[1];
    second.distance = Attribute(camera, "distance", second.distance);
    second.height = Attribute(camera, "height", second.height);
    second.angle = Attribute(camera, "angle", second.angle);
    car.rangeMin = TruncateToInt(Attribute(camera, "min", float(car.rangeMin)));
    car.rangeMax = TruncateToInt(Attribute(camera, "max", float(car.rangeMax)));
}

void CPLevelLoader::ReadPlayerCamera(CPPlayer& car)
{
    // The fixed view only places its eye: it takes no angle of its own.
    static const char* const kElements[3] = {"camera", "camera2", "camera3"};
    for (size_t view = 0; view < 3; ++view)
        if (ReadCameraSettings(TopElement(car, kElements[view]), level.cameraSettings[view]) &&
            view < 2)
            level.camera->SetPitch(level.cameraSettings[view].angle * kPi / 180.0f);
}

void CPLevelLoader::LoadPlayerCar()
{
    const std::string& model = level.playerCarModel;
    const std::string description = model + (level.rollingDemo ? "_enemy.rdf" : ".rdf");
    CPPlayer* car = BuildCar(description, model, starts.playerPosition, starts.playerRotation);
    if (!car)
        return;
    const std::vector<const char*> hidden =
        model == "uaz"                ? std::vector<const char*>{"light"}
        : model == "volswagen_toureg" ? std::vector<const char*>{"halo", "halo_blend"}
                                      : std::vector<const char*>{};
    for (const char* part : hidden)
        if (CPGameObject* child = AsObject(car->FindChild(part)))
            child->SetVisible(false);
    level.playerCar = car;
    car->Activate(200);
    if (auto* mesh = dynamic_cast<IPRenderable*>(car->GetDrawable().Get()))
        mesh->SetStatic(false);
    if (auto* mesh = MeshOf(car))
        mesh->BuildDeformZones();
    if (level.rollingDemo)
    {
        level.carModelNames.push_back(model);
        level.cars.emplace_back(car);
    }

    level.camera->SetPitch(-1.5707964f);
    ReadPlayerCamera(*car);
    const plat::Vector3 forward = plat::QuaternionRotate(car->GetRotation(), {0.0f, -1.0f, 0.0f});
    const float yaw = std::acos(std::clamp(forward.x, -1.0f, 1.0f));
    level.camera->SetYaw(forward.y < 0.0f ? -yaw : yaw);

    // A fallback description without physics data still stands in the level, as an object
    // without a physical car.
    if (CPPhysicWorld* world = GetPhysicWorld())
    {
        world->Activate(CPRef(car));
        world->AttachObject(CPRef(car), 1, 1);
        world->CreateCar(CPRef(car), 1);
    }
    level.SetCameraView(0);
    level.camera->SetDistance(level.currentDistance);
    car->MakeShadow();
}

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
        level.startLineVector = starts.leftPost - starts.rightPost;
        level.startLineCentre = (starts.leftPost + starts.rightPost) * 0.5f;
    }
    if (CPRender* render = GetRenderer())
    {
        render->motionBlur = 0;
        render->motionBlurAmount = 0.0f;
        render->effectAlpha = 255;
    }
    for (CPSpline* path : {level.centerPath.get(), level.leftPath.get(), level.rightPath.get()})
        if (path)
            path->SnapToGround();
    if (player)
        player->levelPlayer = 1;
}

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
    // A game data that names no car (no profile chose one) keeps the level's own model
    // rather than loading ".rdf".
    if (const CPGameData* data = GetGameData(); data && !data->GetCarModelName().empty())
        SetPlayerCarModel(data->GetCarModelName());
    loader.LoadComputerCars();
    playerCarModelCopy = playerCarModel;
    loader.LoadPlayerCar();
    loader.Finish();
    return true;
}
