#include "game/PCamera.h"

#include "Render/PRender.h"
#include "core/PSettings.h"
#include "core/PTime.h"
#include "game/PLevel.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831855f;

// A speed term whose divisor is not set contributes nothing.
float Divided(float value, float divisor)
{
    return divisor != 0.0f ? value / divisor : 0.0f;
}

// Heading of a direction in the ground plane, 0 along +x; a vertical or zero direction
// has none and answers pi/2, never NaN.
float HeadingOf(const plat::Vector3& direction)
{
    const plat::Vector3 flat = plat::Vec3Normalize({direction.x, direction.y, 0.0f});
    const float heading = std::acos(std::clamp(flat.x, -1.0f, 1.0f));
    return flat.y < 0.0f ? -heading : heading;
}

// v, at right angles to the unit axis n, turned about n by the angle of the given cosine
// and sine.
plat::Vector3 TurnedAbout(const plat::Vector3& v, const plat::Vector3& n, float cosine, float sine)
{
    return v * cosine + plat::Vec3Cross(n, v) * sine;
}

} // namespace

CPCamera::CPCamera()
    : mainView(std::make_unique<CPPerspectiveCamera>()),
      secondView(std::make_unique<CPPerspectiveCamera>())
{
    CurrentCamera = mainView.get();
    for (CPPerspectiveCamera* view : {mainView.get(), secondView.get()})
    {
        view->fieldOfView = fov * kDegreesToRadians;
        view->nearPlane = 1.0f;
        view->up = {0.0f, 0.0f, 1.0f};
        view->projectionDirty = true;
        view->viewDirty = true;
    }
    mainView->farPlane = static_cast<float>(cfg::distance);
    secondView->farPlane = 2000.0f;
}

CPCamera::~CPCamera()
{
    if (CurrentCamera == mainView.get())
        CurrentCamera = nullptr;
    if (CPRender* render = GetRenderer())
    {
        render->ForgetQueuedObject(mainView.get());
        render->ForgetQueuedObject(secondView.get());
    }
}

void CPCamera::ActivateMain(int32_t key)
{
    if (CPRender* render = GetRenderer())
        render->AddToRenderQueue(key, GetMainCamera());
}

void CPCamera::ActivateSecond(int32_t key)
{
    if (CPRender* render = GetRenderer())
        render->AddToRenderQueue(key, GetSecondCamera());
}

void CPCamera::SetFixedView(const plat::Vector3& eye, const plat::Vector3& lookAt,
                            const plat::Vector3& up)
{
    fixedEye = eye;
    fixedLookAt = lookAt;
    fixedUp = up;
    dirty = true;
}

void CPCamera::SetYaw(float value)
{
    yaw = value;
    dirty = true;
}

void CPCamera::SetPitch(float value)
{
    pitch = value;
    dirty = true;
}

void CPCamera::SetDistance(float value)
{
    targetDistance = value;
    if (distance == 0.0f)
        distance = value;
    dirty = true;
}

void CPCamera::SetFov(float degrees)
{
    targetFov = degrees;
    if (fov == 0.0f || !fovChosen)
    {
        fov = degrees;
        SetViewsFov(degrees);
        fovChosen = true;
    }
    dirty = true;
}

void CPCamera::SetViewsFov(float degrees)
{
    for (CPPerspectiveCamera* view : {mainView.get(), secondView.get()})
    {
        view->fieldOfView = degrees * kDegreesToRadians;
        view->projectionDirty = true;
    }
}

void CPCamera::Update()
{
    if (fixedView)
        UpdateFixed();
    else
        UpdateChase();
}

void CPCamera::UpdateFixed()
{
    if (!dirty || ShowsFixedView())
        return;
    PlaceViews(fixedEye, fixedLookAt, fixedUp);
}

// True when both views already stand at the fixed points with nothing left to update.
bool CPCamera::ShowsFixedView() const
{
    for (const CPPerspectiveCamera* view : {mainView.get(), secondView.get()})
        if (view->viewDirty || view->projectionDirty || view->eye != fixedEye ||
            view->target != fixedLookAt || view->up != fixedUp)
            return false;
    return true;
}

