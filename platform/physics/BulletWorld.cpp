/*
 * Turns ground query answers into triangles Bullet can collide with, and sets up a Bullet world
 * that calls back into the simulator. GroundPatch::Assign checks, sorts and stores the triangles;
 * processAllTriangles then hands Bullet those near a body, under the ground's own triangle
 * indices, which MaterialOf and FaceNormalOf accept later. PairFilter decides which pairs get that
 * far, using the user pointers and indices set on each collision object. KitDynamicsWorld calls
 * the simulator before every internal step and again before contacts are solved.
 */
#include "platform/physics/BulletWorld.h"

#include "platform/physics/Body.h"
#include "platform/physics/Simulator.h"

#include <algorithm>
#include <cmath>

namespace plat::physics
{

namespace
{

// Leaves w out, since only x, y and z become corners.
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
        // The range tests come first, so a bad corner index is never used to read a vertex.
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

// Compares the arrays by address and the candidates by value. Triangles or vertices rewritten in
// place would pass as unchanged, so the ground's arrays must stay as they are while in use.
bool GroundPatch::SameAnswer(const GroundQueryResult& result) const
{
    return result.triangles == lastAnswer.triangles &&
           result.triangleCount == lastAnswer.triangleCount &&
           result.vertices == lastAnswer.vertices && result.vertexCount == lastAnswer.vertexCount &&
           std::equal(result.candidates, result.candidates + result.candidateCount,
                      lastCandidates.begin(), lastCandidates.end());
}

// Leaves low and high alone; Assign starts them afresh from its first triangle.
void GroundPatch::Clear()
{
    entries.clear();
    bounds.clear();
    faces.clear();
    widestX = 0.0f;
    sharedMaterial = 0;
}

bool GroundPatch::Assign(const GroundQueryResult& result, bool& changed)
{
    changed = true;
    if (result.candidates == nullptr || result.triangles == nullptr || result.vertices == nullptr ||
        result.candidateCount <= 0)
    {
        // With the candidate list emptied, the next usable answer cannot match it and is taken in
        // full, even if it repeats the one before this.
        Clear();
        lastCandidates.clear();
        lastAnswer = {};
        return false;
    }
    // The ground does not move: a body that stays over the same cells gets the same list,
    // and the triangles it names are already taken.
    if (SameAnswer(result))
    {
        changed = false;
        // An unchanged answer whose triangles were all rejected still reports that there is
        // nothing to collide with.
        return !entries.empty();
    }
    lastAnswer = result;
    // The list is copied, so later comparisons do not depend on the caller's candidate buffer.
    lastCandidates.assign(result.candidates, result.candidates + result.candidateCount);

    Clear();
    std::vector<int32_t> indices;
    indices.reserve(lastCandidates.size());
    for (const int32_t index : lastCandidates)
    {
        if (ValidTriangle(result, index))
            indices.push_back(index);
    }
    // Neighbouring cells list the same triangle; collide with it once.
    std::sort(indices.begin(), indices.end());
    // Candidates 7, 3, 7, 5 become 3, 5, 7. The rising order carries over to faces, where FindFace
    // needs it for its binary search.
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());

    struct Item
    {
        Entry entry;
        Bounds box;
    };
    std::vector<Item> items;
    items.reserve(indices.size());
    for (const int32_t index : indices)
    {
        const Triangle& triangle = result.triangles[index];
        Item item;
        for (int c = 0; c < 3; ++c)
        {
            const Vector4& v = result.vertices[triangle.indices[c]];
            item.entry.corners[c] = btVector3(v.x, v.y, v.z);
        }
        btVector3 itemLow = item.entry.corners[0];
        btVector3 itemHigh = item.entry.corners[0];
        for (int c = 1; c < 3; ++c)
        {
            itemLow.setMin(item.entry.corners[c]);
            itemHigh.setMax(item.entry.corners[c]);
        }
        item.entry.index = index;
        // An unknown material falls back to 0, the same answer MaterialOf gives for a triangle it
        // cannot find.
        const bool known = triangle.materialIndex >= 0 && triangle.materialIndex < kMaterialCount;
        item.entry.material = known ? triangle.materialIndex : 0;
        item.box = {{itemLow.x(), itemLow.y(), itemLow.z()},
                    {itemHigh.x(), itemHigh.y(), itemHigh.z()}};
        if (items.empty())
        {
            low = itemLow;
            high = itemHigh;
        }
        low.setMin(itemLow);
        high.setMax(itemHigh);
        widestX = std::max(widestX, item.box.high[0] - item.box.low[0]);
        // Materials 2, 2, 5 leave this at 2, 2, then -1. It stays -1 from there on, because a
        // stored material is never negative.
        if (faces.empty())
            sharedMaterial = item.entry.material;
        else if (item.entry.material != sharedMaterial)
            sharedMaterial = -1;
        const btVector3* corner = item.entry.corners;
        // The corner order decides which way the normal points: (0,0,0), (3,0,0), (0,4,0) give a
        // cross product of (0,0,12) and a normal of (0,0,1).
        btVector3 normal = (corner[1] - corner[0]).cross(corner[2] - corner[0]);
        const btScalar area = normal.length();
        // The length is twice the triangle's area, which does not matter for scaling. Finite
        // corners can still overflow in the cross product, so an infinite length gives a zero
        // normal too.
        normal = area > 0.0f && std::isfinite(area) ? normal / area : btVector3(0, 0, 0);
        faces.push_back({index, item.entry.material, normal});
        items.push_back(item);
    }

