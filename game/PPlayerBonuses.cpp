// The participant's pickups: bonuses used up at the first touch and triggers that act on
// the cars of one side for as long as they touch them.
#include "Render/PParticleManager.h"
#include "Render/PRender.h"
#include "Sound/NSound.h"
#include "Sound/PSoundManager.h"
#include "core/PCommandDispatcher.h"
#include "core/PGeometryUtil.h"
#include "core/PObjectPool.h"
#include "core/PTime.h"
#include "game/PCar.h"
#include "game/PGameData.h"
#include "game/PLevel.h"
#include "game/PPhysicData.h"
#include "game/PPlayer.h"
#include "game/PShotMath.h"
#include "platform/gfx/math/Math.h"
#include "platform/physics/RigidBody.h"

#include <algorithm>
#include <cmath>

namespace
{
// What a bonus does to one particular participant; kNone means that it passes through untouched.
enum BonusKind
{
    kNone,
    kRepair,
    kSpeed,
    kSlowDown,
    kAbilityMinus,
    kAbilityPlus,
    kRepelSphere,
    kGloomPortal,
    kSpinTrap,
    kLightWall,
    kHaloWall,
};

// The show that goes with a pickup. Either all four names are set or all are null, and a null
// effect tells PickUpBonus to skip both particles and sound.
struct PickupLook
{
    const char* effect;
    const char* sound;
    const char* message;
    const char* listEvent;
};

PickupLook LookOf(BonusKind kind)
{
    switch (kind)
    {
    case kRepair:
        return {"sparks4_remont", "chik", "remont!", "repair"};
    case kSpeed:
        return {"sparks4", "bonus_fast", "uskorenie!", "axel"};
    case kSlowDown:
        return {"sparks4red", "bonus_slow", "zamedlenie!", "brake"};
    case kAbilityMinus:
        return {"sparks4red", "bonus_minus", "sposobnost-1!", "minus"};
    case kAbilityPlus:
        return {"sparks4", "bonus_plus", "sposobnost+1!", "plus"};
    case kGloomPortal:
        return {"sparks4_gloom", "enter_sumrak", "uron_x2!", "gloom"};
    // The kinds that land here are those that PickUpBonus never uses up. It returns before it
    // would read their message or list event.
    default:
        return {nullptr, nullptr, nullptr, nullptr};
    }
}

bool HasDescendant(const CPGameObject& object, const char* child)
{
    return object.FindChild(child).IsValid();
}

void PlayAt(const char* name, const plat::Vector3& at)
{
    CPSoundManager* sounds = GetSoundManager();
    CPRef sound = sounds ? sounds->GetSound(name) : CPRef();
    auto* playing = dynamic_cast<CNSound*>(sound.Get());
    if (playing == nullptr)
        return;
    CPSoundManager::SetSoundPosition(sound, at.x, at.y, at.z, 0.0f, 0.0f, 0.0f);
    CPSoundManager::SetDistances(sound, 0.0f, 200.0f);
    // A sound that is still playing is stopped and rewound, so a second pickup soon after the
    // first is heard from the start.
    if (playing->IsPlaying())
    {
        playing->Stop();
        playing->Rewind();
    }
    playing->Play(0, 0);
}

// Changes the box's size in x and y about its centre and keeps its height. The corners are derived
// again so that they agree with the half extents.
void ResizeXY(CPAxisBox& box, float halfX, float halfY)
{
    box.halfExtents.x = halfX;
    box.halfExtents.y = halfY;
    box.min = box.centre - box.halfExtents;
    box.max = box.centre + box.halfExtents;
}

float BodyMassOf(const CPGameObject& object)
{
    const auto* data = dynamic_cast<const CPPhysicData*>(object.GetPhysicData().Get());
    // Without physics data the mass is 0, which also reduces the impulses scaled by it to nothing.
    return data ? data->mass : 0.0f;
}

plat::physics::RigidBody* RigidBodyOf(const CPGameObject& object)
{
    const auto* data = dynamic_cast<const CPPhysicData*>(object.GetPhysicData().Get());
    return data ? data->rigidBody : nullptr;
}

// Picks the effect from the bonus's name or child parts and the participant's side. The tests run
// in order and the first match wins, so their order is the priority. For example, a sunguard car
// gets kNone from a "light" bonus, while a moonguard or traffic car gets kLightWall.
BonusKind KindFor(const CPGameObject& bonus, uint32_t flags)
{
    const bool traffic = (flags & CPPlayer::kTraffic) != 0;
    const bool sunguard = (flags & CPPlayer::kSunguard) != 0;
    const bool moonguard = (flags & CPPlayer::kMoonguard) != 0;
    const std::string& name = bonus.GetName();
    // Traffic doesn't stop here: it goes on to the later tests, which may still find a trap or
    // wall for it.
    if (name == "bonus_remont" && !traffic)
        return kRepair;
    const struct
    {
        const char* child;
        BonusKind kind;
    } glows[] = {
        {"glow3", kSpeed}, {"glow2", kSlowDown}, {"glow6", kAbilityMinus}, {"glow4", kAbilityPlus}};
    for (const auto& glow : glows)
        if (!traffic && HasDescendant(bonus, glow.child))
            return glow.kind;
    // A repelling sphere decides alone: other sides pass through it untouched.
    if (HasDescendant(bonus, "sphera"))
        return moonguard || traffic ? kRepelSphere : kNone;
    if (!traffic && HasDescendant(bonus, "portal_a"))
        return kGloomPortal;
    if ((sunguard || traffic) && HasDescendant(bonus, "v_bii"))
        return kSpinTrap;
    if ((moonguard || traffic) && name == "light")
        return kLightWall;
    if ((sunguard || traffic) && name == "halo")
        return kHaloWall;
    return kNone;
}
} // namespace

