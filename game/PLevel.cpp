#include "game/PLevel.h"

#include "Render/PParticleManager.h"
#include "Render/PQuadNode.h"
#include "Render/PRender.h"
#include "Render/PRenderList.h"
#include "Render/PResourceLoader.h"
#include "Sound/PSoundLoader.h"
#include "Sound/PSoundManager.h"
#include "core/PBoundingBox.h"
#include "core/PDator.h"
#include "core/PDrawable.h"
#include "core/PGameObject.h"
#include "core/PObjectList.h"
#include "core/PRayQuery.h"
#include "core/PSettings.h"
#include "core/PShadowMatrix.h"
#include "game/PAIManager.h"
#include "game/PDoomedObjects.h"
#include "game/PEngineVolume.h"
#include "game/PGameData.h"
#include "game/PLevelBranch.h"
#include "game/PPhysicData.h"
#include "game/PPhysicWorld.h"
#include "game/PPlayer.h"
#include "game/PSpline.h"
#include "interface/PLensFlare.h"
#include "platform/clock/Clock.h"
#include "platform/gfx/math/Quaternion.h"

#include <algorithm>
#include <cmath>
#include <utility>

CPLevel* CurrentLevel = nullptr;

namespace
{
// The level whose load set the shadow matrix: it clears the matrix when it goes.
const CPLevel* shadowMatrixOwner = nullptr;
} // namespace

CPLevel* GetCurrentLevel()
{
    return CurrentLevel;
}

void ClearCurrentLevel()
{
    CurrentLevel = nullptr;
}

void DeleteCurrentLevel()
{
    CPLevel* level = CurrentLevel;
    if (!level)
        return;
    // Stopping lets go of what the race filed elsewhere: processes, drivers, sounds.
    if (level->raceUpdater)
        level->Stop();
    // The world's bodies and cars belong to the level's objects: none is stepped once they go.
    if (CPPhysicWorld* world = GetPhysicWorld())
        world->Destroy();
    delete level; // its destructor empties the frame's batches first
}

CPLevel::CPLevel() : lastFrameTime(plat::GetMilliseconds())
{
    CurrentLevel = this;
    enemySources.reserve(100);
}

CPLevel::~CPLevel()
{
    // The race process is bound to this level: it must not run once the level is gone.
    if (raceUpdater)
        raceUpdater->Stop();
    raceUpdater.reset();
    // The frame's batches hold counted pointers to the parts the race submitted (cars,
    // shadows, scene, ground): they let go before the trees are deleted, however the level
    // goes, or the list's release later writes into freed parts.
    if (CPRender* render = GetRenderer())
    {
        if (auto* list = render->GetRenderList().As<CPRenderList>())
            list->ClearFrame();
        // The device's log of the frame so far names this level's textures and buffers, and
        // only a drawn frame empties it: a script that loads and deletes levels with no frame
        // between would have it keep every load's calls for the rest of the run.
        if (plat::Device* device = render->GetDevice())
            device->ClearLog();
    }
    camera.reset();
    quadTree.reset();
    branchTree.reset();
    DeleteLoadedTrees();
    DeleteHeld(lensFlare);
    // Without its level there is no ground for shadows to fall on.
    if (shadowMatrixOwner == this)
    {
        ClearShadowMatrix();
        shadowMatrixOwner = nullptr;
    }
    // A level that is no longer current must not clear its successor.
    if (CurrentLevel == this)
        CurrentLevel = nullptr;
}

void CPLevel::DeleteLoadedTrees()
{
    // Every counted pointer into the trees lets go before the trees are deleted: the
    // drivers' records hold the cars they steer and lines of this level's paths.
    if (CPAIManager* drivers = GetAIManager(); drivers && (CurrentLevel == this || DriversHoldCars()))
        drivers->ResetAll();
    playerCar = nullptr;
    activeCar = nullptr;
    cars.clear();
    levelScene = nullptr;
    roadPhysics = nullptr;
    if (CPPhysicWorld* world = GetPhysicWorld(); world && terrain.IsValid())
        world->RemoveGroundMesh(terrain.As<CPGameObject>()->GetDrawable().Get());
    terrain = nullptr;
    ghostCar = nullptr;
    checkpoints.clear();
    checkpointList.clear();
    checkpointMarker = nullptr;
    checkpointPointer = nullptr;
    placedObjects.clear();
    queryObjects.clear();
    arrowMarkers.clear();
    gridCells.clear();
    // A tree a script has had deleted, or has hung under another one, is no longer a live
    // root of its own.
    std::vector<CPGameObject*> roots;
    for (auto tree = loadedTrees.rbegin(); tree != loadedTrees.rend(); ++tree)
        if (FindLiveObject(*tree) && !(*tree)->GetParentPointer())
            roots.push_back(*tree);
    LetGoOfDoomedObjects(CollectDoomedObjects(roots));
    for (CPGameObject* root : roots)
        if (FindLiveObject(root)) // a tree listed twice goes once
            DeleteObjectTree(root);
    loadedTrees.clear();
}

