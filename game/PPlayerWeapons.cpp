// The participant's weapons: choosing the current one, aiming, firing, casings and the
// flame's hit detection.
#include "Render/PParticleManager.h"
#include "core/PCommandDispatcher.h"
#include "core/PGeometryUtil.h"
#include "core/PObjectList.h"
#include "core/PObjectPool.h"
#include "core/PRayQuery.h"
#include "core/PTime.h"
#include "game/PCar.h"
#include "game/PGameData.h"
#include "game/PLevel.h"
#include "game/PPhysicData.h"
#include "game/PPlayer.h"
#include "game/PShotMath.h"
#include "platform/gfx/math/Math.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The kind picked in SelectWeapon steers the rest: AimAndFire, AimWeapon and FireShot branch on
// it. A weapon of kind kNoShot still aims and shows its flare, but spawns nothing and uses neither
// ammunition nor waiting time.
enum WeaponKind : int32_t
{
    kLightGun = 0,
    kTwinLightGun = 1,
    kHeavyGun = 2,
    kSmallRockets = 3,
    kRockets = 4,
    kPlasma = 5,
    kShotgun = 6,
    kGauss = 7,
    kFlame = 8,
    kNoShot = 9,
};

// The match is exact and case-sensitive, and several names may share a kind. Any other name, the
// empty one included, gives kNoShot.
int32_t KindOfWeapon(const std::string& name)
{
    if (name == "lgun" || name == "mgun" || name == "mgun2x")
        return kLightGun;
    if (name == "lgun2x")
        return kTwinLightGun;
    if (name == "hmgun")
        return kHeavyGun;
    if (name == "ssrlauncher")
        return kSmallRockets;
    if (name == "rlauncher")
        return kRockets;
    if (name == "plasma")
        return kPlasma;
    if (name == "shotgun" || name == "autoshotgun")
        return kShotgun;
    if (name == "gauss")
        return kGauss;
    if (name == "firethrower")
        return kFlame;
    return kNoShot;
}

// Gives null both for an empty reference and for an object of another class, so callers test the
// result before using it.
CPGameObject* WeaponObject(const CPRef& ref)
{
    return dynamic_cast<CPGameObject*>(ref.Get());
}

// The fourth row of the matrix holds the translation, so this is a place in the world, unlike the
// part's own position, which AimWeapon first has to transform.
plat::Vector3 PlaceOf(const CPGameObject& object)
{
    const plat::Matrix& m = object.GetWorldMatrix();
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

// Turns the part, its children and its body, as every weapon turn does.
void TurnPart(CPGameObject& part, const plat::Quaternion& rotation)
{
    part.SetRotation(rotation);
}

// Without an object pool the shot is dropped silently, though Fire still takes its ammunition.
void SpawnShot(const char* name, const plat::Vector3& at, const plat::Vector3& along, float damage,
               CPRef owner, float speed)
{
    if (CPObjectPool* pool = GetObjectPool())
        pool->Spawn(name, at, along, damage, owner, speed);
}

// The ammunition of a slot, or null when the slot is none of the car's three: scripts can
// leave the car on no slot (-1) with a weapon part and the trigger still held.
float* SlotAmmo(std::array<float, 3>& ammo, int32_t slot)
{
    if (slot < 0 || slot >= static_cast<int32_t>(ammo.size()))
        return nullptr;
    return &ammo[static_cast<size_t>(slot)];
}

// The player's own flame must not burn the player. The set holds bare pointers that keep nothing
// alive, which is why FlameDamageTick looks each one up before use.
void AddToHitSet(CPPlayer& owner, IPObject* object)
{
    if (object != nullptr && object != &owner)
        owner.hitSet.insert(object);
}
} // namespace

// The part of a full load that one pull of the trigger uses, in the same unit as the ammo slots: 2
// shots per trigger from a load of 100 cost 0.02.
float CPPlayer::ShotCost() const
{
    // A weapon without a load never has enough for a shot.
    if (weapon.shotsPerLoad <= 0)
        return std::numeric_limits<float>::infinity();
    return static_cast<float>(weapon.shotsPerTrigger) / static_cast<float>(weapon.shotsPerLoad);
}

