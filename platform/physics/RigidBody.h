#pragma once

#include "platform/physics/Body.h"
#include "platform/physics/Controller.h"
#include "platform/physics/Sensor.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace plat::physics
{

// A simulated body: mass 1 and unit moments of inertia until set. A rigid particle is a rigid
// body that never turns.
class RigidBody : public Body
{
  public:
    RigidBody(Simulator& owner, bool particle);
    ~RigidBody() override;
    bool IsAnimated() const override { return false; }
    bool IsParticle() const { return particle; }

    // A mass of 0 or less makes the body immovable (inverse mass 0); GetMass answers it as set.
    void SetMass(float mass);
    float GetMass() const { return mass; }
    // Principal moments about the body's X, Y and Z axes; a moment of 0 or less does not turn.
    void SetInertiaTensor(const Vector3& moments);
    Vector3 GetInertiaTensor() const { return inertia; }

    Vector3 GetVelocity() const;
    void SetVelocity(const Vector3& velocity);
    Vector3 GetAngularVelocity() const;
    // The angular velocity becomes I^-1 L with the world inertia of the body's current turn.
    void SetAngularMomentum(const Vector3& momentum);
    Vector3 GetAngularMomentum() const;
    // Velocity of the body's point at the given lever (world offset from the centre).
    Vector3 GetVelocityAtPoint(const Vector3& lever) const;

    // A held force, applied at a world point, and a held torque: both act at every step until
    // changed. The lever of the force is taken when it is set.
    void SetForce(const Vector3& force, const Vector3& worldPoint);
    void SetForce(const Vector3& force);
    Vector3 GetForce() const { return heldForce; }
    void SetTorque(const Vector3& torque);
    Vector3 GetTorque() const { return heldTorque; }
    // Changes the velocities at once.
    void ApplyImpulse(const Vector3& impulse, const Vector3& worldPoint);
    void ApplyImpulse(const Vector3& impulse);

    void SetFlag(int32_t value) { flag = value; }
    int32_t GetFlag() const { return flag; }

    // Null (with a message) when the sensor pool is empty.
    Sensor* AddSensor();
    int32_t GetSensorCount() const { return static_cast<int32_t>(sensors.size()); }
    Sensor* GetSensor(int32_t index) const;
    Controller* AddController(ControllerCallback* callback, int32_t period);
    int32_t GetControllerCount() const { return static_cast<int32_t>(controllers.size()); }
    Controller* GetController(int32_t index) const;

    // The simulator's side of a step.
    void RunControllers(float step);
    void ApplyStepForces();

  private:
    void ApplyMassProps();

    bool particle;
    float mass = 1.0f;
    Vector3 inertia{1.0f, 1.0f, 1.0f};
    Vector3 heldForce;
    Vector3 heldLever;
    Vector3 heldTorque;
    int32_t flag = 0;
    std::vector<std::unique_ptr<Sensor>> sensors;
    std::vector<std::unique_ptr<Controller>> controllers;
};

} // namespace plat::physics