void CPCamera::PlaceViews(const plat::Vector3& eye, const plat::Vector3& lookAt,
                          const plat::Vector3& up)
{
    mainView->eye = eye;
    mainView->target = lookAt;
    mainView->up = up;
    mainView->viewDirty = true;
    mainView->Update();
    secondView->CopyViewFrom(*mainView);
}

// Turns the heading toward the active car's, with a look into its steering, and eases
// the smoothed heading the shorter way round.
void CPCamera::FollowHeading(float step)
{
    const CPLevel* level = GetCurrentLevel();
    if (level)
    {
        yaw = HeadingOf(level->activeCarForward);
        const float k = level->activeCarWheelPoint.x > 0.0f ? -2.0f : 0.0f;
        steerYaw += (k * level->activeCarSteering - steerYaw) * step * 6.0f;
        yaw += steerYaw;
        if (yaw < 0.0f)
            yaw += kTwoPi;
        if (level->raceFinished)
            yaw = level->trackHeading + kPi * 0.5f;
    }

    const float turn = yaw - smoothedYaw;
    if (turn > kPi)
        smoothedYaw += kTwoPi;
    else if (turn < -kPi)
        smoothedYaw -= kTwoPi;
    smoothedYaw += (yaw - smoothedYaw) * std::min(step * 4.0f, 1.0f);
}

void CPCamera::UpdateChase()
{
    const float step = std::min(FrameStep, 0.1f);
    const float previousFov = fov;
    fov += (targetFov - fov) * step * 2.0f;
    distance += (targetDistance - distance) * step * 2.0f;
    // The views keep their projection while the angle stays the same.
    if (fov != previousFov)
        SetViewsFov(fov);
    smoothedCarPitch += (carPitch - smoothedCarPitch) * step * 5.0f;
    FollowHeading(step);

    const CPLevel* level = GetCurrentLevel();
    const float b = smoothedYaw + (ScriptTemp == 0.0f && level ? level->spinClock : 0.0f);
    const float a = Divided(speedBias, angleDiv) + (pitch - kPi * 0.5f) + smoothedCarPitch;
    const float sinA = std::sin(a), cosA = std::cos(a);
    const float sinB = std::sin(b), cosB = std::cos(b);
    const plat::Vector3 direction{sinA * cosB, sinA * sinB, cosA};
    const plat::Vector3 upCandidate{cosA * cosB, cosA * sinB, -sinA};

    // Too fast for the wanted distance: the eye stays at half of it and sinks instead.
    const float wanted =
        distance - Divided(velocity, distanceDiv) + Divided(speedBias, distanceDiv);
    const float reach = std::max(distance * 0.5f, wanted);
    plat::Vector3 offset = direction * reach;
    if (reach != wanted)
        offset.z += wanted - reach;

    const plat::Vector3 eye = target + offset;
    const plat::Vector3 lookAt = target + lookOffset + plat::Vector3{0.0f, 0.0f, offset.z};

    // Tilt against the car's smoothed pitch about the view's right axis. Forward and up both
    // stand at right angles to the axis they span and turn about it, so the tilted view's
    // axes are known without another look-at.
    const plat::Vector3 forward = plat::Vec3Normalize(lookAt - eye);
    const plat::Vector3 up = plat::Vec3Normalize(upCandidate);
    const plat::Vector3 axis = plat::Vec3Normalize(plat::Vec3Cross(forward, up));
    if (plat::Vec3LengthSq(axis) == 0.0f)
    {
        PlaceViews(eye, eye + forward, up); // looking along up: nothing to tilt about
        return;
    }
    const float cosine = std::cos(smoothedCarPitch), sine = -std::sin(smoothedCarPitch);
    mainView->LookAlong(eye, TurnedAbout(forward, axis, cosine, sine), -axis,
                        TurnedAbout(up, axis, cosine, sine));
    secondView->CopyViewFrom(*mainView);
}
