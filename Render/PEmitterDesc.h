#pragma once

#include "core/PObject.h"
#include "platform/gfx/math/Vector.h"

#include <cstdint>
#include <memory>
#include <string>

// What a particle tells its callback about itself: where it is and was, how far it reaches,
// and its age, which the callback may raise to end it.
struct CPParticleState
{
    plat::Vector3 position;
    plat::Vector3 previousPosition;
    float radius = 0.0f;
    float age = 0.0f;
};

// Called by an emitter type for each of its particles, with the description's callback owner.
using CPParticleCallback = void (*)(CPParticleState& particle, CPRef owner);

// One particle as its source describes it: which emitter type gets it, where it starts
// and how it moves, values the type reads its own way, and further particles emitted
// together with it.
struct CPEmitterDesc
{
    std::string name; // the emitter type
    plat::Vector3 position;
    plat::Vector3 velocity;
    plat::Vector3 acceleration;
    float param1 = 0.0f;
    float param2 = 0.0f;
    float param3 = 0.0f;
    uint8_t flag1 = 0;
    uint8_t flag2 = 0;
    std::unique_ptr<CPEmitterDesc> next;
    int32_t value = 0;
    CPParticleCallback onParticle = nullptr;
    CPRef callback; // the callback's owner
};

// What an emitter type gets for each emission: the description's values, a spin and
// a copy of the chained descriptions. It lives only for the hand-over.
struct CPParticleRecord
{
    plat::Vector3 position;
    plat::Vector3 velocity;
    plat::Vector3 acceleration;
    float param2 = 0.0f;
    float param1 = 0.0f;
    float param3 = 0.0f;
    uint8_t flag1 = 0;
    float spin = 0.0f; // radians, a whole number of degrees
    uint8_t flag2 = 0;
    std::unique_ptr<CPEmitterDesc> next;
    int32_t value = 0;
    CPParticleCallback onParticle = nullptr;
    CPRef callback;
};

// A kind of particle, kept and drawn by the emitter type registered under its name. Types
// are counted objects that also offer this interface.
class IPParticleEmitter
{
  public:
    virtual ~IPParticleEmitter() = default;
    virtual void AddParticle(const CPParticleRecord& record) = 0;
    virtual void Reset() = 0;

    // Whether the manager's active list holds the type (the manager keeps it).
    bool inActiveList = false;
};
