/*
 * Gives a race participant its control, shadow and drawing side. Control calls only store throttle
 * and steering, which Update later hands to the car through the physics world, while nitro, volume
 * and impulse calls act on the car object at once and do nothing without one. The locked flag
 * gates controls, brake and nitro alike. Render runs per frame: it queues the car and its
 * projected shadow, then advances the screen fade that a respawn starts.
 */
#include "game/PPlayer.h"

#include "Render/PPerspectiveCamera.h"
#include "Render/PRender.h"
#include "Render/PMaterialManager.h"
#include "Render/PRenderList.h"
#include "Render/PRenderable.h"
#include "Render/PResourceLoader.h"
#include "Sound/NSound.h"
#include "core/PDrawable.h"
#include "core/PExactCast.h"
#include "core/PTime.h"
#include "game/PCar.h"
#include "game/PLevel.h"
#include "game/PPhysicData.h"
#include "game/PPhysicWorld.h"

namespace
{
constexpr int32_t kShadowTypeBase = 120;

CNSound* SoundOf(const CPRef& sound)
{
    return dynamic_cast<CNSound*>(sound.Get());
}

void ShowPart(CPGameObject& owner, const char* name, bool visible)
{
    if (auto* part = dynamic_cast<CPGameObject*>(owner.GetPart(name).Get()))
        part->SetVisible(visible);
}
} // namespace

CPPlayer::CPPlayer() : CPGameObject("PLAYER")
{
    hitSet.reserve(100);
}

CPPlayer::~CPPlayer()
{
    // The car lives as long as its participant.
    if (CPPhysicWorld* world = GetPhysicWorld())
        world->DeleteCar(this);
    DeleteShadow();
}

// Leaves the participant without a shadow; calling it with none is harmless. The pointer is read
// before the member is cleared, because the tree can't be reached through the member afterwards.
void CPPlayer::DeleteShadow()
{
    auto* tree = dynamic_cast<CPGameObject*>(shadow.Get());
    shadow = nullptr;
    if (tree != nullptr)
        DeleteObjectTree(tree);
}

void CPPlayer::MakeShadow()
{
    // The flags are cleared before the early returns, so a participant that gets no shadow still
    // counts as alive again.
    dead = 0;
    playerDeadSent = 0;
    DeleteShadow();
    CPResourceLoader* loader = GetResourceLoader();
    if (loader == nullptr)
        return;
    auto* tree = dynamic_cast<CPGameObject*>(loader->LoadDescription("shadow.rdf", kShadowTypeBase).Get());
    if (tree == nullptr)
        return;
    shadow = tree;
    const CPCar* car = GetCarObject();
    // Without a car the texture name passed is an empty string.
    if (auto* drawable = dynamic_cast<IPDrawable*>(tree->GetDrawable().Get()))
        if (CPMaterialManager* materials = GetMaterialManager())
            drawable->SetMaterial(materials->GetMaterial(
                kShadowTypeBase, "shadow.fx", {car != nullptr ? car->shadowName : std::string()}));
    tree->DeletePhysicData();
    tree->SetVisible(true);
    // The tree is marked static but its root drawable is not: Render has the shadow projected anew
    // in each frame that shows it.
    tree->SetStaticTree(true);
    if (auto* drawable = dynamic_cast<IPRenderable*>(tree->GetDrawable().Get()))
        drawable->SetStatic(false);
}

bool CPPlayer::HasRigidBody() const
{
    const auto* data = ExactFirstCast<const CPPhysicData>(GetPhysicData().Get());
    return data != nullptr && data->rigidBody != nullptr;
}

CPCar* CPPlayer::GetCarObject() const
{
    return ExactFirstCast<CPCar>(GetCar().Get());
}

void CPPlayer::SetControls(float throttleInput, float steeringInput)
{
    // While locked, both stored inputs keep their last values. After ReleaseInput, steering still
    // passes but the throttle is held at zero until UpdateBoost clears inputReleased.
    if (locked != 0)
        return;
    steering = steeringInput;
    throttle = inputReleased != 0 ? 0.0f : throttleInput;
}

void CPPlayer::SetLocked(bool lock)
{
    locked = lock ? 1 : 0;
    CPCar* car = GetCarObject();
    if (car == nullptr)
        return;
    if (lock)
    {
        // The car gets zero throttle at once, with its steering kept. The stored throttle isn't
        // touched.
        car->SetInput(0.0f, steering);
        car->brakeHold = 1;
    }
    else
    {
        car->brakeHold = 0;
    }
}

