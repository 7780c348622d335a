#pragma once

#include "Render/PEmitterDesc.h"
#include "core/PGameObject.h"
#include "game/PCatalogue.h"
#include "game/PWeaponRecord.h"
#include "platform/gfx/math/Vector.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>

class CPCar;
struct CPLine;
class CPPerspectiveCamera;
class CPRenderList;

// One race participant (the human player's car or a computer or traffic car): the input,
// lock and light state, damage, pickups, weapon and fade state beyond the physical car that
// the physics world makes for it.
class CPPlayer : public CPGameObject
{
  public:
    enum Flags : uint32_t
    {
        kSunguard = 1,
        kMoonguard = 2,
        kTraffic = 4,
        kHumanPlayer = 8,
    };

    CPPlayer();
    ~CPPlayer() override;

    CPCar* GetCarObject() const;
    // A fresh ground shadow ("shadow.rdf" with the car's shadow texture), owned by the
    // participant; clears the dead flags. Without the resource loader the car has none.
    void MakeShadow();

    void SetControls(float throttleInput, float steeringInput);
    void SetLocked(bool lock);
    void ReleaseInput();
    void SetBrake(bool on);
    void SetNitro(float request);
    void SetEngineVolume(float volume);
    // The car's velocity record; zero without a car.
    plat::Vector4 GetVelocity() const;
    void ApplyImpulse(const plat::Vector3& point, const plat::Vector3& impulse);
    void SetBonusTimer(float seconds) { bonusTimer = seconds; }
    uint32_t GetFlags() const { return participantFlags; }

    // The frame's drawing: the car when the main camera sees it, its ground shadow when the
    // camera is also within 100 and the car is in the race (HasRigidBody), and the screen
    // fade when it is the level's current car.
    void Render(CPRenderList& list);
    // What drawing the participant needs of the camera: the car in its view, and near
    // enough (within 100) for the ground shadow.
    bool InView(const CPPerspectiveCamera& camera) const;
    bool ShadowInRange(const CPPerspectiveCamera& camera) const;
    // The screen fade of the level's current car after a respawn, one frame of `step`.
    void StepFade(float step);

    // One step of the race logic beyond the physics: destruction and loss, arrows and drift
    // of the level's player car, flip check, effect timers, engine heat, the inputs handed
    // to the car, pickups and the collision sound.
    void Update(float dt);
    // Puts a flipped, falling or groundless car (or any car when forced) back on the
    // centre path, at most once a second; never a car out of the race (HasRigidBody).
    void CheckFlipAndRespawn(bool force);
    // Touches the level's bonuses and triggers.
    void CollectBonuses();

    // Makes the weapon of weaponSlot current.
    void SelectWeapon();
    // Turns the weapon toward the point (or the target) and fires when the trigger is held
    // and the weapon is ready.
    void AimAndFire(const plat::Vector3& point, CPRef target);
    void EjectShellCasing(const CPGameObject& part);
    // The flame emitter's per-particle callback: what the particle touches joins the
    // owner's hit set and the particle is spent.
    static void OnFlameParticle(CPParticleState& particle, CPRef owner);
    // Counts the fire cooldown and the muzzle flare down between shots.
    void StepWeaponTimers(float dt);
    // Refills a slot (a fraction, 1.0 full); a slot that can fire again clears outOfAmmo.
    void SetAmmo(int32_t slot, float fraction);
    float ShotCost() const;

    CPRef shadow;
    float respawnCooldown = 0.0f;
    uint8_t fadeIn = 0;
    uint8_t fadeOut = 0;
    float fadeClock = 0.0f;
    float flameTickClock = 0.0f;
    float mineCountFactor = 0.0f;
    float barrelAngle = 0.0f;
    float steering = 0.0f;
    float throttle = 0.0f;
    int32_t weaponSlot = 0;
    std::string weaponName;
    uint8_t outOfAmmo = 0;
    uint8_t outOfMines = 0;
    float engineTemperature = 0.0f;
    CPRef weaponPart;
    std::array<CPRef, 4> muzzleFlares;
    int32_t flareIndex = 0;
    std::string mineKindName;
    float flareTimer = 0.0f;
    uint8_t flareShown = 0;
    float driftTime = 0.0f;
    plat::Vector3 lastAimPoint;
    std::array<float, 3> ammo{1.0f, 1.0f, 1.0f};
    uint8_t mineTrigger = 0;
    uint8_t mineLauncher = 0;
    uint8_t trigger = 0;
    int32_t weaponKind = 0;
    float fireCooldown = -1.0f; // ready to fire
    CPWeaponRecord weapon;
    CPShopItem mine;
    CPShopItem engine;
    float health = 100000.0f;
    // Objects the flame touched since the last damage tick; uncounted, as they are read only
    // within the frame that filled the set.
    std::unordered_set<IPObject*> hitSet;
    uint8_t playerDeadSent = 0;
    uint8_t locked = 0;
    uint8_t inputReleased = 0;
    uint8_t boostActive = 0;
    float boostClock = 0.0f;
    int32_t abilities = 0;
    float defeatClock = 0.0f;
    uint8_t lossShown = 0;
    int32_t repelCount = 0;
    double repelTime = 0.0;
    plat::Vector3 repelDirection;
    double haloTime = 0.0;
    std::string participantName;
    float gloomEffectClock = 0.0f;
    uint8_t gloomEffect = 0;
    uint32_t participantFlags = 0;
    float damage = 0.0f;
    float smokeClock = 0.0f;
    uint8_t inGloom = 0;
    float gloomClock = 0.0f;
    uint8_t slowFlares = 0;
    float slowFlaresClock = 0.0f;
    float bonusTimer = 0.0f;
    float slamClock = 0.0f;
    uint8_t levelPlayer = 0;
    int32_t rangeMin = 0;
    int32_t rangeMax = 0;
    uint8_t dead = 0;
    uint8_t collided = 0;

  private:
    // False once the car is taken out of the race: its rigid body went back to the physics
    // world, and the ground it last read and the flip state it was left in no longer stand
    // for a car on the track. Such a car is never put back and casts no shadow.
    bool HasRigidBody() const;
    void DeleteShadow();
    bool IsCurrentCar() const;
    void UpdateDestroyed(float dt);
    void UpdateArrowsAndDrift();
    void UpdateGloom(float dt);
    void EmitGloomSparks();
    void UpdateSlowFlares(float dt);
    void UpdateEngineTemperature(float dt);
    void UpdateBoost(float dt);
    void Respawn();
    // The heading of the centre-path line nearest to the car (turned round in a reversed
    // race), which the chase camera takes when this is the current car; 0 and no line
    // without a path.
    float TrackHeadingAt(CPLine*& line);
    plat::Vector3 FindRespawnPoint(const CPLine& line) const;

    bool TouchesBonus(CPGameObject& bonus) const;
    bool PickUpBonus(CPGameObject& bonus);
    void EnterGloom();
    void PushFromHalo(const CPGameObject& bonus);

    void FlameDamageTick();
    void SpinBarrel();
    // Turns the weapon part toward the point; answers the rockets' elevation (0 for the
    // other kinds) and leaves the aim vector in `aim`.
    float AimWeapon(CPGameObject& part, const plat::Vector3& point, CPGameObject* target,
                    plat::Vector3& aim);
    void Fire(CPGameObject& part, const plat::Vector3& aim, float elevation);
    void FireShot(CPGameObject& part, const plat::Vector3& from, const plat::Vector3& along,
                  float elevation);
};
