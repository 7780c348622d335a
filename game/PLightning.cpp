#include "game/PLightning.h"

#include "Render/PMaterialManager.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PRenderObject.h"
#include "core/PObjectPool.h"
#include "core/PRayQuery.h"
#include "core/PStringUtil.h"
#include "core/PTime.h"
#include "game/PCamera.h"
#include "game/PLevel.h"

#include <cstdlib>

namespace
{
const std::string& ItemOf(const std::vector<std::string>& list, size_t index)
{
    static const std::string empty;
    return index < list.size() ? list[index] : empty;
}

float DecimalOf(const std::string& text)
{
    return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

// A unit vector across the beam; any one across it when the beam points at the eye or has
// no length yet.
plat::Vector3 BeamSide(const plat::Vector3& along, const plat::Vector3& toEye,
                       const plat::Vector3& direction)
{
    plat::Vector3 side = plat::Vec3Normalize(plat::Vec3Cross(along, toEye));
    if (plat::Vec3LengthSq(side) == 0.0f)
        side = plat::Vec3Normalize(plat::Vec3Cross(direction, toEye));
    if (plat::Vec3LengthSq(side) == 0.0f)
        side = plat::Vec3Normalize(plat::Vec3Cross(direction, {0.0f, 0.0f, 1.0f}));
    if (plat::Vec3LengthSq(side) == 0.0f)
        side = {1.0f, 0.0f, 0.0f};
    return side;
}
} // namespace

CPLightning::CPLightning(const std::string& text) : CPShot(text) {}

CPLightning::~CPLightning() = default;

bool CPLightning::Init(const std::vector<std::string>& list)
{
    friendly = ItemOf(list, 0) != "enemy";
    speed = DecimalOf(ItemOf(list, 1));
    reach = DecimalOf(ItemOf(list, 2));
    width = DecimalOf(ItemOf(list, 3));
    textureName = ItemOf(list, 4);
    effectName = ItemOf(list, 5);
    materialType = static_cast<int32_t>(std::strtol(ItemOf(list, 6).c_str(), nullptr, 10));
    hitEffectName = ItemOf(list, 7);

    beam = new CPRenderObject(this);
    SetDrawable(CPRef(beam), kMeshNode); // the shot's own visual goes with the swap
    if (CPMaterialManager* materials = GetMaterialManager())
        beam->SetMaterial(materials->GetMaterial(materialType, effectName, {textureName}));
    std::vector<CPVertex> corners(4);
    const plat::Vector2 uv[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (size_t i = 0; i < corners.size(); ++i)
    {
        corners[i].uv0 = uv[i];
        corners[i].diffuse = 0xFFFFFFFF;
    }
    beam->SetGeometry(std::move(corners), {0, 1, 2, 0, 2, 3});
    return SetParams(list);
}

void CPLightning::Start(const plat::Vector3& from, const plat::Vector3& along, float length,
                        CPRef owner)
{
    travelled = 0.0f;
    SetRay(from, along, length, owner, 0.0f);
    origin = from;
    if (length >= 0.0f)
        reach = length;
    if (beam != nullptr)
    {
        std::vector<CPVertex>& vertices = beam->GetWorldVertices();
        for (size_t i : {size_t{1}, size_t{2}})
            if (i < vertices.size())
                vertices[i].uv0.x = 1.0f;
    }
}

int32_t CPLightning::Update(CPRef& hitCar)
{
    // Without a level there is nothing to trace against.
    CPLevel* level = GetCurrentLevel();
    if (level == nullptr)
        return kExpired;
    const float step = FrameStep * speed;
    travelled += step;
    if (travelled > kTravelLimit)
        return kExpired;

    // A strike without a direction stands where it started, and its trace would shrink to
    // the test of one point: a car that merely drove onto that point would be struck by a bolt
    // aimed nowhere, and a point inside a car's box meets none of its faces, so the sparks
    // would get no face to turn by. Such a strike only runs out its travel.
    if (plat::Vec3LengthSq(direction) > 0.0f)
    {
        CPRayQuery query;
        query.start = start;
        query.direction = direction;
        query.distance = step;
        if (level->TraceCars(query))
        {
            if (CPObjectPool* pool = GetObjectPool())
                pool->Spawn(hitEffectName, start, plat::PlaneNormal(query.hitPlane), -1.0f, CPRef(),
                            0.0f);
            hitCar = query.hitRoot;
            return kHitCar;
        }
    }
    start += direction * step;
    StretchBeam();
    return kFlying;
}

bool CPLightning::IsAlive()
{
    CPRef hitCar;
    return Update(hitCar) >= kFlying;
}

void CPLightning::StretchBeam()
{
    if (beam == nullptr || beam->GetWorldVertices().size() < 4)
        return;
    const CPLevel* level = GetCurrentLevel();
    const CPCamera* camera = level ? level->camera.get() : nullptr;
    const plat::Vector3 eye = camera ? camera->GetEyePosition() : origin;
    const plat::Vector3 side = BeamSide(start - origin, eye - origin, direction) * width;
    std::vector<CPVertex>& vertices = beam->GetWorldVertices();
    vertices[0].position = origin + side;
    vertices[1].position = start + side;
    vertices[2].position = start - side;
    vertices[3].position = origin - side;
    SetMatrixUpdated(false);
}
