#pragma once

#include "platform/gfx/math/Matrix.h"
#include "platform/gfx/math/Quaternion.h"
#include "platform/gfx/math/Vector.h"

// Direction helpers shared by the car weapons, the enemies and the shots.

// A fresh random number from 0 to 1.
float RandomUnit();

// The rotation about the axis (0, 1, 0) x d by acos(d.y): it turns (0, 1, 0) onto the unit
// direction d. Along the y axis the axis is zero: +y is no turn and -y a half turn about x.
plat::Quaternion TurnUpOnto(const plat::Vector3& d);

// A random direction within `angle` of the unit direction d: (0, 1, 0) turned by the
// yaw-pitch-roll rotation (yaw 2 pi u2, pitch 0, roll angle u1), then onto d.
plat::Vector3 RandomInCone(const plat::Vector3& d, float angle, float u1, float u2);