// Tests the participant against each entry of the level's bonus list and removes those used up.
// Nothing happens while the level's updateTime is off.
void CPPlayer::CollectBonuses()
{
    const CPLevel* level = GetCurrentLevel();
    CPGameData* data = GetGameData();
    if (level == nullptr || !level->updateTime || data == nullptr)
        return;
    std::vector<CPBonusEntry>& list = data->bonusList;
    for (size_t i = 0; i < list.size();)
    {
        auto* bonus = dynamic_cast<CPGameObject*>(list[i].object.Get());
        // The index stays put after an erase, because the next entry has moved into its place.
        // Nothing that PickUpBonus runs may add or remove entries, since i is used for the erase
        // afterwards.
        if (bonus != nullptr && TouchesBonus(*bonus) && PickUpBonus(*bonus))
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

// Box test on the centres' distance, with the summed half extents divided by k. A k above 1 asks
// for a deeper overlap and one below 1 reaches past the boxes: half extents that sum to 3.3 touch
// within 1.0 at k 3.3, and a sum of 2 touches within 2.5 at k 0.8.
bool CPPlayer::TouchesBonus(CPGameObject& bonus) const
{
    const CPAxisBox& car = participantName == "uaz" ? GetCollisionBounds() : GetWorldBounds();
    CPAxisBox box = bonus.GetWorldBounds();
    float k = 3.3f;
    const std::string& name = bonus.GetName();
    if (name == "empty")
    {
        // The trap's own part gives the box, so that the size of the parent object doesn't count.
        if (auto* trap = dynamic_cast<CPGameObject*>(bonus.FindChild("v_bii").Get()))
            box = trap->GetWorldBounds();
        k = 0.8f;
    }
    // The sphere gets a fixed size in x and y, whatever its mesh measures.
    if (HasDescendant(bonus, "sphera"))
        ResizeXY(box, 3.5f, 3.5f);
    if (name == "fake")
        k = 1.0f;
    else if (name == "light")
        k = 2.0f;
    else if (name == "halo")
    {
        k = 1.0f;
        // Only the middle third of the halo in x and y counts as a touch.
        ResizeXY(box, box.halfExtents.x / 3.0f, box.halfExtents.y / 3.0f);
    }
    const plat::Vector3 gap = box.centre - car.centre;
    const plat::Vector3 reach = (car.halfExtents + box.halfExtents) / k;
    return std::fabs(gap.x) <= reach.x && std::fabs(gap.y) <= reach.y &&
           std::fabs(gap.z) <= reach.z;
}

// Answers whether the bonus is used up.
bool CPPlayer::PickUpBonus(CPGameObject& bonus)
{
    const BonusKind kind = KindFor(bonus, participantFlags);
    // Leaves before any particle or sound, so a bonus that isn't for this side gives no sign.
    if (kind == kNone)
        return false;
    const plat::Vector3& at = bonus.GetPosition();
    const PickupLook look = LookOf(kind);
    if (look.effect != nullptr)
    {
        if (CPObjectPool* pool = GetObjectPool())
            pool->Spawn(look.effect, at, {0.0f, 0.0f, 1.0f}, -1.0f, CPRef(), 0.0f);
        PlayAt(look.sound, at);
    }
    const bool human = (participantFlags & kHumanPlayer) != 0;
    CPCar* car = GetCarObject();
    const float mass = BodyMassOf(*this);
    const plat::Vector3& here = GetPosition();
    switch (kind)
    {
    case kRepair:
        // Takes off 20 points but never goes below zero: 55 becomes 35 and 12 becomes 0.
        damage = std::max(damage - 20.0f, 0.0f);
        break;
    case kSpeed:
        // The flag is set first, so that SetControls and later calls to it hold the throttle at
        // zero.
        inputReleased = 1;
        SetControls(0.0f, steering);
        boostActive = 1;
        // UpdateBoost ends the state once the clock passes 4, so starting at 2 leaves about two
        // seconds, against about four for the light wall.
        boostClock = 2.0f;
        break;
    case kSlowDown:
    {
        if (car)
            car->SetStopLights(1);
        auto* left = dynamic_cast<CPGameObject*>(GetPart("lflarerear").Get());
        if (left && !left->IsVisible())
        {
            left->SetVisible(false);
            if (auto* right = dynamic_cast<CPGameObject*>(GetPart("rflarerear").Get()))
                right->SetVisible(false);
        }
        // Restarting the clock lets a second bonus extend a slow-down that is already running.
        slowFlares = 1;
        slowFlaresClock = 0.0f;
        break;
    }
    case kAbilityMinus:
        // The bonus is used up even when there is no ability to lose; only the redraw is skipped.
        if (abilities > 0)
        {
            --abilities;
            PostByName("game_interface", "redraw_abilities", "");
        }
        break;
    case kAbilityPlus:
    {
        const CPGameData* data = GetGameData();
        // At the limit the count stays, yet the bonus is still used up.
        if (data && abilities < data->abilityLimit)
        {
            ++abilities;
            PostByName("game_interface", "redraw_abilities", "");
        }
        break;
    }
    case kRepelSphere:
        // A second without a push starts a new series. Each series has at most ten pushes, all
        // along the direction taken at its first one, so the car isn't thrown back and forth as it
        // moves about the sphere.
        if (TotalTime - repelTime >= 1.0)
            repelCount = 0;
        if (repelCount < 10)
        {
            const float speed = car ? car->speed : 0.0f;
            // Grows with speed and mass up to 300: speed 20 and mass 10 give 48. It is then
            // multiplied by the x and y offset from the sphere, which isn't normalised, so a touch
            // farther from the centre pushes harder.
            const float s = std::min(speed * 2.4f * mass * 0.1f, 300.0f);
            if (repelCount == 0)
                repelDirection = {here.x - at.x, here.y - at.y, here.z};
            if (car)
                car->ApplyImpulse(here, {s * repelDirection.x, s * repelDirection.y, 2.0f * mass});
            bonusTimer = 4.0f;
            ++repelCount;
            repelTime = TotalTime;
        }
        // The sphere stays in the list and acts again on the next touch.
        return false;
    case kGloomPortal:
        inGloom = 1;
        gloomClock = 0.0f;
        break;
    case kSpinTrap:
        // Lift and spin both scale with the mass, so heavy and light cars react alike. The angular
        // momentum is set rather than added, so repeated touches don't build it up.
        if (car)
            car->ApplyImpulse(here, {0.0f, 0.0f, 1.5f * mass});
        if (plat::physics::RigidBody* body = RigidBodyOf(*this))
            body->SetAngularMomentum({0.0f, 0.0f, 30.0f * mass});
        bonusTimer = 4.0f;
        return false;
    case kLightWall:
        locked = 1;
        if (car)
        {
            car->SetInput(0.0f, steering);
            car->brakeHold = 1;
            car->SetInput(0.0f, steering);
        }
        boostActive = 1;
        // The clock goes back to zero on each step of contact, so the four seconds before
        // UpdateBoost unlocks the car count from the last touch.
        boostClock = 0.0f;
        return false;
    case kHaloWall:
        // Contact lasts for many steps; the pause of 0.2 seconds keeps the pushes and their
        // emitters from piling up.
        if (TotalTime - haloTime >= 0.2)
            PushFromHalo(bonus);
        return false;
    default:
        return false;
    }

    // Reached only by kinds that are used up, all of which have a message and a list event.
    if (human)
        PostByName("game_interface", "show_message", look.message);
    if (kind == kGloomPortal)
        EnterGloom();
    PostByName("main", "update_bonus_list", look.listEvent);
    return true;
}

// The start of the gloom as seen on screen. For the level's current car it blurs the picture and
// suspends the extra cars until UpdateGloom ends both; a computer car is just hidden. From then on
// UpdateGloom decides visibility at each step.
void CPPlayer::EnterGloom()
{
    CPLevel* level = GetCurrentLevel();
    if (IsCurrentCar())
    {
        if (CPRender* render = GetRenderer())
            render->SetMotionBlurState(1, 0.3f, 150);
        gloomEffect = 1;
        gloomEffectClock = 0.0f;
        if (level)
            level->SuspendExtraCars();
    }
    else if ((participantFlags & kHumanPlayer) == 0)
    {
        SetVisible(false);
    }
}

// Throws the car away from the halo, shows a wall effect one unit to its outer side and starts the
// pause that PickUpBonus checks.
void CPPlayer::PushFromHalo(const CPGameObject& bonus)
{
    const plat::Vector3& here = GetPosition();
    const plat::Vector3 d = plat::Vec3Normalize(here - bonus.GetPosition());
    const float angle = ClampedAcos(plat::Vec3Dot(d, {0.0f, -1.0f, 0.0f}));
    const plat::Vector3 along = plat::Vec3TransformNormal(
        {0.0f, -1.0f, 0.0f}, plat::MatrixRotationZ(angle + plat::kPi / 2.0f));

    CPEmitterDesc wall;
    wall.name = "wall";
    wall.position = here + d;
    wall.velocity = along;
    wall.param1 = 4.0f;
    wall.param2 = 0.4f + 1.8f * RandomUnit();
    wall.param3 = 0.5f;
    wall.flag1 = 1;
    if (CPParticleManager* particles = GetParticleManager())
        particles->AddEmitter(wall);

    plat::Vector3 push = (here - bonus.GetWorldBounds().centre) * 100.0f;
    // The push is 100 per unit of distance, capped at 400 with its direction kept: 2.5 units give
    // 250, and 6 units give 600, cut to 400. A zero length never reaches the division.
    const float length = plat::Vec3Length(push);
    if (length > 400.0f)
        push *= 400.0f / length;
    ApplyImpulse(here, push);
    bonusTimer = 4.0f;
    haloTime = TotalTime;
}
