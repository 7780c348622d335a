#pragma once

#include "platform/physics/PhysicsTypes.h"

namespace plat::physics
{

// A line sensor hung on a rigid body. The simulator casts it at the start of each step,
// before the controllers run; it never hits its own body.
class Sensor
{
  public:
    explicit Sensor(RigidBody& owner) : body(owner) {}
    Sensor(const Sensor&) = delete;
    Sensor& operator=(const Sensor&) = delete;

    // Start and line (direction times length) in body space.
    void SetLineSensor(const Vector3& start, const Vector3& line);

    // How far the line reaches past the hit: above 0 on a hit, 0 for no hit.
    float GetDetectDepth() const { return depth; }
    Vector3 GetDetectContactPoint() const { return contactPoint; } // world
    Vector3 GetDetectNormal() const { return normal; }             // world, towards the start
    Body* GetDetectBody() const { return hitBody; }                // null for ground or no hit
    Vector3 GetLineUnitVector() const { return unitLine; }         // body space
    Vector3 GetLinePos() const { return start; }                   // body space
    Vector3 GetLine() const { return line; }                       // body space
    RigidBody& GetBody() const { return body; }

    // The simulator's report of the last cast.
    void SetDetection(float depth, const Vector3& point, const Vector3& normal, Body* hit);

  private:
    RigidBody& body;
    Vector3 start;
    Vector3 line;
    Vector3 unitLine;
    float depth = 0.0f;
    Vector3 contactPoint;
    Vector3 normal;
    Body* hitBody = nullptr;
};

} // namespace plat::physics