    // processAllTriangles searches by low x, so entries and bounds are filled in that order and
    // share their positions; faces keeps its order by triangle index.
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.box.low[0] < b.box.low[0]; });
    for (const Item& item : items)
    {
        entries.push_back(item.entry);
        bounds.push_back(item.box);
    }
    return !entries.empty();
}

const GroundPatch::Face* GroundPatch::FindFace(int triangleIndex) const
{
    const auto it =
        std::lower_bound(faces.begin(), faces.end(), triangleIndex,
                         [](const Face& face, int index) { return face.index < index; });
    return it != faces.end() && it->index == triangleIndex ? &*it : nullptr;
}

int32_t GroundPatch::MaterialOf(int triangleIndex) const
{
    // One material for the whole patch saves the search, and then any index gets it, taken or not.
    if (sharedMaterial >= 0)
        return sharedMaterial;
    const Face* face = FindFace(triangleIndex);
    return face != nullptr ? face->material : 0;
}

btVector3 GroundPatch::FaceNormalOf(int triangleIndex) const
{
    const Face* face = FindFace(triangleIndex);
    return face != nullptr ? face->normal : btVector3(0, 0, 0);
}

void GroundPatch::processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                                      const btVector3& aabbMax) const
{
    const float queryLow[3] = {aabbMin.x(), aabbMin.y(), aabbMin.z()};
    const float queryHigh[3] = {aabbMax.x(), aabbMax.y(), aabbMax.z()};
    // No entry starting left of this reaches the query.
    const float first = queryLow[0] - widestX;
    auto it = std::lower_bound(bounds.begin(), bounds.end(), first,
                               [](const Bounds& b, float x) { return b.low[0] < x; });
    for (; it != bounds.end() && it->low[0] <= queryHigh[0]; ++it)
    {
        const Bounds& b = *it;
        if (b.high[0] < queryLow[0] || b.low[1] > queryHigh[1] || b.high[1] < queryLow[1] ||
            b.low[2] > queryHigh[2] || b.high[2] < queryLow[2])
            continue;
        const Entry& entry = entries[it - bounds.begin()];
        // The callback takes a pointer it may write through, so it gets a copy of the corners.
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
    // An installed filter callback replaces Bullet's own group and mask test, so the test is
    // repeated here.
    const bool groups = (proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) != 0 &&
                        (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) != 0;
    if (!groups)
        return false;

    const auto* object0 = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
    const auto* object1 = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
    // The casts hold only if every object added to this world carries a Body as its user pointer.
    const auto* body0 = static_cast<const Body*>(object0->getUserPointer());
    const auto* body1 = static_cast<const Body*>(object1->getUserPointer());
    const bool ground0 = object0->getUserIndex() == kGroundObject;
    const bool ground1 = object1->getUserIndex() == kGroundObject;
    if (ground0 && ground1)
        return false;

    const CollisionTable& table = simulator.GetCollisionTable();
    // A patch carries its body's pointer, so equal pointers mean a body over its own ground.
    // Another body's patch is refused, and the table can still switch the ground off for a
    // collision id.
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
    // Bullet has found this step's contacts by now but not yet solved them, so the simulator can
    // still act on them.
    simulator.BeforeSolve();
    btDiscreteDynamicsWorld::solveConstraints(solverInfo);
}

KitSolver::KitSolver()
{
    // A race's world: a few dozen bodies, and up to four contact points a touching pair, each
    // with two friction directions.
    constexpr int kBodies = 64;
    // Room for 64 touching pairs at four points each; the friction pools hold twice that, 512.
    constexpr int kContacts = 256;
    m_tmpSolverBodyPool.reserve(kBodies);
    m_tmpSolverContactConstraintPool.reserve(kContacts);
    m_tmpSolverContactFrictionConstraintPool.reserve(2 * kContacts);
    m_orderTmpConstraintPool.reserve(kContacts);
    m_orderFrictionConstraintPool.reserve(2 * kContacts);
}

BulletWorld::BulletWorld(Simulator& owner, const Vector3& gravity) : filter(owner)
{
    dispatcher = std::make_unique<btCollisionDispatcher>(&configuration);
    broadphase = std::make_unique<btDbvtBroadphase>();
    // The world keeps plain pointers to the parts passed in, so they are made first.
    dynamics = std::make_unique<KitDynamicsWorld>(dispatcher.get(), broadphase.get(), &solver,
                                                  &configuration, owner);
    dynamics->setGravity(ToBt(gravity));
    // Set before any body is added, because a pair is filtered when its bounds begin to overlap,
    // not at each step.
    dynamics->getPairCache()->setOverlapFilterCallback(&filter);
}

// Members go in reverse order of declaration, so the dynamics world is destroyed before the
// solver, broadphase, dispatcher and configuration it points to. Keep that order in the class.
BulletWorld::~BulletWorld() = default;

} // namespace plat::physics
