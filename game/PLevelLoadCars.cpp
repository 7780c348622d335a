// Loading a level's cars: the computer cars with their drivers' targets, the player car and
// the camera settings their descriptions give.
#include "game/PLevelLoader.h"

#include "Render/PRenderObject.h"
#include "core/PDator.h"
#include "core/PGameObject.h"
#include "core/PObjectList.h"
#include "game/PAIManager.h"
#include "game/PCarNumbers.h"
#include "game/PPhysicWorld.h"
#include "game/PPlayer.h"
#include "game/PSpline.h"

#include <algorithm>
#include <cmath>

using namespace levelload;

namespace
{
constexpr float kCarLift = 2.0f;
constexpr float kPi = 3.1415927f;

// A camera value past the limit is refused: beyond a float's range it has no conversion.
float Attribute(const TiXmlElement* element, const char* name, float current)
{
    double value = 0.0;
    if (element && element->QueryDoubleAttribute(name, &value) == TIXML_SUCCESS &&
        CarNumberWithin(*element, name, value, kCarValueLimit))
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
} // namespace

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
    // Each car is steered through the computer-driver record of its index, and there are only
    // so many: five opponents, then the traffic records, whose count is held to kCarSlots too.
    // The race keeps its per-car track and lap records for kCarSlots cars as well, the
    // player's car among them in the demo. A broken level file may list enemy entries without
    // end, each costing a body, a car and its sounds (past the physics world's body pool) for
    // a car no driver steers: the cars are held to kCarSlots.
    const size_t limit = static_cast<size_t>(CPLevel::kCarSlots - (level.rollingDemo ? 1 : 0));
    CPAIManager* drivers = GetAIManager();
    for (size_t i = 0; i < starts.opponents.size() && level.cars.size() < limit; ++i)
    {
        const CPLevelStarts::Start& start = starts.opponents[i];
        const std::string model = base + std::to_string(i + 1);
        // A fallback description without physics data is a car all the same, one with no
        // body that stays where it is placed.
        CPPlayer* car = BuildCar(model + "_enemy.rdf", model, start.position, start.rotation);
        if (!car)
            continue;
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
    const std::vector<const char*> hidden = model == "uaz" ? std::vector<const char*>{"light"}
                                            : model == "volswagen_toureg"
                                                ? std::vector<const char*>{"halo", "halo_blend"}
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
