#include "platform/physics/BulletWorld.h"

#include "platform/physics/Body.h"
#include "platform/physics/Simulator.h"

#include <algorithm>
#include <cmath>

namespace plat::physics
{

namespace
{

bool IsFinite(const Vector4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool ValidTriangle(const GroundQueryResult& result, int32_t index)
{
    if (index < 0 || index >= result.triangleCount)
        return false;
    for (const int32_t corner : result.triangles[index].indices)
    {
        if (corner < 0 || corner >= result.vertexCount || !IsFinite(result.vertices[corner]))
            return false;
    }
    return true;
}

} // namespace

GroundPatch::GroundPatch()
{
    // Bullet reads its custom concave type as a distance field; this type has no special
    // handling anywhere, so the patch goes through the generic triangle paths.
    m_shapeType = FAST_CONCAVE_MESH_PROXYTYPE;
}

bool GroundPatch::Assign(const GroundQueryResult& result)
{
    entries.clear();
    indices.clear();
    if (result.candidates == nullptr || result.triangles == nullptr || result.vertices == nullptr)
        return false;

    for (int32_t i = 0; i < result.candidateCount; ++i)
    {
        if (ValidTriangle(result, result.candidates[i]))
            indices.push_back(result.candidates[i]);
    }
    // Neighbouring cells list the same triangle; collide with it once.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());

    for (const int32_t index : indices)
    {
        const Triangle& triangle = result.triangles[index];
        Entry entry;
        for (int c = 0; c < 3; ++c)
        {
            const Vector4& v = result.vertices[triangle.indices[c]];
            entry.corners[c] = btVector3(v.x, v.y, v.z);
        }
        entry.low = entry.corners[0];
        entry.high = entry.corners[0];
        for (int c = 1; c < 3; ++c)
        {
            entry.low.setMin(entry.corners[c]);
            entry.high.setMax(entry.corners[c]);
        }
        entry.index = index;
        const bool known = triangle.materialIndex >= 0 && triangle.materialIndex < kMaterialCount;
        entry.material = known ? triangle.materialIndex : 0;
        if (entries.empty())
        {
            low = entry.low;
            high = entry.high;
        }
        low.setMin(entry.low);
        high.setMax(entry.high);
        entries.push_back(entry);
    }
    return !entries.empty();
}

int32_t GroundPatch::MaterialOf(int triangleIndex) const
{
    const auto it = std::lower_bound(entries.begin(), entries.end(), triangleIndex,
                                     [](const Entry& e, int index) { return e.index < index; });
    return it != entries.end() && it->index == triangleIndex ? it->material : 0;
}

void GroundPatch::processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                                      const btVector3& aabbMax) const
{
    for (const Entry& entry : entries)
    {
        if (!TestAabbAgainstAabb2(entry.low, entry.high, aabbMin, aabbMax))
            continue;
        btVector3 corners[3] = {entry.corners[0], entry.corners[1], entry.corners[2]};
        callback->processTriangle(corners, 0, entry.index);
    }
}

void GroundPatch::getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const
{
    // The patch's own object stands at the origin, but Bullet also asks for the bounds in
    // other frames.
    btTransformAabb(low, high, 0.0f, t, aabbMin, aabbMax);
}

void GroundPatch::calculateLocalInertia(btScalar, btVector3& inertia) const
{
    inertia.setValue(0, 0, 0);
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const
{
    const bool groups = (proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) != 0 &&
                        (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) != 0;
    if (!groups)
        return false;

    const auto* object0 = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
    const auto* object1 = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
    const auto* body0 = static_cast<const Body*>(object0->getUserPointer());
    const auto* body1 = static_cast<const Body*>(object1->getUserPointer());
    const bool ground0 = object0->getUserIndex() == kGroundObject;
    const bool ground1 = object1->getUserIndex() == kGroundObject;
    if (ground0 && ground1)
        return false;

    const CollisionTable& table = simulator.GetCollisionTable();
    if (ground0 || ground1)
        return body0 == body1 &&
               table.Get(body0->GetCollisionId(), kGroundCollisionId) != kResponseIgnore;
    return table.Get(body0->GetCollisionId(), body1->GetCollisionId()) != kResponseIgnore;
}

void KitDynamicsWorld::internalSingleStepSimulation(btScalar step)
{
    // Bullet applies gravity and clears forces once per stepSimulation call; the kit redoes
    // both here so that every internal step gets its own forces.
    simulator.BeforeInternalStep(step);
    btDiscreteDynamicsWorld::internalSingleStepSimulation(step);
}

void KitDynamicsWorld::solveConstraints(btContactSolverInfo& solverInfo)
{
    simulator.BeforeSolve();
    btDiscreteDynamicsWorld::solveConstraints(solverInfo);
}

BulletWorld::BulletWorld(Simulator& owner, const Vector3& gravity) : filter(owner)
{
    dispatcher = std::make_unique<btCollisionDispatcher>(&configuration);
    broadphase = std::make_unique<btDbvtBroadphase>();
    dynamics = std::make_unique<KitDynamicsWorld>(dispatcher.get(), broadphase.get(), &solver,
                                                  &configuration, owner);
    dynamics->setGravity(ToBt(gravity));
    dynamics->getPairCache()->setOverlapFilterCallback(&filter);
}

BulletWorld::~BulletWorld() = default;

} // namespace plat::physics
