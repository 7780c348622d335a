// The participant's per-step race logic and the respawn on the centre path.
#include "Render/PParticleManager.h"
#include "Render/PRender.h"
#include "Sound/NSound.h"
#include "Sound/PSoundManager.h"
#include "core/PCommandDispatcher.h"
#include "core/PExactCast.h"
#include "core/PGeometryUtil.h"
#include "core/PSettings.h"
#include "core/PStringUtil.h"
#include "core/PTime.h"
#include "game/PCar.h"
#include "game/PGameData.h"
#include "game/PLevel.h"
#include "game/PLine.h"
#include "game/PPhysicData.h"
#include "game/PPhysicWorld.h"
#include "game/PPlayer.h"
#include "game/PShotMath.h"
#include "game/PSpline.h"
#include "platform/gfx/math/Math.h"
#include "platform/physics/RigidBody.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// Damage from which a participant counts as destroyed.
constexpr float kDestroyedDamage = 100.0f;
// Part of the 0 to 1 temperature range from which the interface is told that the engine is hot.
constexpr float kHotEngine = 0.8f;
// Length of both the screen effect and a car's own stay in the gloom, which run on separate
// clocks.
constexpr float kEffectSeconds = 15.0f;
// Upper limit of emitters that one car adds in one step.
constexpr int32_t kMaxSparks = 240;
constexpr float kFlipTilt = 1.2217305f; // 70 degrees
// 30 degrees; a turn of exactly that much, give or take rounding, shows no arrow.
constexpr double kArrowAngle = 0.52359879 + 1e-6;

CPGameObject* NamedPart(CPGameObject& object, const char* name)
{
    return dynamic_cast<CPGameObject*>(object.GetPart(name).Get());
}

// A missing part doesn't count as hidden.
bool IsPartHidden(CPGameObject* part)
{
    return part != nullptr && !part->IsVisible();
}

void HidePart(CPGameObject* part)
{
    if (part)
        part->SetVisible(false);
}

// An engine with a shorter value list gets rate 0, so its temperature doesn't move in that
// direction.
float EngineRate(const CPShopItem& engine, size_t index)
{
    return index < engine.values.size() ? engine.values[index] : 0.0f;
}

// Boxes that merely touch count as overlapping.
bool WorldBoxesOverlap(const CPAxisBox& a, const CPAxisBox& b)
{
    return std::fabs(a.centre.x - b.centre.x) <= a.halfExtents.x + b.halfExtents.x &&
           std::fabs(a.centre.y - b.centre.y) <= a.halfExtents.y + b.halfExtents.y &&
           std::fabs(a.centre.z - b.centre.z) <= a.halfExtents.z + b.halfExtents.z;
}
} // namespace

bool CPPlayer::IsCurrentCar() const
{
    const CPLevel* level = GetCurrentLevel();
    return level != nullptr && level->activeCar == this;
}

