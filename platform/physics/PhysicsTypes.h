#pragma once

#include "platform/gfx/math/Quaternion.h"
#include "platform/gfx/math/Vector.h"

#include <cstdint>
#include <functional>

// Plain records and callback types of the physics kit. The kit's world is z up; every
// vector and transform here is in world space unless its comment says body space.
namespace plat::physics
{

class Body;
class RigidBody;

// Pool sizes of a simulator. Only the rigid body, animated body, rigid particle, geometry and
// sensor counts bound anything; the others are kept for callers that fill the whole record.
struct SimulatorSizeInfo
{
    int32_t rigidBodiesCount = 50;
    int32_t animatedBodiesCount = 50;
    int32_t rigidParticleCount = 50;
    int32_t controllersCount = 50;
    int32_t overlappedPairsCount = 1225;
    int32_t geometriesCount = 100;
    int32_t constraintsCount = 100;
    int32_t constraintSetsCount = 100;
    int32_t constraintBufferSize = 2000;
    int32_t sensorsCount = 100;
    int32_t terrainNodesStartCount = 200;
    int32_t terrainNodesGrowByCount = -1;
};

// A rotation given by its three columns (the local X, Y and Z axes seen in the parent frame)
// and a position: a local point p lands at rot[0] p.x + rot[1] p.y + rot[2] p.z + pos.
struct Transform
{
    Vector3 rot[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    Vector3 pos;
};

Vector3 RotateVector(const Transform& t, const Vector3& v);
Vector3 TransformPoint(const Transform& t, const Vector3& p);
Transform InverseTransform(const Transform& t);
// The rotation of a quaternion (the same rotation the math module's matrices give it).
Transform TransformFromRotation(const Quaternion& q, const Vector3& pos);
// Unit quaternion of q; a zero or non-finite quaternion gives the identity.
Quaternion NormalizeRotation(const Quaternion& q);

// Principal moments of inertia about the body's X, Y and Z axes (a diagonal tensor).
// Box: edge lengths along X, Y and Z. Cylinder: its axis is the body's Y axis, as for the
// cylinder geometry.
Vector3 BoxInertiaTensor(float x, float y, float z, float mass);
Vector3 CylinderInertiaTensor(float diameter, float height, float mass);

inline constexpr int32_t kMaterialCount = 256;
// Collision id of the ground triangles in the collision table.
inline constexpr int32_t kGroundCollisionId = -1;

enum CollisionResponse : int32_t
{
    kResponseIgnore = 0,          // the pair never touches
    kResponseImpulse = 1,         // contacts are resolved, nobody is told
    kResponseCallback = 2,        // contacts are reported but not resolved
    kResponseImpulseCallback = 3, // resolved and reported
};

// One ground triangle: three indices into the ground's vertex array.
struct Triangle
{
    int32_t indices[3] = {-1, -1, -1};
    int32_t materialIndex = 0;
    int32_t flag = 0;
    int32_t userData = 0;
};

// What the ground query answers for one body. The arrays stay owned by the caller and must
// live until the step ends. Candidates index triangles; triangles index vertices (x, y, z of
// each Vector4). Entries that point outside the given counts are skipped.
struct GroundQueryResult
{
    const int32_t* candidates = nullptr;
    int32_t candidateCount = 0;
    const Triangle* triangles = nullptr;
    int32_t triangleCount = 0;
    const Vector4* vertices = nullptr;
    int32_t vertexCount = 0;
};

// Called once per step for every active rigid body (and particle) that has geometry or
// sensors, with the body's world bounds; the body then collides with the triangles named in
// the answer, and its sensors see them.
using GroundQueryCallback = std::function<void(const Vector3& minBound, const Vector3& maxBound,
                                               RigidBody& body, GroundQueryResult& result)>;

// One reported contact. bodyB is null for the ground. When either side has material 1 (a car)
// it is body A. The relative velocity is that of A's contact point minus B's, taken before the
// step resolved the contact; the normal is a unit vector pointing from B towards A (against a
// ground triangle's face, the face's own normal, so level ground gives exactly (0, 0, 1)).
struct CollisionInfo
{
    Body* bodyA = nullptr;
    Body* bodyB = nullptr;
    int32_t materialIdA = 0;
    int32_t materialIdB = 0;
    Vector3 worldContactPointA;
    Vector3 worldContactPointB;
    Vector3 relativeSpeed;
    Vector3 collisionNormal;
};

using CollisionCallback = std::function<void(const CollisionInfo&)>;
using MessageHandler = std::function<void(const char* message)>;

} // namespace plat::physics
