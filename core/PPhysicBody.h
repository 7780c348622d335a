#pragma once

#include "core/PObject.h"
#include "platform/gfx/math/Quaternion.h"
#include "platform/gfx/math/Vector.h"

class CPGameObject;

// What a game object needs of its physics description. The physics data of the game
// world implements it; the game object holds it as its counted `physicData`.
class IPPhysicBody
{
  public:
    virtual ~IPPhysicBody() = default;

    // Moves the body (the animated one when there is one, else the rigid one); without
    // a body nothing happens.
    virtual void SetPosition(const plat::Vector3& position) = 0;
    virtual void SetRotation(const plat::Quaternion& rotation) = 0;
    // A new description for `owner` with the same mass block and geometry records and
    // no bodies.
    virtual CPRef CloneDescription(CPGameObject* owner) const = 0;
};