// Runs one step in a fixed order. Destruction and defeat come first, because they must go on after
// the car is dead; everything below the dead check is for a car still racing. The inputs are
// handed over before the bonuses are collected, so a throttle changed by a bonus reaches the car
// through the physics world one step later.
void CPPlayer::Update(float dt)
{
    // Damage alone doesn't kill: the car must also be locked. This stands above the dead check, so
    // it repeats at every step and keeps the smoke coming.
    if (damage >= kDestroyedDamage && locked != 0)
        UpdateDestroyed(dt);
    if (damage >= kDestroyedDamage && (participantFlags & kHumanPlayer) != 0)
    {
        if (lossShown == 0)
        {
            PostByName("game_interface", "show_message", "proigrish!");
            PostByName("jeep", "game_over", "");
            lossShown = 1;
        }
        defeatClock += dt;
        // The defeat command waits three seconds after the loss message. The upper bound makes the
        // value set below a mark for "already sent".
        if (defeatClock >= 3.0f && defeatClock <= 20.0f)
        {
            PostByName("main", "defeat", "");
            defeatClock = 666.0f; // past the window: sent once
        }
    }
    // Once set, the flag stays until MakeShadow clears it.
    if (dead != 0)
        return;

    if (levelPlayer != 0)
        UpdateArrowsAndDrift();
    CheckFlipAndRespawn(false);
    if (bonusTimer > 0.0f)
        bonusTimer -= dt;
    if (respawnCooldown > 0.0f)
        respawnCooldown -= dt;
    StepWeaponTimers(dt);
    UpdateGloom(dt);
    UpdateSlowFlares(dt);
    UpdateEngineTemperature(dt);
    if (CPPhysicWorld* world = GetPhysicWorld())
        world->SetCarInput(CPRef(this), throttle, steering);
    CollectBonuses();
    // Comes after the bonuses, so a hold started in this step already ages by dt.
    UpdateBoost(dt);

    slamClock += dt;
    collided = 0;
    if (levelPlayer != 0 && slamClock > 0.5f)
    {
        CPSoundManager* sounds = GetSoundManager();
        if (auto* slam = dynamic_cast<CNSound*>(sounds ? sounds->GetSound("slam").Get() : nullptr))
        {
            slam->Stop();
            slam->Rewind();
        }
        slamClock = 0.0f;
    }
}

// Dresses the wreck: stop lights on, rear flares hidden and, except for traffic, a puff of smoke
// every half second. Setting dead at the end makes Update stop there.
void CPPlayer::UpdateDestroyed(float dt)
{
    if (CPCar* car = GetCarObject())
        car->SetStopLights(1);
    HidePart(NamedPart(*this, "lflarerear"));
    HidePart(NamedPart(*this, "rflarerear"));
    // The gloom may have hidden the car, and once it is dead UpdateGloom no longer runs to show it
    // again.
    SetVisible(true);
    if ((participantFlags & kTraffic) == 0)
    {
        smokeClock += dt;
        if (smokeClock >= 0.5f)
        {
            CPEmitterDesc smoke;
            smoke.name = "smoke3car";
            smoke.position = GetPosition();
            const float u1 = RandomUnit();
            const float u2 = RandomUnit();
            const float u3 = RandomUnit();
            smoke.velocity = {1.7f * u1, 1.7f * u2, 3.0f + 0.4f * u3};
            smoke.acceleration = {0.0f, 0.0f, -1.0f};
            smoke.param1 = 1000.0f;
            smoke.param2 = 1.0f;
            smoke.param3 = 2.5f;
            smoke.flag1 = 1;
            if (CPParticleManager* particles = GetParticleManager())
                particles->AddEmitter(smoke);
            smokeClock = 0.0f;
        }
    }
    dead = 1;
}

// Tells the interface which way the track turns ahead and times the player's drifts. An arrow
// value goes out at every step, and 0 stands for no marked turn.
void CPPlayer::UpdateArrowsAndDrift()
{
    const CPLevel* level = GetCurrentLevel();
    int32_t arrow = 0;
    if (level != nullptr && level->activeCarLine != nullptr)
    {
        const CPLine* ahead = level->activeCarLine;
        // Looks four lines ahead. The path's links run against the normal race direction, so only
        // a reversed race follows next. If the path ends sooner there is no arrow.
        for (int i = 0; i < 4 && ahead != nullptr; ++i)
            ahead = level->reversed ? ahead->next : ahead->previous;
        if (ahead != nullptr)
        {
            const double a = level->trackHeading;
            const double b = ahead->heading;
            // The cosine of the difference of the headings gives the turn between 0 and pi without
            // wrap-around trouble: 350 and 20 degrees give 30. The clamp keeps rounding from
            // pushing acos out of its domain.
            const double angle = std::acos(std::fmax(
                -1.0, std::fmin(1.0, std::cos(a) * std::cos(b) + std::sin(a) * std::sin(b))));
            // The expression is the sine of b minus a, which keeps the side that acos loses: from
            // heading 0 to 90 degrees it is 1, so the arrow is 1.
            if (std::fabs(angle) > kArrowAngle)
                arrow = std::cos(a) * std::sin(b) - std::cos(b) * std::sin(a) > 0.0 ? 1 : -1;
        }
    }

    const CPCar* car = GetCarObject();
    const bool drifting = car != nullptr && car->slideAmount > 0.0f && car->steering != 0.0f;
    if (drifting)
    {
        driftTime += FrameStep;
    }
    else
    {
        // A drift is reported once, when it ends, and only if it lasted more than half a second.
        if (driftTime > 0.5f)
        {
            CPGameData* data = GetGameData();
            const std::string text = data ? data->GetText("drift_time") : std::string();
            // Cuts to tenths without rounding up: 1.27 seconds become 12, then 1.2.
            const double tenths = std::trunc(driftTime * 10.0f) * 0.1;
            PostByName("game_interface", "bonus_points2",
                       "time," + text + "," + FormatFixed(tenths, 6));
        }
        driftTime = 0.0f;
    }
    PostByName("game_interface", "update_arrows", std::to_string(arrow));
}