bool CPLevel::DriversHoldCars() const
{
    const CPAIManager* drivers = GetAIManager();
    if (!drivers)
        return false;
    auto ours = [this](const std::unique_ptr<AI_Vehicle>& driver)
    {
        const IPObject* target = driver->target.Get();
        return target && (target == playerCar.Get() ||
                          std::any_of(cars.begin(), cars.end(),
                                      [target](const CPRef& car) { return car.Get() == target; }));
    };
    return std::any_of(drivers->GetOpponents().begin(), drivers->GetOpponents().end(), ours) ||
           std::any_of(drivers->GetTraffic().begin(), drivers->GetTraffic().end(), ours);
}

void CPLevel::SetShadowMatrix(const plat::Matrix& matrix)
{
    ::SetShadowMatrix(matrix);
    shadowMatrixOwner = this;
}

float CPLevel::TakeWallClockStep()
{
    const uint32_t now = plat::GetMilliseconds();
    const uint32_t elapsed = now - lastFrameTime;
    lastFrameTime = now;
    return static_cast<float>(elapsed) * 0.001f;
}

void CPLevel::SetLensFlare(const plat::Vector3& point)
{
    auto* flare = new CPLensFlare();
    // The level owns its flare: the driver's end of the interfaces must not delete it first.
    std::erase(InterfaceList(), flare);
    DeleteHeld(lensFlare);
    lensFlare = flare;
    lensFlareSource = point * 10.0f;
    flare->Load("lensflare2", 198);
}

void CPLevel::AddLightToRenderer() const
{
    if (CPRender* render = GetRenderer())
        render->AddLight(sunLight);
}

void CPLevel::SetCameraView(int32_t view)
{
    cameraView = view;
    if (view < 0 || view > 2)
        return;

    // The fixed view keeps the chase view's settings for when the camera follows again.
    const CPCameraSettings& chosen = cameraSettings[view == 1 ? 1 : 0];
    const float engineFactor[3] = {0.3f, 0.35f, 0.4f};

    activeCar = playerCar.As<CPGameObject>();
    currentHeight = chosen.height;
    currentDistance = chosen.distance;
    currentAngleDiv = chosen.angleDiv;
    currentDistanceDiv = chosen.distanceDiv;
    currentAngle = chosen.angle;
    if (camera)
        camera->fixedView = view == 2;
    if (CPRender* render = GetRenderer())
        render->UpdateScreenGrid(cameraSettings[static_cast<size_t>(view)].blur);
    // Only the chase views turn the yaw to the car's heading, as the camera's own rules have
    // it; the script-side account of the views turns it for the fixed view as well. The fixed
    // view places its own eye and look-at point and reads no yaw, and the next chase view
    // chosen turns it then.
    if (camera && view != 2 && activeCar)
    {
        // The car drives along its local -y.
        const plat::Vector3 forward =
            plat::QuaternionRotate(activeCar->GetRotation(), {0.0f, -1.0f, 0.0f});
        const float heading = std::acos(std::clamp(forward.x, -1.0f, 1.0f));
        camera->SetYaw(forward.y < 0.0f ? -heading : heading);
    }
    if (auto* engine = dynamic_cast<IPEngineVolume*>(playerCar.Get()))
        engine->SetEngineVolume(cfg::soundVolume * engineFactor[view]);
}

void ApplyMatrixToMeshes(CPRef object, const plat::Matrix& matrix)
{
    auto* node = object.As<CPGameObject>();
    if (!node)
        return;
    if (node->GetDrawableKind() == CPGameObject::kMeshNode)
    {
        if (auto* mesh = dynamic_cast<IPDrawable*>(node->GetDrawable().Get()))
            mesh->TransformVertices(matrix);
        const auto& lods = node->GetLods();
        for (size_t i = 1; i < lods.size(); ++i)
            if (auto* lod = lods[i].object.As<CPGameObject>(); lod && lod != node)
                if (auto* mesh = dynamic_cast<IPDrawable*>(lod->GetDrawable().Get()))
                    mesh->TransformVertices(matrix);
    }
    for (const CPRef& child : node->GetChildren())
        ApplyMatrixToMeshes(child, matrix);
}