// Only the selected slot updates outOfAmmo, since the flag belongs to the current weapon; another
// slot gets its flag when SelectWeapon switches to it. A slot outside the three is ignored.
void CPPlayer::SetAmmo(int32_t slot, float fraction)
{
    float* slotAmmo = SlotAmmo(ammo, slot);
    if (slotAmmo == nullptr)
        return;
    *slotAmmo = fraction;
    if (slot == weaponSlot)
        outOfAmmo = fraction < ShotCost() ? 1 : 0;
}

// Brings part, record, flares and kind in line with weaponSlot, which must be set beforehand. A
// dead player keeps the old weapon untouched.
void CPPlayer::SelectWeapon()
{
    if (dead != 0)
        return;
    // The old part has to be hidden before weaponPart is overwritten, or it would stay visible
    // beside the new one.
    if (CPGameObject* part = WeaponObject(weaponPart))
        part->SetVisible(false);

    const CPGameData* data = GetGameData();
    const float* slotAmmo = SlotAmmo(ammo, weaponSlot);
    if (slotAmmo == nullptr || data == nullptr)
    {
        // With no part, AimAndFire stops after storing the point, so nothing can be fired from an
        // invalid slot.
        weaponPart = nullptr;
    }
    else
    {
        weaponName = data->SlotWeaponName(weaponSlot);
        weaponPart = FindChild(weaponName);
        if (CPGameObject* part = WeaponObject(weaponPart))
            part->SetVisible(true);
        const CPShopItem* item = data->weaponCatalogue.Find(weaponName);
        // A weapon missing from the catalogue gets a default record, so no values of the previous
        // weapon carry over.
        weapon = item ? CPWeaponRecord::FromShopItem(*item) : CPWeaponRecord{};

        const std::string flareName = "flare_" + weaponName;
        const char* suffixes[4] = {"", "_01", "_02", "_03"};
        for (size_t i = 0; i < muzzleFlares.size(); ++i)
        {
            // For "lgun" the names are flare_lgun, flare_lgun_01, flare_lgun_02 and flare_lgun_03.
            // A model may lack some of them; the users of these references check for that.
            muzzleFlares[i] = FindChild(flareName + suffixes[i]);
            if (CPGameObject* flare = WeaponObject(muzzleFlares[i]))
                flare->SetVisible(false);
        }
        // Fire advances the index before showing a flare, so starting at 3 makes the first shot
        // use (3 + 1) & 3 = 0, the flare without a suffix.
        flareIndex = 3;
        flareShown = 0;
        weaponKind = KindOfWeapon(weaponName);
        // Only a spent slot is out of ammunition. One that holds less than a shot stays
        // usable, so that the next pull of the trigger finds it short and tells the display;
        // switching to a slot with ammunition makes the weapon usable again.
        outOfAmmo = *slotAmmo < 0.0f ? 1 : 0;
    }
    // Turns the new part to the last aim point at once. With the trigger held this can also fire,
    // but fireCooldown is not reset by the switch, so changing weapons does not skip the wait.
    AimAndFire(lastAimPoint, CPRef());
}

// The cooldown runs on below zero, where AimAndFire regards the weapon as ready. The flare has its
// own timer, because it goes out 0.1 after the shot whatever the rate of fire.
void CPPlayer::StepWeaponTimers(float dt)
{
    fireCooldown -= dt;
    if (flareShown == 0)
        return;
    flareTimer -= dt;
    if (flareTimer > 0.0f)
        return;
    flareShown = 0;
    if (CPGameObject* flare = WeaponObject(muzzleFlares[flareIndex & 3]))
        flare->SetVisible(false);
}

// The part is aimed first and fired afterwards, so a shot leaves from the muzzle's new place. The
// point is stored even without a weapon part, for SelectWeapon to use later.
void CPPlayer::AimAndFire(const plat::Vector3& point, CPRef target)
{
    if (dead != 0)
        return;
    lastAimPoint = point;
    CPGameObject* part = WeaponObject(weaponPart);
    if (part == nullptr)
        return;
    // This does not depend on the trigger: flame particles still in flight go on reporting hits
    // after it is released.
    if (weaponKind == kFlame)
        FlameDamageTick();
    if (weaponKind == kHeavyGun && trigger != 0)
        SpinBarrel();

    plat::Vector3 aim;
    const float elevation = AimWeapon(*part, point, WeaponObject(target), aim);
    // The cooldown must be strictly below zero; at exactly 0 the weapon waits for another update.
    if (outOfAmmo == 0 && trigger != 0 && fireCooldown < 0.0f)
        Fire(*part, aim, elevation);
}

