#pragma once

#include "core/PObject.h"
#include "platform/gfx/math/Vector.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The description of one particle emission that game code fills and hands to the particle
// system (sparks, wheel dust, pickups and shots). What the parameters and flags mean is the
// emitter type's business.
struct CPEmitterDesc
{
    // Called for each particle of the emission with the particle's position and previous
    // position, its radius and age.
    using ParticleCallback = void (*)(IPObject* owner, const plat::Vector3& position,
                                      const plat::Vector3& previous, float radius, float age);

    std::string name; // emitter type
    plat::Vector3 position;
    plat::Vector3 velocity;
    plat::Vector3 acceleration;
    float param1 = 0.0f;
    float param2 = 0.0f;
    float param3 = 0.0f;
    uint8_t flag1 = 0;
    uint8_t flag2 = 0;
    std::unique_ptr<CPEmitterDesc> next;
    ParticleCallback callback = nullptr;
    CPRef callbackOwner;
};

// Where game code's emissions go: the particle manager's AddEmitter once a driver installs
// it. Without one, emissions are dropped.
using CPEmitterSink = std::function<void(const CPEmitterDesc&)>;
void SetEmitterSink(CPEmitterSink sink);
void AddEmitter(const CPEmitterDesc& desc);
