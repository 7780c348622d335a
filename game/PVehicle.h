#pragma once

#include "core/PObject.h"

// Base of the physical vehicles that the physics world makes for scene objects.
class CPVehicle : public IPObject
{
  public:
    ~CPVehicle() override = default;
};
