#pragma once

#include "core/PClipRequest.h"
#include "core/PEnemyBehaviour.h"
#include "platform/gfx/math/Vector.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

class CPFrame;
class CPGameObject;

// Whatever drives an enemy between its reactions hears of each new melee blow and of each
// repeat of the fire animation.
class IPAttackCycle
{
  public:
    virtual ~IPAttackCycle() = default;
    virtual void OnNextAttack() = 0;
};

// One melee blow: the frame it lands at, the point it reaches and the push it gives, both
// relative to the enemy's resting forward direction.
struct CPMeleeBlow
{
    int32_t reportFrame = -1;
    plat::Vector3 reach;
    plat::Vector3 push;
    float pushScale = 0.0f;
    float damage = 0.0f;
};

// What makes a scene object an enemy: health and reward, its melee and fire attacks, its
// action animation, its sounds and its death. It reacts to the end of an action animation,
// to the animation's report frame (the blow or the shot) and to damage. Whoever creates an
// enemy owns this record and fills it; the game object only points at it.
class CPEnemyAction : public IPEnemyBehaviour
{
  public:
    // The state-table keys the reactions read.
    static constexpr int32_t kStateIdle = 1;
    static constexpr int32_t kStateDead = 4;

    // Plays the named action animation on the owner; the current name again changes
    // nothing unless restart is set.
    void SwitchAnimation(std::string name, bool once, bool restart, int32_t reportFrame);
    // Chains the next action animation: the next blow, the next fire run, the end of firing
    // or of dying.
    void NextActionAnimation();

    void OnActionAnimationEnd() override { NextActionAnimation(); }
    // The blow or the shot at the current action's report frame.
    void PerformAttack() override;
    // Health loss, the hit effect and, on death, the reward, gibs and "enemy_death".
    void TakeDamage(const plat::Vector3& hitPoint, const plat::Vector3& direction, float amount,
                    bool noEffect, bool special) override;

    IPAttackCycle* attackCycle = nullptr;
    int32_t stateValue = 0;
    float stateClock = 0.0f;
    std::unordered_map<int32_t, int32_t> stateTable;
    const CPFrame* frame = nullptr; // the enemy body's frame: third axis forward, origin
    CPGameObject* owner = nullptr;
    plat::Vector3 referenceForward{0.0f, 1.0f, 0.0f};
    float health = 0.0f;
    std::string attackType;
    int32_t meleeCount = 1;
    float gibHeight = 0.0f;
    CPClipRequest currentAction;
    std::string hitEffect;
    uint8_t hit = 0;
    std::string currentMelee;
    std::array<CPMeleeBlow, 2> melee;
    int32_t fireReportFrame = -1;
    plat::Vector3 muzzle;
    int32_t deathAnimation = 0;
    int32_t firing = 0;
    uint8_t dead = 0;
    uint8_t gibs = 0;
    std::string name;
    std::unordered_map<std::string, std::string> sounds;
    uint8_t actionBusy = 0;
    int32_t reward = 0;
    int32_t shotCounter = 0;
    uint8_t deathHandled = 0;
    uint8_t silentDeath = 0;
    uint8_t deathAnnounced = 0;

  private:
    void StartNextBlow();
    void MeleeBlow(int32_t blow, const plat::Vector3& origin, const plat::Vector3& toPlayer,
                   const plat::Vector3& yawTurn, CPGameObject& player);
    void Shoot(const plat::Vector3& muzzlePoint, const plat::Vector3& aim);
    void BurstIntoGibs();
    void AnnounceDeath();
    void EnterDeathState();
};