namespace
{
constexpr float kHeadingTurn = 6.2831855f;
// Half the side of the square around the player car in which the lists are worth testing.
constexpr float kPlayerReach = 10.0f;
constexpr float kCellsPerUnit = 0.1f;

CPGameObject* AsSceneObject(const CPRef& ref)
{
    return dynamic_cast<CPGameObject*>(ref.Get());
}

// Brought into [0, period] as by repeated adding and subtracting, in one step whatever the
// size of the angle; what is not a number stays so.
float WrapAngle(float angle, float period)
{
    if (angle >= 0.0f && angle <= period)
        return angle;
    const float wrapped = std::fmod(angle, period);
    return wrapped < 0.0f ? wrapped + period : wrapped;
}

// The grid column or row of a coordinate, in 0 .. cells - 1; what is not a number lands in 0.
int32_t GridIndex(float offset, int32_t cells)
{
    const float index = std::trunc(offset * kCellsPerUnit);
    if (!(index > 0.0f))
        return 0;
    return index >= static_cast<float>(cells) ? cells - 1 : static_cast<int32_t>(index);
}

// The grid columns or rows from trunc(low x 0.1) to trunc(high x 0.1), the lower end raised to
// 0 and the upper lowered to cells - 1 and nothing more: a span wholly off the grid is empty
// (from > to). An upper end that is not a number empties the span too.
std::pair<int32_t, int32_t> GridSpan(float low, float high, int32_t cells)
{
    const float first = std::trunc(low * kCellsPerUnit);
    const float last = std::trunc(high * kCellsPerUnit);
    int32_t from = 0;
    if (first >= static_cast<float>(cells))
        from = cells;
    else if (first > 0.0f)
        from = static_cast<int32_t>(first);
    int32_t to = -1;
    if (last >= static_cast<float>(cells - 1))
        to = cells - 1;
    else if (last >= 0.0f)
        to = static_cast<int32_t>(last);
    return {from, to};
}

// Whether the player car is near enough to the segment for the level's lists to be tested:
// within 10 of it across the segment and along each axis beside its extent.
bool NearSegment(const plat::Vector3& car, const CPRayQuery& query)
{
    const float half = query.distance * 0.5f;
    const plat::Vector3& d = query.direction;
    const plat::Vector3 middle = query.start + d * half;
    const plat::Vector3 v = car - middle;
    return std::fabs(v.x) <= std::fabs(d.x) * half + kPlayerReach &&
           std::fabs(v.y) <= std::fabs(d.y) * half + kPlayerReach &&
           std::fabs(d.y * v.x - d.x * v.y) <= (std::fabs(d.x) + std::fabs(d.y)) * kPlayerReach;
}

bool PickAll(const std::vector<CPGameObject*>& objects, CPRayQuery& query)
{
    bool hit = false;
    for (CPGameObject* object : objects)
        if (object && object->Pick(query))
            hit = true;
    return hit;
}

void AppendMeeting(const std::vector<CPGameObject*>& objects, const plat::Vector3& centre,
                   float radius, std::vector<CPRef>& found)
{
    for (CPGameObject* object : objects)
        if (object && object->GetCollisionBounds().IntersectsSphere(centre, radius))
            found.emplace_back(object);
}
} // namespace

bool CPLevel::TracePlayerRay(CPRayQuery& query)
{
    bool hit = false;
    if (cfg::quadlevels == 0 && branchTree)
        hit = branchTree->TraceSegment(query);
    const CPGameObject* player = AsSceneObject(playerCar);
    if (player && NearSegment(player->GetPosition(), query))
    {
        hit = PickAll(placedObjects, query) || hit;
        hit = PickAll(queryObjects, query) || hit;
    }
    query.hitPoint = query.start + query.direction * query.distance;
    return hit;
}

bool CPLevel::TraceRay(CPRayQuery& query)
{
    bool hit = false;
    if (cfg::quadlevels == 0 && branchTree)
        hit = branchTree->TraceSegment(query);
    CPGameObject* player = AsSceneObject(playerCar);
    if (player && NearSegment(player->GetPosition(), query))
    {
        hit = player->Pick(query) || hit;
        hit = PickAll(placedObjects, query) || hit;
        hit = PickAll(queryObjects, query) || hit;
    }
    query.hitPoint = query.start + query.direction * query.distance;
    return hit;
}