void CPPlayer::ReleaseInput()
{
    inputReleased = 1;
    if (locked == 0)
        throttle = 0.0f;
}

void CPPlayer::SetBrake(bool on)
{
    if (locked != 0)
        return;
    // During a slow-down UpdateSlowFlares keeps the stop lights lit, so braking is shown with the
    // rear flare parts instead.
    if (slowFlares != 0)
    {
        ShowPart(*this, "lflarerear", on);
        ShowPart(*this, "rflarerear", on);
    }
    else if (CPCar* car = GetCarObject())
    {
        car->SetStopLights(on ? 1 : 0);
    }
}

void CPPlayer::SetNitro(float request)
{
    CPCar* car = GetCarObject();
    if (car == nullptr)
        return;
    // A locked car or an empty tank turns any request into zero, and a zero request also silences
    // the nitro sound.
    car->nitroRequest = locked != 0 ? 0.0f : request;
    if (car->nitroTank == 0.0f)
        car->nitroRequest = 0.0f;
    if (car->nitroRequest == 0.0f && car->soundFlag != 0)
        if (CNSound* nitro = SoundOf(car->nitroSound))
            nitro->Stop();
}

void CPPlayer::SetEngineVolume(float volume)
{
    CPCar* car = GetCarObject();
    if (car == nullptr || car->soundFlag == 0)
        return;
    for (const CPRef* sound : {&car->engineSound, &car->skidSound, &car->nitroSound})
        if (CNSound* playing = SoundOf(*sound))
            playing->SetVolume(volume);
}

plat::Vector4 CPPlayer::GetVelocity() const
{
    const CPCar* car = GetCarObject();
    return car ? car->velocity : plat::Vector4{};
}

void CPPlayer::ApplyImpulse(const plat::Vector3& point, const plat::Vector3& impulse)
{
    if (CPCar* car = GetCarObject())
        car->ApplyImpulse(point, impulse);
}

void CPPlayer::Render(CPRenderList& list)
{
    // The shadow tests are nested in the view test, so a car out of view never costs a shadow
    // projection.
    if (CurrentCamera != nullptr && InView(*CurrentCamera))
    {
        list.AddSubtree(CPRef(this));
        if (shadow.IsValid() && HasRigidBody() && ShadowInRange(*CurrentCamera))
        {
            if (CPRender* render = GetRenderer())
                render->ProjectShadow(shadow, GetWorldMatrix(), GetPhysicData());
            list.AddSubtree(shadow);
        }
    }
    // Outside the view test, so the fade runs on even when the camera doesn't see the car.
    const CPLevel* level = GetCurrentLevel();
    if (level != nullptr && level->activeCar == this)
        StepFade(FrameStep);
}

bool CPPlayer::InView(const CPPerspectiveCamera& camera) const
{
    const CPAxisBox& box = GetWorldBounds();
    return camera.BoxInFrustum(box.min, box.max);
}

bool CPPlayer::ShadowInRange(const CPPerspectiveCamera& camera) const
{
    // Squared distances are compared to save a root: 10000 is 100 squared.
    return plat::Vec3LengthSq(camera.eye - GetPosition()) < 10000.0f;
}

// The fade value falls from 1 to 0 in 0.1 seconds, then climbs back to 1 in 0.4. For example,
// fadeClock 0.04 gives 0.6 on the way out and 0.2 gives 0.5 on the way in. The fade-in is tested
// first, so it begins the frame after the fade-out ends.
void CPPlayer::StepFade(float step)
{
    CPRender* render = GetRenderer();
    if (fadeIn != 0)
    {
        fadeClock += step;
        if (render)
            render->SetFade(fadeClock * 2.5f);
        if (fadeClock >= 0.4f)
        {
            fadeIn = fadeOut = 0;
            if (render)
                render->SetFade(1.0f);
        }
    }
    if (fadeOut != 0)
    {
        fadeClock += step;
        if (render)
            render->SetFade((0.1f - fadeClock) * 10.0f);
        if (fadeClock >= 0.1f)
        {
            fadeOut = 0;
            fadeIn = 1;
            fadeClock = 0.0f;
            // The last step usually overshoots, as a clock of 0.12 would give -0.2, so the end
            // value is set exactly.
            if (render)
                render->SetFade(0.0f);
        }
    }
}
