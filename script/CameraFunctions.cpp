/*
 * Lua entry points that steer the level's chase camera, switch its numbered views and install a
 * fallback camera in the renderer. Arguments are read by position from the Lua stack, and the
 * returned int is the number of values pushed for the script. The level and its camera are looked
 * up afresh on each call, so nothing here holds a pointer between calls. Without them the setters
 * change nothing, and most getters push nothing.
 */
#include "script/CameraFunctions.h"

#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "game/PCamera.h"
#include "game/PLevel.h"
#include "platform/random/Random.h"
#include "script/PScriptArgs.h"

#include <memory>

namespace
{
constexpr float kDefaultCameraFov = 1.2217305f; // 70 degrees
constexpr float kLowShotPitch = -0.2617994f;    // -15 degrees
constexpr float kTopShotPitch = -1.5707964f;    // straight down
// Views are numbered 0 to 2.
constexpr int32_t kViewCount = 3;

// The current level's chase camera, or null without a level or camera.
CPCamera* LevelCamera()
{
    CPLevel* level = GetCurrentLevel();
    return level ? level->camera.get() : nullptr;
}

// Leaves three values on the stack in x, y, z order; the caller must include them in its result
// count.
void PushCameraPoint(lua_State* L, const plat::Vector3& v)
{
    script::PushNumber(L, v.x);
    script::PushNumber(L, v.y);
    script::PushNumber(L, v.z);
}
} // namespace

namespace script
{
int SetDefaultCamera(lua_State*)
{
    CPRender* render = GetRenderer();
    if (!render)
        return 0;
    // Looks from the origin along +x with z up. Ownership passes to the renderer at the end, so
    // the camera must not be touched after the move.
    auto camera = std::make_unique<CPPerspectiveCamera>();
    camera->eye = {0.0f, 0.0f, 0.0f};
    camera->target = {1.0f, 0.0f, 0.0f};
    camera->up = {0.0f, 0.0f, 1.0f};
    camera->fieldOfView = kDefaultCameraFov;
    camera->nearPlane = 1.0f;
    camera->farPlane = 1000.0f;
    camera->projectionDirty = true;
    camera->viewDirty = true;
    camera->Update();
    render->SetDefaultCamera(std::move(camera));
    return 0;
}

int SetCameraPos(lua_State* L)
{
    const plat::Vector3 focus{FloatArg(L, 1), FloatArg(L, 2), FloatArg(L, 3)};
    if (CPCamera* camera = LevelCamera())
    {
        // Moves the point the camera looks at, not its eye.
        camera->target = focus;
        camera->dirty = true;
    }
    return 0;
}

int SetCameraZAngle(lua_State* L)
{
    const float angle = FloatArg(L, 1);
    if (CPCamera* camera = LevelCamera())
        camera->SetYaw(angle);
    return 0;
}

int GetCameraZAngle(lua_State* L)
{
    CPCamera* camera = LevelCamera();
    if (!camera)
        return 0;
    PushNumber(L, camera->yaw);
    return 1;
}

int GetCameraPositions(lua_State* L)
{
    CPCamera* camera = LevelCamera();
    if (!camera)
        return 0;
    PushCameraPoint(L, camera->MainView().eye);
    // Six results: the eye, then the point looked at, which in a fixed view is that view's own
    // point.
    PushCameraPoint(L, camera->fixedView ? camera->fixedLookAt : camera->target);
    return 6;
}

int SetFOV(lua_State* L)
{
    const float degrees = FloatArg(L, 1);
    if (CPCamera* camera = LevelCamera())
        camera->SetFov(degrees);
    return 0;
}

int GetFov1(lua_State* L)
{
    // Reads the level's stored setting, so it works without a camera.
    const CPLevel* level = GetCurrentLevel();
    if (!level)
        return 0;
    PushNumber(L, level->cameraSettings[0].fov);
    return 1;
}

int GetFov2(lua_State* L)
{
    const CPLevel* level = GetCurrentLevel();
    if (!level)
        return 0;
    PushNumber(L, level->cameraSettings[1].fov);
    return 1;
}

int SetCamera(lua_State* L)
{
    const int32_t shot = BoolArg(L, 1) ? 1 : 0;
    CPLevel* level = GetCurrentLevel();
    // Asking for the mode already set returns early, so repeated calls neither restart the spin
    // nor draw a new side and pitch.
    if (!level || level->demoCameraMode == shot)
        return 0;
    level->demoCameraMode = shot;
    level->spinClock = 0.0f;
    level->orbitSide = plat::Random() % 2 == 0 ? -1.0f : 1.0f;
    // One draw in four gives the low shot, the other three look straight down.
    const float pitch = plat::Random() % 4 == 0 ? kLowShotPitch : kTopShotPitch;
    if (CPCamera* camera = level->camera.get())
    {
        if (shot == 0)
            camera->SetYaw(level->trackHeading);
        camera->SetPitch(pitch);
    }
    return 0;
}

int ChangeGameCamera(lua_State* L)
{
    CPLevel* level = GetCurrentLevel();
    if (!level)
    {
        PushNumber(L, -1);
        return 1;
    }
    // A view recorded out of range starts the cycle again.
    const int32_t view = level->cameraView;
    // Cycles 0, 1, 2, 0; a recorded 7 or -1 also leads to 0.
    const int32_t next = view >= 0 && view < kViewCount - 1 ? view + 1 : 0;
    level->SetCameraView(next);
    PushNumber(L, next);
    return 1;
}

int SetCameraPlayer(lua_State* L)
{
    const bool on = BoolArg(L, 1);
    if (CPLevel* level = GetCurrentLevel())
        level->SetCameraView(on ? 1 : 0);
    return 0;
}

int GetCameraPlayer(lua_State* L)
{
    const CPLevel* level = GetCurrentLevel();
    if (!level)
        return 0;
    // Pushes the view number, not a boolean, so it can be 2 after ChangeGameCamera.
    PushNumber(L, level->cameraView);
    return 1;
}

int SetTemp(lua_State* L)
{
    // One float shared by all callers: each SetTemp replaces the value that GetTemp hands back.
    ScriptTemp = FloatArg(L, 1);
    return 0;
}

int GetTemp(lua_State* L)
{
    PushNumber(L, ScriptTemp);
    return 1;
}
} // namespace script