// Runs two separate timers: the blur and suspended cars of the current car's screen effect, and
// this car's own stay in the gloom with its visibility.
void CPPlayer::UpdateGloom(float dt)
{
    if (gloomEffect != 0)
    {
        gloomEffectClock += dt;
        if (gloomEffectClock >= kEffectSeconds)
        {
            gloomEffect = 0;
            if (CPRender* render = GetRenderer())
                render->SetMotionBlurState(0, 0.0f, 255);
            if (CPLevel* level = GetCurrentLevel())
                level->ResumeExtraCars();
        }
    }
    if (inGloom == 0)
        return;
    const CPLevel* level = GetCurrentLevel();
    const auto* current = level ? dynamic_cast<const CPPlayer*>(level->activeCar) : nullptr;
    // Cars in the gloom are seen only from within it: they are hidden unless the level's current
    // car is there too. The current car passes this test itself, so it is never hidden here.
    if (current == nullptr || current->inGloom == 0)
    {
        SetVisible(false);
    }
    else
    {
        SetVisible(true);
        // The level can't be null here, since current was read from it. The current car's own
        // sparks are left out in every camera view but view 0.
        if (!(IsCurrentCar() && level->cameraView != 0))
            EmitGloomSparks();
    }
    gloomClock += dt;
    if (gloomClock >= kEffectSeconds)
    {
        inGloom = 0;
        if ((participantFlags & kHumanPlayer) == 0)
            SetVisible(true);
    }
}

void CPPlayer::EmitGloomSparks()
{
    // Also keeps the division below away from zero and negative settings.
    if (cfg::psystems <= 0)
        return;
    // Scaled by the particle setting in floating point (25 systems give 60), so that more
    // than 25 divides by nothing; a hostile setting still gives a bounded count.
    const int32_t count = std::min(
        static_cast<int32_t>(60.0f / (25.0f / static_cast<float>(cfg::psystems))), kMaxSparks);
    CPParticleManager* particles = GetParticleManager();
    if (particles == nullptr)
        return;
    // Rear is local +y: the car drives along -y.
    const CPBoundingBox& box = GetLocalBox();
    const plat::Vector3 low = box.centre - box.halfExtents;
    const plat::Vector3 high = box.centre + box.halfExtents;
    for (int32_t i = 0; i < count; ++i)
    {
        // Picks a height on each of the two rear edges, then a point on the line between them, and
        // moves it forward by up to half the car's length. The sparks so fill the rear half of the
        // box, not just its back face.
        const float z1 = low.z + (high.z - low.z) * RandomUnit();
        const float z2 = low.z + (high.z - low.z) * RandomUnit();
        const plat::Vector3 left{low.x, high.y, z1};
        const plat::Vector3 right{high.x, high.y, z2};
        plat::Vector3 local = plat::Vec3Lerp(left, right, RandomUnit());
        local.y -= box.halfExtents.y * RandomUnit();

        CPEmitterDesc spark;
        spark.name = "iskra3blue";
        // The point was made in the car's own axes, so the world matrix carries it along with the
        // car's place and turn.
        spark.position = plat::Vec3TransformCoord(local, GetWorldMatrix());
        spark.param1 = 0.2f;
        spark.param2 = 0.5f;
        spark.param3 = 0.1f + 0.5f * RandomUnit();
        spark.flag1 = 1;
        particles->AddEmitter(spark);
    }
}

