#pragma once

#include "platform/physics/PhysicsTypes.h"

#include <cstdint>

namespace plat::physics
{

class Controller;

// Implemented by whoever steers a body; called once per due step with the step length.
class ControllerCallback
{
  public:
    virtual ~ControllerCallback() = default;
    virtual void OnControllerStep(Controller* controller, float step) = 0;
};

// A callback registered on a rigid body. The force and torque set during a call act for
// that one step only (world space, the force at the body's centre).
class Controller
{
  public:
    // A period of 0 or 1 calls back every step, n every n-th step.
    Controller(RigidBody& owner, ControllerCallback* callback, int32_t period)
        : body(owner), callback(callback), period(period)
    {
    }
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    RigidBody& GetRigidBody() const { return body; }
    int32_t GetPeriod() const { return period; }

    void SetControllerForce(const Vector3& f) { force = f; }
    void SetControllerTorque(const Vector3& t) { torque = t; }
    Vector3 GetControllerForce() const { return force; }
    Vector3 GetControllerTorque() const { return torque; }

    // The simulator's side: clears the last step's force and torque, then calls back when
    // this step is due. Answers whether it called.
    bool Run(float step);

  private:
    RigidBody& body;
    ControllerCallback* callback;
    int32_t period;
    int32_t stepsSinceCall = 0;
    Vector3 force;
    Vector3 torque;
};

} // namespace plat::physics
