/*
 * Keeps a private bounding-volume tree of bodies and casts rays against a short candidate list
 * drawn from it. Sync comes first, then for each body one Gather with a box round its sensor
 * lines, then a Cast per line. Gather leaves its result in `nearby` for the casts that follow, so
 * a Cast for another body or for a line outside that box can miss objects. The ray fields and
 * `candidates` are scratch state that each Cast overwrites.
 */
#include "platform/physics/SensorCaster.h"

#include "platform/physics/Body.h"
#include "platform/physics/BulletWorld.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <algorithm>

namespace plat::physics
{

namespace
{

// World units added on each side of the box; a larger value only gathers more leaves, which
// Crossed then rejects.
constexpr btScalar kGatherMargin = 0.05f;

// Holds only for a world built on btDbvtBroadphase, and the object must be in that world, since it
// has no proxy otherwise.
const btDbvtProxy& ProxyOf(const btCollisionObject& object)
{
    return *static_cast<const btDbvtProxy*>(object.getBroadphaseHandle());
}

int Depth(const btDbvtNode* node)
{
    int depth = 0;
    for (; node->parent != nullptr; node = node->parent)
        ++depth;
    return depth;
}

// Whether the broadphase's ray walk of one tree reaches leaf a before leaf b: the walk takes a
// node's second child, all of it, before its first.
bool WalkedBefore(const btDbvtNode* a, const btDbvtNode* b)
{
    // The deeper leaf is raised to the other's level so that both can climb in step.
    int depthA = Depth(a);
    int depthB = Depth(b);
    for (; depthA > depthB; --depthA)
        a = a->parent;
    for (; depthB > depthA; --depthB)
        b = b->parent;
    // Leaves have no descendants, so this means the same leaf, and std::sort needs an element not
    // to precede itself.
    if (a == b)
        return false;
    // Both leaves must belong to one tree, or there is no shared parent to stop at; the sort
    // compares sets first for this reason.
    while (a->parent != b->parent)
    {
        a = a->parent;
        b = b->parent;
    }
    return a == a->parent->childs[1];
}

// Exact comparison works because the stored volume is a copy: a body whose bounds did not change
// costs no tree update.
bool SameVolume(const btDbvtVolume& a, const btDbvtVolume& b)
{
    return a.Mins() == b.Mins() && a.Maxs() == b.Maxs();
}

} // namespace

void SensorCaster::Sync(const std::vector<std::unique_ptr<Body>>& bodies)
{
    // Leaf and body are tied by index, so bodies already known must keep their place in the list.
    leaves.resize(bodies.size(), nullptr);
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        const BodyParts& parts = bodies[i]->Parts();
        const btCollisionObject* object = parts.inWorld ? parts.rigid.get() : nullptr;
        btDbvtNode*& leaf = leaves[i];
        // A body out of the world has no broadphase bounds, so its leaf goes; it is inserted
        // afresh once the body is back.
        if (object == nullptr || object->getBroadphaseHandle() == nullptr)
        {
            if (leaf != nullptr)
                tree.remove(leaf);
            leaf = nullptr;
            continue;
        }
        btDbvtVolume volume = ProxyOf(*object).leaf->volume;
        if (leaf == nullptr)
            leaf = tree.insert(volume, bodies[i].get());
        else if (!SameVolume(leaf->volume, volume))
            tree.update(leaf, volume);
    }
}

bool SensorCaster::Crossed(const btDbvtVolume& volume) const
{
    // The broadphase walk's test, with its empty ray bounds.
    const btVector3 none(0, 0, 0);
    const btVector3 bounds[2] = {volume.Mins() - none, volume.Maxs() - none};
    btScalar tmin = 1.f;
    // Accepts boxes met between 0 and lambdaMax along the unit direction, so one behind the start
    // or past the end is rejected.
    return btRayAabb2(rayFrom, inverseDirection, signs, bounds, tmin, 0.f, lambdaMax);
}

