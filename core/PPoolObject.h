#pragma once

#include "core/PObject.h"
#include "platform/gfx/math/Vector.h"

// What the object pool needs of the objects it recycles (the shot family implements it).
class IPPoolObject
{
  public:
    virtual ~IPPoolObject() = default;

    // A counted copy with the same kind and settings, or null when none can be made.
    virtual CPRef ClonePooled() const = 0;
    // Prepares the object for a run. `ownerSpeed` is the speed of the car that fired
    // (0 when there is none); it is handed over by value, never as an address.
    virtual void SetRay(const plat::Vector3& start, const plat::Vector3& direction, float value,
                        CPRef owner, float ownerSpeed) = 0;
};