// Keeps the stop lights on during a slow-down, which ends after four seconds or as soon as the
// speed is below 10.
void CPPlayer::UpdateSlowFlares(float dt)
{
    if (slowFlares == 0)
        return;
    CPCar* car = GetCarObject();
    if (car)
        car->SetStopLights(1);
    CPGameObject* left = NamedPart(*this, "lflarerear");
    if (IsPartHidden(left))
    {
        HidePart(left);
        HidePart(NamedPart(*this, "rflarerear"));
    }
    slowFlaresClock += dt;
    const plat::Vector4 v = GetVelocity();
    const float speedSq = v.x * v.x + v.y * v.y + v.z * v.z;
    if (slowFlaresClock >= 4.0f || std::sqrt(speedSq) < 10.0f || speedSq < 0.000001f)
    {
        slowFlares = 0;
        // SetBrake shows the flares while a slow-down runs, so a visible left flare means that the
        // driver is braking and the stop lights must stay on.
        if (IsPartHidden(left) && car)
            car->SetStopLights(0);
    }
}

// Any throttle, forward or reverse, heats the engine by its value 3 per second, and none cools it
// by value 4, within 0 to 1. The interface is told only when the temperature crosses the limit:
// going from 0.79 to 0.81 sends "1", and staying above sends nothing.
void CPPlayer::UpdateEngineTemperature(float dt)
{
    const float before = engineTemperature;
    if (std::fabs(throttle) > 0.0f)
        engineTemperature = std::fmin(engineTemperature + dt * EngineRate(engine, 3), 1.0f);
    else
        engineTemperature = std::fmax(engineTemperature - dt * EngineRate(engine, 4), 0.0f);
    if (before < kHotEngine && engineTemperature >= kHotEngine)
        PostByName("gamemenu", "engine_temp", "1");
    else if (before >= kHotEngine && engineTemperature < kHotEngine)
        PostByName("gamemenu", "engine_temp", "0");
}

// Ends the hold that a speed bonus or a light wall began. Both share this clock and both end in
// the same way, with the car unlocked and the throttle accepted again from the next SetControls.
void CPPlayer::UpdateBoost(float dt)
{
    if (boostActive == 0)
        return;
    boostClock += dt;
    if (boostClock <= 4.0f)
        return;
    SetLocked(false);
    inputReleased = 0;
    boostClock = 0.0f;
    boostActive = 0;
    if (CPCar* car = GetCarObject())
    {
        car->SetStopLights(1);
        car->SetStopLights(0);
    }
}

void CPPlayer::CheckFlipAndRespawn(bool force)
{
    // A car taken out of the race stays where it was taken out, however it was left.
    if (locked != 0 || respawnCooldown > 0.0f || !HasRigidBody())
        return;
    const plat::Vector4 v = GetVelocity();
    // Falling means faster than 5 downward and steeply so: a velocity of (4, 0, -6) compares 24
    // with 36 and counts, while (5, 0, -6) compares 37.5 with 36 and doesn't.
    const bool falling = (v.x * v.x + v.y * v.y) * 1.5f < v.z * v.z && v.z < -5.0f;
    const plat::Vector3 down =
        plat::Vec3Normalize(plat::QuaternionRotate(GetRotation(), {0.0f, 0.0f, -1.0f}));
    // The car's down axis is (0, 0, -1) when upright, so t is the cosine of the tilt: 1 on its
    // wheels, and -1 on its roof, where 180 degrees is well past the limit.
    const float t = -down.z;
    const float tilt = std::fabs(t) < 0.0001f ? 0.0f : ClampedAcos(t);
    const auto* data = ExactFirstCast<const CPPhysicData>(GetPhysicData().Get());
    const bool groundless = data->groundCandidateCount == 0;
    if (groundless || force || falling || std::fabs(tilt) > kFlipTilt)
        Respawn();
}