void SensorCaster::AddIfCrossed(btCollisionObject& object)
{
    const btDbvtProxy& proxy = ProxyOf(object);
    if (Crossed(proxy.leaf->volume))
        candidates.push_back({&object, proxy.leaf, proxy.stage == btDbvtBroadphase::STAGECOUNT});
}

void SensorCaster::Gather(const btVector3& low, const btVector3& high, const Body& self)
{
    // Widened well past the rounding of the ray tests: every leaf a line in the box crosses
    // is gathered.
    const btVector3 margin(kGatherMargin, kGatherMargin, kGatherMargin);
    const btDbvtVolume box = btDbvtVolume::FromMM(low - margin, high + margin);
    nearby.clear();
    if (tree.m_root == nullptr)
        return;
    stack.assign(1, tree.m_root);
    while (!stack.empty())
    {
        const btDbvtNode* node = stack.back();
        stack.pop_back();
        if (!Intersect(node->volume, box))
            continue;
        if (node->isinternal())
        {
            // The visiting order does not matter here, as Cast sorts its candidates.
            stack.push_back(node->childs[0]);
            stack.push_back(node->childs[1]);
        }
        else if (node->data != &self)
        {
            nearby.push_back(node);
        }
    }
}

void SensorCaster::Cast(const btVector3& from, const btVector3& to, const Body& self,
                        btCollisionWorld::RayResultCallback& ray)
{
    // The ray as Bullet's world ray test hands it to the broadphase.
    btVector3 direction = to - from;
    // The line must have some length, or it has no direction; CastSensors passes over empty lines
    // beforehand.
    direction.normalize();
    for (int k = 0; k < 3; ++k)
    {
        // A huge inverse stands in for 1/0 when the ray runs square to an axis.
        inverseDirection[k] = direction[k] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT)
                                                            : btScalar(1.0) / direction[k];
        // A 1 makes the box's maximum the near side on an axis the ray descends.
        signs[k] = inverseDirection[k] < 0.0;
    }
    // With a unit direction this is the line's length: from (0, 0, 5) to (0, 0, 1) it is 4.
    lambdaMax = direction.dot(to - from);
    rayFrom = from;

    candidates.clear();
    BodyParts& own = self.Parts();
    if (own.groundInWorld)
        AddIfCrossed(own.groundObject);
    for (const btDbvtNode* leaf : nearby)
        if (Crossed(leaf->volume))
            candidates.push_back(
                {static_cast<const Body*>(leaf->data)->Parts().rigid.get(), nullptr, 0});
    // The gathered leaves belong to the private tree, whose layout differs; the sort needs each
    // object's leaf and set in the broadphase.
    for (Candidate& candidate : candidates)
        if (candidate.leaf == nullptr)
        {
            const btDbvtProxy& proxy = ProxyOf(*candidate.object);
            candidate.leaf = proxy.leaf;
            candidate.set = proxy.stage == btDbvtBroadphase::STAGECOUNT;
        }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b)
              { return a.set != b.set ? a.set < b.set : WalkedBefore(a.leaf, b.leaf); });

    btTransform fromTransform = btTransform::getIdentity();
    fromTransform.setOrigin(from);
    btTransform toTransform = btTransform::getIdentity();
    toTransform.setOrigin(to);
    for (const Candidate& candidate : candidates)
    {
        // Bullet stops testing once a hit lies at the ray's start.
        if (ray.m_closestHitFraction == btScalar(0.f))
            break;
        btCollisionObject& object = *candidate.object;
        // rayTestSingle does not consult the callback's filter, so it is asked here.
        if (ray.needsCollision(object.getBroadphaseHandle()))
            btCollisionWorld::rayTestSingle(fromTransform, toTransform, &object,
                                            object.getCollisionShape(),
                                            object.getWorldTransform(), ray);
    }
}

} // namespace plat::physics
