#pragma once

#include "core/PObject.h"

class CPGameObject;

// What a game object needs of its named part animations (which are processes too).
class IPObjectAnimation
{
  public:
    virtual ~IPObjectAnimation() = default;

    virtual void SetLoop(bool loop) = 0;
    // A copy of the animation owned by `owner`, as a deep copy of the object needs it.
    virtual CPRef CloneFor(CPGameObject* owner) const = 0;
};
