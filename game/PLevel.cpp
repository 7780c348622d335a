#include "game/PLevel.h"

#include "Render/PQuadNode.h"
#include "Render/PRender.h"
#include "core/PDrawable.h"
#include "core/PGameObject.h"
#include "core/PSettings.h"
#include "game/PEngineVolume.h"
#include "platform/clock/Clock.h"
#include "platform/gfx/math/Quaternion.h"

#include <algorithm>
#include <cmath>

CPLevel* CurrentLevel = nullptr;

CPLevel* GetCurrentLevel()
{
    return CurrentLevel;
}

void ClearCurrentLevel()
{
    CurrentLevel = nullptr;
}

CPLevel::CPLevel() : lastFrameTime(plat::GetMilliseconds())
{
    CurrentLevel = this;
    enemySources.reserve(100);
}

CPLevel::~CPLevel()
{
    quadTree.reset();
    // The race process is bound to this level: it must not run once the level is gone.
    if (raceUpdater)
        raceUpdater->Stop();
    raceUpdater.reset();
    camera.reset();
    // A level that is no longer current must not clear its successor.
    if (CurrentLevel == this)
        CurrentLevel = nullptr;
}

float CPLevel::TakeWallClockStep()
{
    const uint32_t now = plat::GetMilliseconds();
    const uint32_t elapsed = now - lastFrameTime;
    lastFrameTime = now;
    return static_cast<float>(elapsed) * 0.001f;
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

    struct Settings
    {
        float height, distance, angleDiv, distanceDiv, angle;
    };
    const Settings first{cameraHeight, cameraDistance, cameraAngleDiv, cameraDistanceDiv,
                         cameraAngle};
    const Settings second{camera2Height, camera2Distance, camera2AngleDiv, camera2DistanceDiv,
                          camera2Angle};
    const Settings& chosen = view == 1 ? second : first;
    const float blur[3] = {cameraBlur, camera2Blur, camera3Blur};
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
        render->UpdateScreenGrid(blur[view]);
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