// Deals the flame's damage in ticks of 0.2, independent of how many particles touched an object or
// how often this runs.
void CPPlayer::FlameDamageTick()
{
    flameTickClock -= FrameStep;
    // The remainder is kept, so the rhythm does not drift: a clock at 0.01 less a step of 0.05 is
    // -0.04, which gives one tick and leaves 0.16. A step longer than 0.2 gives several ticks.
    while (flameTickClock <= 0.0f)
    {
        for (IPObject* object : hitSet)
        {
            // Particles report what they touched before this call; skip what is gone since.
            if (!CPObjectList::Global().Contains(object))
                continue;
            auto* hit = dynamic_cast<CPGameObject*>(object);
            if (hit == nullptr)
                continue;
            // The second argument points from the player to the object, away from the flame's
            // source.
            hit->Damage(hit->GetPosition(), hit->GetPosition() - GetPosition(),
                        weapon.damagePerShot, false, false);
            hit->StartFlame();
        }
        flameTickClock += 0.2f;
    }
    // Cleared on every call, tick or not, so a tick burns only what was touched since the call
    // before it.
    hitSet.clear();
}

// The angle accumulates and the rotation is set afresh from it, about the barrel's y axis, so
// rounding does not build up in the quaternion. It turns while the trigger is held, even with no
// ammunition left.
void CPPlayer::SpinBarrel()
{
    barrelAngle += FrameStep * 10.5f;
    CPGameObject* part = WeaponObject(weaponPart);
    if (CPGameObject* barrel = part ? WeaponObject(part->GetPart("stvol")) : nullptr)
        TurnPart(*barrel, plat::QuaternionRotationAxis({0.0f, 1.0f, 0.0f}, barrelAngle));
}

// Turns the part towards the point and hands back the unnormalised direction in aim. The returned
// elevation is in radians and differs from 0 only for kRockets.
float CPPlayer::AimWeapon(CPGameObject& part, const plat::Vector3& point, CPGameObject* target,
                          plat::Vector3& aim)
{
    CPPhysicData* targetData =
        target ? dynamic_cast<CPPhysicData*>(target->GetPhysicData().Get()) : nullptr;
    // Only a target with a rigid body sets the height of the aim, through the centre of its
    // collision bounds. Otherwise the shot flies level, with aim.z set to 0 below.
    const bool counts = targetData != nullptr && targetData->rigidBody != nullptr;

    const plat::Matrix& world = GetWorldMatrix();
    const plat::Vector3 w = plat::Vec3TransformCoord(part.GetPosition(), world);
    const plat::Vector3 forward = plat::Vec3TransformNormal({0.0f, -1.0f, 0.0f}, world);
    aim = point - w;
    if (counts)
        aim.z = target->GetCollisionBounds().centre.z - w.z;

    const plat::Vector2 n = plat::Vec2Normalize({aim.x, aim.y});
    const plat::Vector2 f = plat::Vec2Normalize({forward.x, forward.y});
    // The arc cosine gives the size of the angle but not its side; the cross product supplies the
    // sign. With f = (0, -1) and n = (1, 0) it is -1, so yaw stays at plus 90 degrees.
    float yaw = ClampedAcos(plat::Vec2Dot(n, f));
    if (n.x * f.y - n.y * f.x > 0.0f)
        yaw = -yaw;

    float elevation = 0.0f;
    plat::Matrix turn = plat::MatrixRotationZ(yaw);
    if (weaponKind == kRockets)
    {
        // A lobbed shot at a launch speed of 17.
        const float distance = std::sqrt(aim.x * aim.x + aim.y * aim.y);
        // The sine of twice the launch angle is g * distance / v², with 17² = 289. Beyond about
        // 29.5 it is capped at 1, which gives 45 degrees, the farthest throw.
        const float s = std::fmin(9.8f * distance / 289.0f, 1.0f);
        // Takes the steeper of the two possible arcs: at a distance of 14.75, s is about 0.5, its
        // arc sine 30 degrees and the elevation 90 - 15 = 75 degrees.
        elevation = plat::kPi / 2.0f - 0.5f * ClampedAsin(s);
        // Vectors are multiplied from the left, so the tilt acts first and the yaw then swings the
        // tilted part round.
        turn = plat::MatrixRotationX(-elevation) * turn;
    }
    TurnPart(part, plat::QuaternionRotationMatrix(turn));
    if (!counts)
        aim.z = 0.0f;
    // Fire reads the muzzle's world matrix right after this, so the new rotation must have reached
    // the children by then.
    UpdateTransforms();
    return elevation;
}

