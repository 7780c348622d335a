/*
 * Wraps a Bullet rigid body and keeps beside it the mass, moments, held force and held torque as
 * the caller set them. Both mass setters end in ApplyMassProps, which cleans the values on their
 * way to Bullet. In a step RunControllers must come before ApplyStepForces, which adds what the
 * callbacks set to the held force and torque. Sensors and controllers are owned through unique
 * pointers, so the raw pointers handed out stay valid as the lists grow.
 */
#include "platform/physics/RigidBody.h"

#include "platform/physics/BulletWorld.h"
#include "platform/physics/Simulator.h"

#include <cmath>

namespace plat::physics
{

namespace
{

float PositiveOrZero(float value)
{
    return std::isfinite(value) && value > 0.0f ? value : 0.0f;
}

} // namespace

RigidBody::RigidBody(Simulator& owner, bool isParticle) : Body(owner, false), particle(isParticle)
{
    // A zero angular factor stops torques and off-centre impulses from turning the particle, but
    // not a spin set directly, so SetAngularMomentum checks for particles itself.
    if (particle)
        Parts().rigid->setAngularFactor(0.0f);
}

RigidBody::~RigidBody() = default;

void RigidBody::ApplyMassProps()
{
    btRigidBody& rigid = *Parts().rigid;
    // Read before setMassProps, which can flip the static flag; the comparison below needs the old
    // state.
    const bool wasStatic = rigid.isStaticObject();
    // Bullet turns a mass of 0 into an immovable body; a negative one must never reach it.
    const btVector3 moments(PositiveOrZero(inertia.x), PositiveOrZero(inertia.y),
                            PositiveOrZero(inertia.z));
    rigid.setMassProps(PositiveOrZero(mass), moments);
    // setMassProps replaces the local inverse inertia; the world tensor has to be derived again
    // from it and the current orientation.
    rigid.updateInertiaTensor();
    if (wasStatic != rigid.isStaticObject() && Active())
    {
        // Bullet sorts bodies into static and moving ones when they are added.
        Active(false);
        Active(true);
    }
}

void RigidBody::SetMass(float newMass)
{
    mass = newMass;
    ApplyMassProps();
}

void RigidBody::SetInertiaTensor(const Vector3& moments)
{
    inertia = moments;
    ApplyMassProps();
}

Vector3 RigidBody::GetVelocity() const
{
    return FromBt(Parts().rigid->getLinearVelocity());
}

void RigidBody::SetVelocity(const Vector3& velocity)
{
    Parts().rigid->setLinearVelocity(ToBt(velocity));
}

Vector3 RigidBody::GetAngularVelocity() const
{
    return FromBt(Parts().rigid->getAngularVelocity());
}

void RigidBody::SetAngularMomentum(const Vector3& momentum)
{
    btRigidBody& rigid = *Parts().rigid;
    if (particle)
    {
        rigid.setAngularVelocity(btVector3(0, 0, 0));
        return;
    }
    // The world inverse inertia depends on the orientation, so it is refreshed before the momentum
    // is turned into a spin. An axis with moment 0 has inverse 0 and gets no spin.
    rigid.updateInertiaTensor();
    rigid.setAngularVelocity(rigid.getInvInertiaTensorWorld() * ToBt(momentum));
}

Vector3 RigidBody::GetAngularMomentum() const
{
    const btRigidBody& rigid = *Parts().rigid;
    // The moments are diagonal only in body space, so the spin is turned there, scaled per axis
    // and turned back. Moments (1, 2, 3) and a body-space spin of (1, 1, 1) give the local
    // momentum (1, 2, 3).
    const btMatrix3x3& basis = rigid.getWorldTransform().getBasis();
    const btVector3 moments(PositiveOrZero(inertia.x), PositiveOrZero(inertia.y),
                            PositiveOrZero(inertia.z));
    const btVector3 local = basis.transpose() * rigid.getAngularVelocity();
    return FromBt(basis * (local * moments));
}

Vector3 RigidBody::GetVelocityAtPoint(const Vector3& lever) const
{
    return FromBt(Parts().rigid->getVelocityInLocalPoint(ToBt(lever)));
}

void RigidBody::SetForce(const Vector3& force, const Vector3& worldPoint)
{
    heldForce = force;
    // Kept as a world-space offset: it neither turns with the body nor changes as the body moves
    // away from the point.
    heldLever = worldPoint - GetPos();
}

void RigidBody::SetForce(const Vector3& force)
{
    heldForce = force;
    heldLever = {};
}

void RigidBody::SetTorque(const Vector3& torque)
{
    heldTorque = torque;
}

void RigidBody::ApplyImpulse(const Vector3& impulse, const Vector3& worldPoint)
{
    btRigidBody& rigid = *Parts().rigid;
    // An off-centre impulse changes the spin through the world inverse inertia, which must match
    // the present orientation.
    rigid.updateInertiaTensor();
    rigid.applyImpulse(ToBt(impulse), ToBt(worldPoint - GetPos()));
}

void RigidBody::ApplyImpulse(const Vector3& impulse)
{
    Parts().rigid->applyCentralImpulse(ToBt(impulse));
}

Sensor* RigidBody::AddSensor()
{
    if (!GetSimulator().TakeSensor())
        return nullptr;
    sensors.push_back(std::make_unique<Sensor>(*this));
    return sensors.back().get();
}

Sensor* RigidBody::GetSensor(int32_t index) const
{
    if (index < 0 || index >= GetSensorCount())
        return nullptr;
    return sensors[index].get();
}

Controller* RigidBody::AddController(ControllerCallback* callback, int32_t period)
{
    controllers.push_back(std::make_unique<Controller>(*this, callback, period));
    return controllers.back().get();
}

Controller* RigidBody::GetController(int32_t index) const
{
    if (index < 0 || index >= GetControllerCount())
        return nullptr;
    return controllers[index].get();
}

void RigidBody::RunControllers(float step)
{
    // A callback may add controllers; those start at the next step.
    const size_t count = controllers.size();
    for (size_t i = 0; i < count; ++i)
        controllers[i]->Run(step);
}

void RigidBody::ApplyStepForces()
{
    Vector3 force = heldForce;
    // A force of (0, 0, 10) at lever (1, 0, 0) adds a torque of (0, -10, 0).
    Vector3 torque = heldTorque + Vec3Cross(heldLever, heldForce);
    // A controller whose Run was not due holds zeros, so all can be summed without a check.
    for (const auto& controller : controllers)
    {
        force += controller->GetControllerForce();
        torque += controller->GetControllerTorque();
    }
    Parts().rigid->applyCentralForce(ToBt(force));
    Parts().rigid->applyTorque(ToBt(torque));
}

} // namespace plat::physics