void CPLevel::AimPlayerWeapon(const plat::Vector3& point, CPRef target)
{
    if (auto* player = dynamic_cast<CPPlayer*>(playerCar.Get()))
        player->AimAndFire(point, target);
}

bool CPLevel::TraceCars(CPRayQuery& query)
{
    for (const CPRef& car : cars)
        if (CPGameObject* object = AsSceneObject(car); object && object->Pick(query))
            return true;
    return activeCar && activeCar->Pick(query);
}

void CPLevel::QueryGridSphere(const plat::Vector3& centre, float radius, std::vector<CPRef>& found)
{
    if (cfg::quadlevels == 0 && branchTree)
        branchTree->QuerySphere(centre, radius, found);
    CPGameObject* player = AsSceneObject(playerCar);
    if (!player)
        return AppendMeeting(queryObjects, centre, radius, found);

    if (player->GetCollisionBounds().IntersectsSphere(centre, radius))
        found.emplace_back(player);
    const plat::Vector3& p = player->GetPosition();
    if (std::fabs(p.x - centre.x) < radius + kPlayerReach &&
        std::fabs(p.y - centre.y) < radius + kPlayerReach)
        AppendMeeting(placedObjects, centre, radius, found);

    // The cells around the player car, not around the sphere.
    if (!gridCells.empty())
    {
        const float x = levelWidth * 0.5f + p.x;
        const float y = levelHeight * 0.5f + p.y;
        const auto [fromX, toX] = GridSpan(x - kPlayerReach, x + kPlayerReach, gridWidth);
        const auto [fromY, toY] = GridSpan(y - kPlayerReach, y + kPlayerReach, gridHeight);
        for (int32_t ix = fromX; ix <= toX; ++ix)
            for (int32_t iy = fromY; iy <= toY; ++iy)
                AppendMeeting(gridCells[static_cast<size_t>(ix * gridHeight + iy)], centre, radius,
                              found);
    }
    AppendMeeting(queryObjects, centre, radius, found);
}

void CPLevel::CreateGrid()
{
    auto cells = [](float extent)
    {
        const float count = std::trunc(extent * kCellsPerUnit);
        // A level of no (or no sensible) extent still has a cell to file its objects in.
        if (!(count >= 1.0f))
            return 1;
        return count >= static_cast<float>(kMaxGridCells) ? kMaxGridCells
                                                          : static_cast<int32_t>(count);
    };
    gridWidth = cells(levelWidth);
    gridHeight = cells(levelHeight);
    const size_t total = static_cast<size_t>(gridWidth) * static_cast<size_t>(gridHeight);
    gridCells.assign(total, {});
    gridCounts.assign(total, 0);
}

void CPLevel::AddCheckpoint(const std::string& entryName, const plat::Vector3& position,
                            const plat::Quaternion& rotation)
{
    constexpr size_t kNumberStart = 3;
    constexpr int32_t kCheckpointTypeBase = 20;
    if (entryName.size() < kNumberStart)
        return;
    const size_t numberEnd =
        std::min(entryName.find_first_not_of("0123456789-", kNumberStart), entryName.size());
    const std::string numberText = entryName.substr(kNumberStart, numberEnd - kNumberStart);
    // A name that ends before its separator has an empty resource name, where skipping the
    // separator would read past the name's end.
    const std::string resource =
        numberEnd < entryName.size() ? entryName.substr(numberEnd + 1) : std::string();
    CPResourceLoader* loader = GetResourceLoader();
    if (!loader)
        return;
    auto* object = AsSceneObject(loader->LoadDescription(resource + ".rdf", kCheckpointTypeBase));
    if (!object)
        return;
    loadedTrees.push_back(object);
    object->SetVisible(false);
    object->SetPosition(position);
    object->SetRotation({-rotation.x, -rotation.y, -rotation.z, rotation.w});
    object->UpdateTransforms();
    checkpointList.push_back({numberText, TruncateToInt(ParseFloat(numberText)), CPRef(object)});
}

void CPLevel::AddToGrid(CPGameObject* object)
{
    if (!object || gridCells.empty())
        return;
    const plat::Vector3& p = object->GetPosition();
    const int32_t ix = GridIndex(levelWidth * 0.5f + p.x, gridWidth);
    const int32_t iy = GridIndex(levelHeight * 0.5f + p.y, gridHeight);
    gridCells[static_cast<size_t>(ix * gridHeight + iy)].push_back(object);
}

