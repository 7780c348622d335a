#pragma once

#include "platform/physics/AnimatedBody.h"
#include "platform/physics/CollisionTable.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/RigidBody.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::physics
{

class BulletWorld;

struct Material
{
    float friction = 0.5f;
    float restitution = 0.0f;
};

// The physics world. One Advance is one step of the given length:
//   1. each active rigid body with geometry or sensors is handed to the ground query and then
//      collides with the triangles it answered (their material, collision id -1);
//   2. every line sensor is cast from where its body stands; it sees other bodies and the
//      ground triangles its own body was given;
//   3. every due controller is called; gravity, the held forces and the controllers' forces
//      of this step act on the bodies;
//   4. contacts are resolved with the combined materials: the mean of the two materials'
//      friction and the mean of their restitution;
//   5. after the step, the collision callback is called once for each touching pair of
//      geometries (or geometry and ground) whose ids answer a reporting response, with the
//      deepest point of that pair.
// Bodies never fall asleep.
class Simulator
{
  public:
    static std::unique_ptr<Simulator> Create(const SimulatorSizeInfo& sizes,
                                             const Vector3& gravity);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Indices outside 0..255 are ignored. Unset materials have friction 0.5, restitution 0.
    void SetMaterial(int32_t index, float friction, float restitution);
    Material GetMaterial(int32_t index) const;
    CollisionTable& GetCollisionTable() { return collisionTable; }
    const CollisionTable& GetCollisionTable() const { return collisionTable; }
    void SetCollisionCallback(CollisionCallback callback)
    {
        collisionCallback = std::move(callback);
    }
    void SetCustomCollisionCallback(GroundQueryCallback callback)
    {
        groundQuery = std::move(callback);
    }
    // Where the pool messages go; by default to standard error.
    void SetMessageHandler(MessageHandler handler) { messageHandler = std::move(handler); }
    Vector3 GetGravity() const { return gravity; }

    // Null, with a message, when the pool is empty.
    RigidBody* CreateRigidBody();
    RigidBody* CreateRigidParticle();
    AnimatedBody* CreateAnimatedBody();

    // One step of the given length; a step that is not above 0 does nothing.
    void Advance(float step);
    // Every body the next step will hand to the ground query takes the ground under it as it
    // stands now, leaving the Bullet world untouched: a level does this once it is loaded, and
    // its first step then finds the same answer taken and only adds the patches to the world.
    void TakeStartingGround();

    // Pool bookkeeping for the bodies' own additions.
    bool TakeGeometry();
    bool TakeSensor();

    BulletWorld& World() const { return *world; }
    const std::vector<std::unique_ptr<Body>>& Bodies() const { return bodies; }

    // Step hooks, called by the Bullet world.
    void BeforeInternalStep(float step);
    void BeforeSolve();

  private:
    Simulator(const SimulatorSizeInfo& sizes, const Vector3& gravity);
    bool Take(int32_t& left, const char* message);
    void Report(const char* message) const;
    // The ground query's answer for the body, taken into its patch; whether the patch holds any
    // triangle, and in changed whether they differ from the last answer's.
    bool AssignGround(RigidBody& body, bool& changed);
    void QueryGround(RigidBody& body);
    void CastSensors(RigidBody& body);

    SimulatorSizeInfo sizes;
    int32_t rigidBodiesLeft;
    int32_t animatedBodiesLeft;
    int32_t particlesLeft;
    int32_t geometriesLeft;
    int32_t sensorsLeft;
    Vector3 gravity;
    std::array<Material, kMaterialCount> materials;
    CollisionTable collisionTable;
    uint32_t filterVersion = 0; // of the table, when the pairs were last filtered
    CollisionCallback collisionCallback;
    GroundQueryCallback groundQuery;
    MessageHandler messageHandler;
    std::vector<std::unique_ptr<Body>> bodies;
    std::vector<CollisionInfo> pendingContacts;
    std::unique_ptr<BulletWorld> world;
};

} // namespace plat::physics