void CPPlayer::Fire(CPGameObject& part, const plat::Vector3& aim, float elevation)
{
    float* slotAmmo = SlotAmmo(ammo, weaponSlot);
    if (slotAmmo == nullptr)
        return;
    const float cost = ShotCost();
    const float available = *slotAmmo;
    if (available >= cost)
    {
        if (CPGameObject* flare = WeaponObject(muzzleFlares[flareIndex & 3]))
            flare->SetVisible(false);
        flareIndex = (flareIndex + 1) & 3;
        CPGameObject* flare = WeaponObject(muzzleFlares[flareIndex]);
        if (flare)
            flare->SetVisible(true);
        // A weapon without this flare fires from the origin of its part.
        const plat::Vector3 muzzle = PlaceOf(flare ? *flare : part);
        flareTimer = 0.1f;
        flareShown = 1;
        FireShot(part, muzzle, plat::Vec3Normalize(aim), elevation);
        if (weaponKind != kNoShot)
        {
            // The wait is one over the rate of fire. A rate of 0 (also a missing one, or one
            // that is no number) would wait forever after the first shot, and a negative rate
            // would let the weapon fire on every update until its load is gone: such a weapon
            // fires once a second.
            fireCooldown = weapon.rateOfFire > 0.0f ? 1.0f / weapon.rateOfFire : 1.0f;
            *slotAmmo = available - cost;
        }
    }
    // Looks one shot ahead: with 0.03 left and a cost of 0.02, the shot leaves 0.01, too little
    // for another, so the weapon is marked empty now. A slot that was already short ends here too,
    // without a shot.
    if (available - cost < cost)
        outOfAmmo = 1;
    PostByName("gamemenu", "update_game_interface", "");
}