void CPLevel::CollectCollisionBoxes(std::vector<CPBoundingBox>& boxes) const
{
    if (cfg::quadlevels != 0 || !branchTree)
        return;
    for (const auto* list : {&branchTree->GetStaticObjects(), &branchTree->GetDynamicObjects()})
        for (const CPRef& ref : *list)
            if (const CPGameObject* object = AsSceneObject(ref); object && object->IsCollidable())
                boxes.insert(boxes.end(), object->GetCollisionBoxes().begin(),
                             object->GetCollisionBoxes().end());
}

bool CPLevel::IsPlayerMovingBackwards() const
{
    const float track = WrapAngle(trackHeading + (reversed ? 3.1415927f : 0.0f), kHeadingTurn);
    const float difference = WrapAngle(activeCarHeading - track, 6.283f);
    return difference > 1.57f && difference < 4.713f;
}

CPRef CPLevel::GetCenterPath() const
{
    return CPRef(centerPath.get());
}

CPRef CPLevel::GetLeftPath() const
{
    return CPRef(leftPath.get());
}

CPRef CPLevel::GetRightPath() const
{
    return CPRef(rightPath.get());
}

void CPLevel::ResumeExtraCars()
{
    if (CPAIManager* drivers = GetAIManager())
        drivers->enabled = drivers->raceMode != 0;
    raceRunning = true;
    for (size_t i = CPAIManager::kOpponentCount; i < cars.size(); ++i)
    {
        CPGameObject* car = AsSceneObject(cars[i]);
        if (!car)
            continue;
        car->SetCollidable(true);
        car->SetVisible(true);
        plat::Vector3 p = car->GetPosition();
        p.z = 3.0f;
        auto* data = dynamic_cast<CPPhysicData*>(car->GetPhysicData().Get());
        if (data && data->rigidBody)
        {
            data->rigidBody->SetForce({}, car->GetPosition());
            data->rigidBody->SetTorque({});
            data->rigidBody->SetAngularMomentum({});
            data->rigidBody->SetVelocity({});
        }
        const auto& entries = car->GetLods();
        for (size_t e = 1; e < entries.size(); ++e)
            if (auto* entry = AsSceneObject(entries[e].object); entry && entry != car)
                entry->SetPosition(p);
        // Moves the physics body with the car.
        car->SetPosition(p);
        car->UpdateTransforms();
        if (data && data->rigidBody)
            data->rigidBody->SetFlag(1);
    }
}

void CPLevel::Stop()
{
    SuspendExtraCars();
    if (CPGameObject* scene = AsSceneObject(levelScene))
        scene->Deactivate();

    centerPath.reset();
    leftPath.reset();
    rightPath.reset();
    activeCarLine = nullptr;
    trackPoints.clear();
    updateTime = false;

    for (CPGameObject* object : placedObjects)
        if (object)
            object->Deactivate();
    placedObjects.clear();
    for (const CPRef& car : cars)
        if (CPGameObject* object = AsSceneObject(car))
            object->Deactivate();
    cars.clear();
    if (CPGameObject* player = AsSceneObject(playerCar))
        player->Deactivate();

    if (CPAIManager* drivers = GetAIManager())
    {
        drivers->ResetAll();
        drivers->Stop();
    }
    if (CPPhysicWorld* world = GetPhysicWorld())
        world->Stop();

    if (branchTree)
        branchTree->DeactivateDynamicObjects();
    // The camera holds a counted pointer to the tree: it goes before the tree is deleted.
    camera.reset();
    branchTree.reset();

    ghostCar = CPRef();
    if (raceUpdater)
        raceUpdater->Stop();
    raceUpdater.reset();

    stopped = true;
    gridCells.clear();
    gridCounts.clear();
    gridWidth = gridHeight = 0;

    // The active car is the player car or one of the cars let go above.
    playerCar = CPRef();
    activeCar = nullptr;

    if (CPParticleManager* particles = GetParticleManager())
        particles->ResetAll();
    if (CPGameData* data = GetGameData())
        data->levelStarted = false;
    const CPSoundManager* sounds = GetSoundManager();
    StopAllSounds(sounds ? sounds->GetLoader() : nullptr);
    if (CPRender* render = GetRenderer())
        render->ReleaseStaticGeometry();
}
