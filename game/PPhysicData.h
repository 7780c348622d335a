#pragma once

#include "core/PObject.h"
#include "core/PPhysicBody.h"
#include "game/PGeometryDesc.h"
#include "platform/gfx/math/Quaternion.h"
#include "platform/gfx/math/Vector.h"
#include "platform/physics/AnimatedBody.h"
#include "platform/physics/Controller.h"
#include "platform/physics/RigidBody.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CPGameObject;

// The physics side of a scene object: its collision shape (box and cylinder records), mass
// and inertia shape, and the kit bodies the physics world makes from them. The world, the
// car and the collision handler work on the members directly.
class CPPhysicData : public IPObject, public IPPhysicBody, public plat::physics::ControllerCallback
{
  public:
    static constexpr int32_t kGroundCandidateCapacity = 1000;
    // Hands a description to the physics world, which parks and switches off its body.
    using BodyReleaser = std::function<void(const CPRef& data)>;

    explicit CPPhysicData(CPGameObject* owner);

    int32_t GetByteSize() const override { return 4200; }
    std::string GetTypeName() const override { return "CPPhysicData"; }

    // Masses are divided by the setting "weight_div" (0, its default, divides as 1).
    void SetBoxMass(float first, float second, float third, float boxMass);
    void AddBoxGeometry(const plat::Vector3& position, const plat::Quaternion& rotation,
                        float first, float second, float third, float boxMass);
    void AddCylinderGeometry(const plat::Vector3& position, const plat::Quaternion& rotation,
                             float cylinderDiameter, float height, float cylinderMass);

    // Finishes the rigid body: inertia, mass, the owner's placement, the controller (once)
    // and the bounds. Nothing happens without a rigid body.
    void SetupBody();
    // Gives the body back to the physics world; nothing happens without a body.
    void RemoveBody();
    static void SetBodyReleaser(BodyReleaser releaser);

    // While hold is set, the body keeps the hold velocities.
    void OnControllerStep(plat::physics::Controller* stepController, float step) override;

    // The animated body when there is one, else the rigid body; nothing without bodies.
    void SetPosition(const plat::Vector3& position) override;
    void SetRotation(const plat::Quaternion& rotation) override;
    CPRef CloneDescription(CPGameObject* newOwner) const override;

    plat::physics::Controller* controller = nullptr;
    plat::physics::AnimatedBody* animatedBody = nullptr;
    std::vector<CPGeometryDesc> geometries;
    CPGameObject* owner = nullptr;
    uint8_t wantsController = 0;
    plat::Vector3 holdAngularMomentum;
    plat::Vector3 holdVelocity;
    uint8_t hold = 0;
    uint8_t active = 0;
    // Only the first groundCandidateCount are ever read: left unset, as every mesh part of
    // a level has one of these and most never touch the ground.
    std::array<int32_t, kGroundCandidateCapacity> groundCandidates;
    int32_t groundCandidateCount = 0;
    plat::physics::RigidBody* rigidBody = nullptr; // or a rigid particle
    int32_t inertiaShape = 0;                      // 0 box, 1 cylinder
    plat::Vector3 boxSize;
    float cylinderDiameter = 0.0f; // with inertia shape 1; the height is boxSize.x
    float mass = 0.0f;             // below 0: the world makes an animated body
    uint8_t particle = 0;
};
