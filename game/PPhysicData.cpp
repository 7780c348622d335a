/*
 * Holds the physics description of one scene object and applies it to the kit body made for it.
 * Shape, sizes and masses are collected first; CPPhysicWorld::CreateBody then makes the body and
 * its geometries from them, and SetupBody gives a rigid body its inertia, mass and place.
 * RemoveBody passes the description to one releaser shared by all descriptions, which
 * SetPhysicWorld installs and clears.
 */
#include "game/PPhysicData.h"

#include "core/PGameObject.h"
#include "core/PSettings.h"
#include "platform/physics/PhysicsTypes.h"

#include <utility>

namespace
{

// A function's own static is built on first use, so the releaser exists whatever order the
// program's statics start in.
CPPhysicData::BodyReleaser& Releaser()
{
    static CPPhysicData::BodyReleaser releaser;
    return releaser;
}

// "weight_div" is 0 unless the configuration names it, and 0 means no division.
float DivideByWeight(float mass)
{
    // With weight_div at 4 a mass of 1200 becomes 300; under a positive divisor a negative mass
    // stays negative and so still asks for an animated body.
    return mass / static_cast<float>(cfg::weightDiv == 0 ? 1 : cfg::weightDiv);
}

} // namespace

CPPhysicData::CPPhysicData(CPGameObject* objectOwner) : owner(objectOwner) {}

void CPPhysicData::SetBoxMass(float first, float second, float third, float boxMass)
{
    inertiaShape = 0;
    boxSize = {first, second, third};
    mass = DivideByWeight(boxMass);
}

void CPPhysicData::AddBoxGeometry(const plat::Vector3& position, const plat::Quaternion& rotation,
                                  float first, float second, float third, float boxMass)
{
    CPGeometryDesc desc;
    desc.kind = 0;
    desc.position = position;
    desc.rotation = rotation;
    desc.sizeA = first;
    desc.sizeB = second;
    desc.sizeC = third;
    desc.mass = DivideByWeight(boxMass);
    geometries.push_back(desc);
}

void CPPhysicData::AddCylinderGeometry(const plat::Vector3& position,
                                       const plat::Quaternion& rotation, float cylinderDiameter,
                                       float height, float cylinderMass)
{
    CPGeometryDesc desc;
    desc.kind = 1;
    desc.position = position;
    desc.rotation = rotation;
    desc.sizeA = 5.0f;
    desc.sizeB = height;
    desc.sizeC = 5.0f;
    desc.diameter = cylinderDiameter;
    desc.mass = DivideByWeight(cylinderMass);
    geometries.push_back(desc);
}

// Needs the body from CPPhysicWorld::CreateBody, which places an animated body but leaves a rigid
// one for this method to place from its owner. A mass of 0 skips the inertia tensor, yet is still
// handed to SetMass.
void CPPhysicData::SetupBody()
{
    if (rigidBody == nullptr)
        return;

    if (mass > 0.0f)
    {
        // The description's first size is the body's height axis, so the edges turn round.
        if (inertiaShape == 0)
            rigidBody->SetInertiaTensor(
                plat::physics::BoxInertiaTensor(boxSize.y, boxSize.z, boxSize.x, mass));
        else if (inertiaShape == 1)
            rigidBody->SetInertiaTensor(
                plat::physics::CylinderInertiaTensor(cylinderDiameter, boxSize.x, mass));
    }
    rigidBody->SetMass(mass);

    if (owner != nullptr)
    {
        rigidBody->SetPos(owner->GetPosition());
        rigidBody->SetRotation(plat::physics::NormalizeRotation(owner->GetRotation()));
    }
    // The null test keeps a second call from adding another controller. The description itself is
    // the callback, so OnControllerStep runs on it.
    if (wantsController != 0 && controller == nullptr)
        controller = rigidBody->AddController(this, 1);
    rigidBody->UpdateBoundingInfo();
}

void CPPhysicData::RemoveBody()
{
    if (rigidBody == nullptr && animatedBody == nullptr)
        return;
    if (Releaser())
        Releaser()(CPRef(this));
}

void CPPhysicData::SetBodyReleaser(BodyReleaser releaser)
{
    Releaser() = std::move(releaser);
}

void CPPhysicData::OnControllerStep(plat::physics::Controller*, float)
{
    if (hold == 0 || rigidBody == nullptr)
        return;
    rigidBody->SetAngularMomentum(holdAngularMomentum);
    rigidBody->SetVelocity(holdVelocity);
}

void CPPhysicData::SetPosition(const plat::Vector3& position)
{
    if (animatedBody != nullptr)
        animatedBody->SetPos(position);
    else if (rigidBody != nullptr)
        rigidBody->SetPos(position);
}

void CPPhysicData::SetRotation(const plat::Quaternion& rotation)
{
    if (animatedBody != nullptr)
        animatedBody->SetRotation(rotation);
    else if (rigidBody != nullptr)
        rigidBody->SetRotation(rotation);
}

CPRef CPPhysicData::CloneDescription(CPGameObject* newOwner) const
{
    auto* copy = new CPPhysicData(newOwner);
    copy->inertiaShape = inertiaShape;
    copy->boxSize = boxSize;
    copy->cylinderDiameter = cylinderDiameter;
    copy->mass = mass;
    copy->geometries = geometries;
    // The copied geometry pointers belong to the source's body; the clone has no body until the
    // world makes one.
    for (CPGeometryDesc& desc : copy->geometries)
        desc.geometry = nullptr;
    return CPRef(copy);
}
