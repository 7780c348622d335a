#pragma once

#include "platform/physics/Geometry.h"
#include "platform/physics/PhysicsTypes.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace plat::physics
{

class Simulator;
class AnimatedBody;
struct BodyParts;

// What rigid and animated bodies share: geometry, placement, user data, the collision id and
// the switch that takes the body in or out of the simulation. Bodies live as long as their
// simulator; nothing frees one earlier.
class Body
{
  public:
    virtual ~Body();
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    // Null (with a message) when the simulator's geometry pool is empty.
    Geometry* AddGeometry();
    int32_t GetGeometryCount() const { return static_cast<int32_t>(geometries.size()); }
    Geometry* GetGeometry(int32_t index) const;
    // Rebuilds the body's collision shape and bounds from its geometries.
    void UpdateBoundingInfo();

    void SetUserData(void* data) { userData = data; }
    void* GetUserData() const { return userData; }
    // Ids outside the collision table's range are ignored.
    void SetCollisionId(int32_t id);
    int32_t GetCollisionId() const { return collisionId; }

    void SetPos(const Vector3& position);
    Vector3 GetPos() const;
    // A zero quaternion sets no turn (the identity).
    void SetRotation(const Quaternion& rotation);
    Quaternion GetRotation() const;
    Transform GetTransform() const;
    // World bounds of the body's geometry (a point at its position when it has none).
    void GetBounds(Vector3& minBound, Vector3& maxBound) const;

    // Off: the body is neither moved nor collided nor sensed until it is switched on again.
    void Active(bool on);
    bool Active() const { return active; }

    virtual bool IsAnimated() const = 0;
    RigidBody* AsRigidBody();
    AnimatedBody* AsAnimatedBody();
    Simulator& GetSimulator() const { return simulator; }

    // The kit's own access to the Bullet side.
    BodyParts& Parts() const { return *parts; }
    void MarkShapeDirty() { shapeDirty = true; }
    bool IsShapeDirty() const { return shapeDirty; }
    // Takes the body out of Bullet and back in, so that its pairs are filtered anew.
    void Refilter();
    // Set when the body was put somewhere by hand since the last step.
    bool TakePlaced() { return std::exchange(placed, false); }

  protected:
    Body(Simulator& owner, bool animated);

  private:
    Simulator& simulator;
    std::unique_ptr<BodyParts> parts;
    std::vector<std::unique_ptr<Geometry>> geometries;
    void* userData = nullptr;
    int32_t collisionId = 0;
    bool active = true;
    bool shapeDirty = false;
    bool placed = false;
};

} // namespace plat::physics
