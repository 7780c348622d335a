#pragma once

#include "platform/gfx/math/Vector.h"

// The enemy behaviour a game object may hold; the game world implements it.
class IPEnemyBehaviour
{
  public:
    virtual ~IPEnemyBehaviour() = default;

    // Chooses the next melee, fire or death step when an action animation ends.
    virtual void OnActionAnimationEnd() = 0;
    virtual void PerformAttack() = 0;
    virtual void TakeDamage(const plat::Vector3& hitPoint, const plat::Vector3& direction,
                            float amount, bool noEffect, bool special) = 0;
};
