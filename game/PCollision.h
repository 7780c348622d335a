#pragma once

#include "platform/gfx/math/Vector.h"
#include "platform/physics/PhysicsTypes.h"

#include <cstdint>

class CPGameObject;
struct CPEmitterDesc;

// The kit's collision callback: car impacts dent the car's mesh, throw sparks and play
// "slam" for the player's car. Only contacts whose body A is a car (material 1) count.
void OnBodyCollision(const plat::physics::CollisionInfo& info);

// Up to `count` spark effects at the position, flying along the direction; the frame's
// effect budget bounds them.
void SpawnSparks(const plat::Vector3& position, const plat::Vector3& direction, int32_t count);

// Hands a spark or dust emission to the particle manager (none: it is dropped).
void EmitEffect(const CPEmitterDesc& desc);

// The game object a kit body stands for, when it is one that still lives.
CPGameObject* ObjectOfBody(const plat::physics::Body* body);

// The unit vector along v; zero when v is (nearly) zero.
plat::Vector3 SafeNormalize(const plat::Vector3& v);

// A random fraction 0..1 from the system's generator.
float RandomFraction();

// Seconds since the last car-against-car spark burst (raised once a frame by contacts).
float GetImpactTimer();
// Forgets the impact timer and the frame bookkeeping (a new level).
void ResetCollisionState();