// Each spawned shot carries the full damagePerShot and the car's speed, or 0 without a car. The
// owner passed on is the weapon part, not the player.
void CPPlayer::FireShot(CPGameObject& part, const plat::Vector3& from, const plat::Vector3& along,
                        float elevation)
{
    const CPCar* car = GetCarObject();
    const float speed = car ? car->speed : 0.0f;
    const float damage = weapon.damagePerShot;
    const CPRef owner(&part);
    switch (weaponKind)
    {
    case kLightGun:
    case kTwinLightGun:
        SpawnShot("trasser11", from, along, damage, owner, speed);
        EjectShellCasing(part);
        break;
    case kHeavyGun:
    {
        // The draws are separate statements because C++ leaves the order of evaluating arguments
        // open; this fixes which random number serves which angle.
        const float yawU = RandomUnit();
        const float rollU = RandomUnit();
        SpawnShot("trasser12", from, RandomInCone(along, 0.1f, rollU, yawU), damage, owner, speed);
        EjectShellCasing(part);
        break;
    }
    case kShotgun:
    {
        // The pellets turn about the aim with its height replaced by -0.2, which keeps the
        // axis defined even for a shot straight along y.
        const plat::Matrix onto =
            plat::MatrixRotationAxis({-0.2f, 0.0f, -along.x}, ClampedAcos(along.y));
        // One ShotCost pays for the whole loop, as it already contains shotsPerTrigger; every
        // pellet throws out its own casing.
        for (int32_t i = 0; i < weapon.shotsPerTrigger; ++i)
        {
            const float yawU = RandomUnit();
            const float rollU = RandomUnit();
            // The roll tilts the y axis by up to 0.4 radians, then the yaw swings it round the
            // full circle, and onto finally turns that cone towards the aim.
            const plat::Matrix spread =
                plat::MatrixRotationYawPitchRoll(2.0f * plat::kPi * yawU, 0.0f, 0.4f * rollU);
            SpawnShot("trasser13", from,
                      plat::Vec3TransformNormal({0.0f, 1.0f, 0.0f}, spread * onto), damage, owner,
                      speed);
            EjectShellCasing(part);
        }
        break;
    }
    case kSmallRockets:
        SpawnShot("srocket1", from, along, damage, owner, speed);
        break;
    case kGauss:
        SpawnShot("gauss1", from, along, damage, owner, speed);
        break;
    case kRockets:
        // The third component is the launch angle in radians, not a height.
        SpawnShot("rocket1", from, {along.x, along.y, elevation}, damage, owner, speed);
        break;
    case kPlasma:
        // Place and direction are constants here; the muzzle flare goes along as owner in place of
        // the weapon part.
        SpawnShot("plazma", {}, {0.0f, -1.0f, 0.0f}, damage, muzzleFlares[flareIndex & 3], speed);
        break;
    case kFlame:
    {
        CPEmitterDesc flame;
        flame.name = "firethrower";
        flame.position = from;
        // Each angle strays by up to 0.1 radians either way, so successive puffs spread around the
        // aim.
        const float yaw = 0.2f * RandomUnit() - 0.1f;
        const float pitch = 0.2f * RandomUnit() - 0.1f;
        const float roll = 0.2f * RandomUnit() - 0.1f;
        flame.velocity =
            plat::Vec3TransformNormal(along, plat::MatrixRotationYawPitchRoll(yaw, pitch, roll)) *
            14.0f;
        flame.param3 = 0.8f + 0.3f * RandomUnit();
        // The flame spawns no shot and carries no damage itself: its particles call
        // OnFlameParticle, which fills hitSet for FlameDamageTick.
        flame.onParticle = &CPPlayer::OnFlameParticle;
        flame.callback = this;
        if (CPParticleManager* particles = GetParticleManager())
            particles->AddEmitter(flame);
        break;
    }
    default:
        break;
    }
}

void CPPlayer::EjectShellCasing(const CPGameObject& part)
{
    CPEmitterDesc casing;
    casing.name = "gilze";
    casing.position = PlaceOf(part);
    // Transforming as a normal leaves out the translation, so the casing flies sideways and up
    // relative to the weapon however it is turned.
    casing.velocity = plat::Vec3TransformNormal({-1.0f, 0.0f, 2.0f}, part.GetWorldMatrix()) *
                      (4.0f + RandomUnit());
    casing.acceleration = {0.0f, 0.0f, -24.8f};
    casing.param1 = 0.2f;
    casing.param3 = 1.0f + RandomUnit();
    if (CPParticleManager* particles = GetParticleManager())
        particles->AddEmitter(casing);
}

// Tests the sphere around the particle and also the path since its previous position, so a fast
// particle cannot skip over a thin object between two updates.
void CPPlayer::OnFlameParticle(CPParticleState& particle, CPRef owner)
{
    // The owner may have gone while its flame still burns.
    auto* player = dynamic_cast<CPPlayer*>(FindLiveObject(owner.Get()));
    CPLevel* level = GetCurrentLevel();
    if (player == nullptr || level == nullptr)
        return;

    std::vector<CPRef> touched;
    level->QueryGridSphere(particle.position, particle.radius, touched);

    const plat::Vector3 travel = particle.position - particle.previousPosition;
    const float length = plat::Vec3Length(travel);
    // A particle that has not moved has no direction, and dividing by its length would be a
    // division by zero.
    if (length > 0.0f)
    {
        CPRayQuery query;
        query.excluded = owner;
        query.start = particle.previousPosition;
        query.direction = travel / length;
        query.distance = length;
        if (level->TraceRay(query) && query.hitObject.IsValid())
        {
            AddToHitSet(*player, query.hitObject.Get());
            particle.age = 1000.0f;
        }
    }

    // The sphere's objects are added even after the ray has hit, so one particle can set several
    // objects alight.
    bool any = false;
    for (const CPRef& object : touched)
        if (object.Get() != player)
        {
            AddToHitSet(*player, object.Get());
            any = true;
        }
    if (any)
        particle.age = 1000.0f;
}
