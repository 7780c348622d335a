#pragma once

#include "platform/gfx/math/Quaternion.h"
#include "platform/gfx/math/Vector.h"

// One recorded pose of the player's car in a time-attack race, replayed by the ghost.
struct CPGhostSample
{
    plat::Vector3 position;
    plat::Quaternion rotation;
    float time = 0.0f; // the ghost clock when it was taken
};
static_assert(sizeof(CPGhostSample) == 32);
