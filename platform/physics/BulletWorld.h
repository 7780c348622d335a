#pragma once

// The kit's Bullet side. Only the kit's own sources include this header.

#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/SensorCaster.h"

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace plat::physics
{

class Body;
class Geometry;
class Simulator;

// Tags in btCollisionObject::getUserIndex: what the object's user pointer is.
inline constexpr int kBodyObject = 1;   // user pointer: the Body
inline constexpr int kGroundObject = 2; // user pointer: the Body whose ground patch this is

// Closest hit along a sensor's line: other bodies, and the ground its own body was given
// (every body's patch holds the same ground, so one is enough).
struct SensorRay : btCollisionWorld::ClosestRayResultCallback
{
    SensorRay(const btVector3& from, const btVector3& to, const Body& self)
        : ClosestRayResultCallback(from, to), self(self)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const bool own = object->getUserPointer() == &self;
        const bool ground = object->getUserIndex() == kGroundObject;
        return own == ground && ClosestRayResultCallback::needsCollision(proxy);
    }
    const Body& self;
};

inline btVector3 ToBt(const Vector3& v)
{
    return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}

// The ground triangles one body collides with during one step: the last query's candidates,
// checked against the counts it gave, each triangle once.
class GroundPatch : public btConcaveShape
{
  public:
    GroundPatch();

    // Takes the triangles of a ground query's answer; answers whether any was taken. The
    // ground is static: the same candidate list over the same arrays is taken as unchanged.
    // Tells in changed whether the triangles differ from the last answer's.
    bool Assign(const GroundQueryResult& result, bool& changed);
    int32_t MaterialOf(int triangleIndex) const;
    // Unit normal of a taken triangle's face; zero for a triangle without area or one not taken.
    btVector3 FaceNormalOf(int triangleIndex) const;

    void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                             const btVector3& aabbMax) const override;
    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override;
    void setLocalScaling(const btVector3& scaling) override { localScaling = scaling; }
    const btVector3& getLocalScaling() const override { return localScaling; }
    void calculateLocalInertia(btScalar mass, btVector3& inertia) const override;
    const char* getName() const override { return "GroundPatch"; }

  private:
    struct Entry
    {
        btVector3 corners[3];
        int32_t index;
        int32_t material;
    };
    // Bounds apart from the corners: the scan over them is the patch's hot loop.
    struct Bounds
    {
        float low[3];
        float high[3];
    };

    struct Face
    {
        int32_t index;
        int32_t material;
        btVector3 normal;
    };

    bool SameAnswer(const GroundQueryResult& result) const;
    const Face* FindFace(int triangleIndex) const;
    void Clear();

    std::vector<Entry> entries; // by the low x of their bounds
    std::vector<Bounds> bounds; // one per entry
    float widestX = 0.0f;       // of all entries' bounds
    std::vector<Face> faces;    // by triangle index
    int32_t sharedMaterial = 0; // the material of every entry, or -1 when they differ
    std::vector<int32_t> lastCandidates;
    GroundQueryResult lastAnswer;
    btVector3 low{0, 0, 0};
    btVector3 high{0, 0, 0};
    btVector3 localScaling{1, 1, 1};
};

// Bullet objects of one body.
struct BodyParts
{
    std::unique_ptr<btRigidBody> rigid;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<btCollisionShape>> childShapes;
    std::vector<Geometry*> childGeometries; // by compound child index
    bool inWorld = false;

    GroundPatch groundPatch;
    btCollisionObject groundObject;
    bool groundInWorld = false;
};

// Lets only wanted pairs reach the narrow phase: a ground patch meets its own body only, and
// two bodies meet unless the collision table says to ignore them.
class PairFilter : public btOverlapFilterCallback
{
  public:
    explicit PairFilter(const Simulator& owner) : simulator(owner) {}
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0,
                                 btBroadphaseProxy* proxy1) const override;

  private:
    const Simulator& simulator;
};

// Bullet's dynamics world with the kit's work hooked in at each internal step.
class KitDynamicsWorld : public btDiscreteDynamicsWorld
{
  public:
    KitDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                     btConstraintSolver* solver, btCollisionConfiguration* configuration,
                     Simulator& owner)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), simulator(owner)
    {
    }

    void solveConstraints(btContactSolverInfo& solverInfo) override;

  protected:
    void internalSingleStepSimulation(btScalar step) override;

  private:
    Simulator& simulator;
};

// Bullet's solver grows its work arrays on the first contacts it meets; the world reserves
// them when it is made, so that the first step does not. Their capacity changes no result.
class KitSolver : public btSequentialImpulseConstraintSolver
{
  public:
    KitSolver();
};

class BulletWorld
{
  public:
    BulletWorld(Simulator& owner, const Vector3& gravity);
    ~BulletWorld();

    KitDynamicsWorld& Dynamics() { return *dynamics; }
    btCollisionDispatcher& Dispatcher() { return *dispatcher; }
    btCollisionShape* EmptyShape() { return &emptyShape; }
    SensorCaster& Sensors() { return sensors; }

  private:
    // Bullet's default pools hold 4,096 contacts and pair handlers each, megabytes written
    // through when a level's world is made; a race has a few dozen pairs at most. Pairs
    // beyond a pool are allocated from the heap, so the pools' size changes no result.
    static btDefaultCollisionConstructionInfo PoolSizes()
    {
        btDefaultCollisionConstructionInfo sizes;
        sizes.m_defaultMaxPersistentManifoldPoolSize = 256;
        sizes.m_defaultMaxCollisionAlgorithmPoolSize = 256;
        return sizes;
    }

    btDefaultCollisionConfiguration configuration{PoolSizes()};
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    KitSolver solver;
    PairFilter filter;
    btEmptyShape emptyShape;
    std::unique_ptr<KitDynamicsWorld> dynamics;
    SensorCaster sensors;
};

} // namespace plat::physics