// Searches from the path's first line and leaves the nearest one in the caller's pointer. It isn't
// a plain query: for the current car it also turns the level's camera.
float CPPlayer::TrackHeadingAt(CPLine*& line)
{
    CPLevel* level = GetCurrentLevel();
    CPSpline* path = level ? level->centerPath.get() : nullptr;
    line = path ? path->GetFirstLine() : nullptr;
    if (line == nullptr)
        return 0.0f;
    float halfSide = 20.0f;
    // A line's heading points back along it; the race runs the other way (unless reversed).
    float heading = path->FindNearestLine(GetPosition(), halfSide, 0, line) - plat::kPi;
    if (level->reversed)
        heading += plat::kPi;
    if (IsCurrentCar() && level->camera)
    {
        level->camera->yaw = heading;
        level->camera->dirty = true;
    }
    return heading;
}

// Puts the car at rest on the centre path near where it was, facing along the race, and starts the
// fade if it is the current car.
void CPPlayer::Respawn()
{
    CPLevel* level = GetCurrentLevel();
    // Checked before the cooldown is set, so a car without a track isn't marked as just respawned.
    if (level == nullptr || level->centerPath == nullptr ||
        level->centerPath->GetFirstLine() == nullptr)
        return; // no track to put the car back on
    respawnCooldown = 1.0f;
    if (IsCurrentCar())
    {
        fadeClock = 0.0f;
        fadeOut = 1;
        fadeIn = 0;
    }
    CPLine* line = nullptr;
    // Only the line is needed from this first call; the heading is taken again once the car has
    // moved.
    TrackHeadingAt(line);
    if (line == nullptr)
        return;

    auto* data = dynamic_cast<CPPhysicData*>(GetPhysicData().Get());
    if (plat::physics::RigidBody* body = data ? data->rigidBody : nullptr)
    {
        // Without this the car would carry its fall or spin over to the new place.
        body->SetForce({});
        body->SetTorque({});
        body->SetAngularMomentum({});
        body->SetVelocity({});
    }

    // Two units above the path, so that the car drops onto the ground rather than starting inside
    // it.
    SetPosition(FindRespawnPoint(*line) + plat::Vector3{0.0f, 0.0f, 2.0f});
    UpdateTransforms();
    CPLine* again = nullptr;
    // Measured again at the new position, where another line may be the nearest.
    const float heading = TrackHeadingAt(again);
    // The car drives along its local -y, so a quarter turn is added: heading 0 then points it
    // along +x.
    SetRotation(plat::QuaternionRotationAxis({0.0f, 0.0f, 1.0f}, heading + plat::kPi / 2.0f));
    UpdateTransforms();
}

// Offers the start, centre and end of the line in that order. The caller must have made sure that
// there is a current level, as it is used here without a check.
plat::Vector3 CPPlayer::FindRespawnPoint(const CPLine& line) const
{
    const CPLevel* level = GetCurrentLevel();
    std::vector<const CPGameObject*> others;
    for (const CPRef& car : level->cars)
        if (auto* object = dynamic_cast<const CPGameObject*>(car.Get()); object && object != this)
            others.push_back(object);
    if (level->activeCar != nullptr && level->activeCar != this)
        others.push_back(level->activeCar);

    const plat::Vector3 points[3] = {line.start, line.centre, line.end};
    for (const plat::Vector3& point : points)
    {
        bool taken = false;
        for (const CPGameObject* other : others)
            if (WorldBoxesOverlap(other->GetWorldBounds(), GetWorldBounds()) ||
                other->GetWorldBounds().IntersectsSphere(point, 5.0f))
                taken = true;
        if (!taken)
            return point;
    }
    // With all three points taken the end is used anyway, so the caller gets a place in every
    // case.
    return points[2];
}
