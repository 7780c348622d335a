/*
 * Keeps a body's Bullet objects in step with its geometries, placement, collision id and active
 * switch. Geometries gathered by AddGeometry start to collide once UpdateBoundingInfo has built
 * them into a compound shape. UpdateBoundingInfo, Refilter and Active go through RemoveFromWorld
 * and AddToWorld, whose flags make a repeated call harmless. Position and rotation are held in the
 * rigid body's world transform alone, so the getters see whatever Bullet last moved.
 */
#include "platform/physics/Body.h"

#include "platform/physics/AnimatedBody.h"
#include "platform/physics/BulletWorld.h"
#include "platform/physics/CollisionTable.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Simulator.h"

#include <cmath>

namespace plat::physics
{

namespace
{

btTransform ToBtTransform(const Transform& t)
{
    // Transform keeps its axes as columns while btMatrix3x3 takes values row by row, so the first
    // row gathers the x of all three axes.
    const btMatrix3x3 basis(t.rot[0].x, t.rot[1].x, t.rot[2].x, t.rot[0].y, t.rot[1].y, t.rot[2].y,
                            t.rot[0].z, t.rot[1].z, t.rot[2].z);
    return btTransform(basis, ToBt(t.pos));
}

// Bullet wants half extents: a box of 4 x 2 x 1 becomes (2, 1, 0.5), and a cylinder of diameter 2
// and height 5 becomes (1, 2.5, 1), standing along y. Any other kind gives null, which the caller
// skips.
std::unique_ptr<btCollisionShape> MakeShape(const Geometry& geometry)
{
    if (geometry.GetKind() == Geometry::Kind::Box)
        return std::make_unique<btBoxShape>(ToBt(geometry.GetBoxSize() * 0.5f));
    if (geometry.GetKind() == Geometry::Kind::Cylinder)
    {
        const float radius = geometry.GetCylinderDiameter() * 0.5f;
        const float halfHeight = geometry.GetCylinderHeight() * 0.5f;
        return std::make_unique<btCylinderShape>(btVector3(radius, halfHeight, radius));
    }
    return nullptr;
}

void AddToWorld(Body& body)
{
    BodyParts& parts = body.Parts();
    if (parts.inWorld)
        return;
    body.GetSimulator().World().Dynamics().addRigidBody(parts.rigid.get());
    parts.inWorld = true;
    if (!parts.rigid->isStaticObject())
        parts.rigid->forceActivationState(DISABLE_DEACTIVATION);
}

void RemoveFromWorld(Body& body)
{
    BodyParts& parts = body.Parts();
    KitDynamicsWorld& dynamics = body.GetSimulator().World().Dynamics();
    // The ground object leaves with the body, but AddToWorld does not bring it back.
    if (parts.groundInWorld)
    {
        dynamics.removeCollisionObject(&parts.groundObject);
        parts.groundInWorld = false;
    }
    if (parts.inWorld)
    {
        dynamics.removeRigidBody(parts.rigid.get());
        parts.inWorld = false;
    }
}

} // namespace

Body::Body(Simulator& owner, bool animated) : simulator(owner), parts(std::make_unique<BodyParts>())
{
    // Mass 0 makes Bullet mark the body static; the flags below turn that into kinematic, so it
    // can be moved by hand. The 1s give a rigid body a valid mass and inertia to start from.
    const btScalar mass = animated ? 0.0f : 1.0f;
    const btVector3 inertia = animated ? btVector3(0, 0, 0) : btVector3(1, 1, 1);
    // The empty shape stands in until there is geometry, because addRigidBody leaves out a body
    // that has no shape.
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, owner.World().EmptyShape(),
                                                  inertia);
    parts->rigid = std::make_unique<btRigidBody>(info);
    parts->rigid->setUserPointer(this);
    parts->rigid->setUserIndex(kBodyObject);
    if (animated)
    {
        const int flags = parts->rigid->getCollisionFlags();
        parts->rigid->setCollisionFlags((flags & ~btCollisionObject::CF_STATIC_OBJECT) |
                                        btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    parts->rigid->setActivationState(DISABLE_DEACTIVATION);

    parts->groundObject.setCollisionShape(&parts->groundPatch);
    parts->groundObject.setUserPointer(this);
    parts->groundObject.setUserIndex(kGroundObject);
    parts->groundObject.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);

    // Comes last: adding picks the filter group from the collision flags, and the pair filter may
    // at once read the user pointer and index set above.
    AddToWorld(*this);
}

Body::~Body()
{
    // Bullet holds plain pointers to these objects, so they must leave the world before parts is
    // freed; the simulator's world must still exist here.
    RemoveFromWorld(*this);
}

Geometry* Body::AddGeometry()
{
    if (!simulator.TakeGeometry())
        return nullptr;
    // Each geometry has its own allocation, so pointers handed out earlier stay valid when the
    // vector grows.
    geometries.push_back(std::make_unique<Geometry>(*this));
    shapeDirty = true;
    return geometries.back().get();
}

Geometry* Body::GetGeometry(int32_t index) const
{
    if (index < 0 || index >= GetGeometryCount())
        return nullptr;
    return geometries[index].get();
}

void Body::UpdateBoundingInfo()
{
    shapeDirty = false;
    auto compound = std::make_unique<btCompoundShape>();
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<Geometry*> owners;
    for (const auto& geometry : geometries)
    {
        std::unique_ptr<btCollisionShape> shape = MakeShape(*geometry);
        if (!shape)
            continue;
        // The compound does not own its children, hence childShapes. A skipped geometry is missing
        // from all three lists alike, so a child index always finds its geometry.
        compound->addChildShape(ToBtTransform(geometry->GetTransform()), shape.get());
        shapes.push_back(std::move(shape));
        owners.push_back(geometry.get());
    }

    // A body's shape may only change while Bullet does not hold it.
    const bool wasInWorld = parts->inWorld;
    RemoveFromWorld(*this);
    if (shapes.empty())
    {
        parts->rigid->setCollisionShape(simulator.World().EmptyShape());
        compound.reset();
    }
    else
    {
        parts->rigid->setCollisionShape(compound.get());
    }
    // The old shapes are freed only here, once the rigid body points at the new one; the old
    // compound goes before the children it refers to.
    parts->compound = std::move(compound);
    parts->childShapes = std::move(shapes);
    parts->childGeometries = std::move(owners);
    if (wasInWorld)
        AddToWorld(*this);
}

void Body::SetCollisionId(int32_t id)
{
    if (id < 0 || id > CollisionTable::kMaxId || id == collisionId)
        return;
    collisionId = id;
    Refilter();
}

void Body::Refilter()
{
    // Bullet asks the pair filter only when two bounds start to overlap.
    if (!parts->inWorld)
        return;
    RemoveFromWorld(*this);
    AddToWorld(*this);
}

void Body::SetPos(const Vector3& position)
{
    btTransform t = parts->rigid->getWorldTransform();
    t.setOrigin(ToBt(position));
    parts->rigid->setWorldTransform(t);
    // Bullet derives a kinematic body's velocity from the gap between these two transforms;
    // setting both keeps a jump from counting as speed.
    parts->rigid->setInterpolationWorldTransform(t);
    placed = true;
}

Vector3 Body::GetPos() const
{
    return FromBt(parts->rigid->getWorldTransform().getOrigin());
}

void Body::SetRotation(const Quaternion& rotation)
{
    const Quaternion q = NormalizeRotation(rotation);
    btTransform t = parts->rigid->getWorldTransform();
    t.setRotation(btQuaternion(q.x, q.y, q.z, q.w));
    parts->rigid->setWorldTransform(t);
    parts->rigid->setInterpolationWorldTransform(t);
    // The world-space inertia depends on the rotation and would otherwise stay at the old one.
    parts->rigid->updateInertiaTensor();
    placed = true;
}

Quaternion Body::GetRotation() const
{
    const btQuaternion q = parts->rigid->getWorldTransform().getRotation();
    return {q.x(), q.y(), q.z(), q.w()};
}

Transform Body::GetTransform() const
{
    const btTransform& t = parts->rigid->getWorldTransform();
    Transform out;
    for (int c = 0; c < 3; ++c)
        out.rot[c] = FromBt(t.getBasis().getColumn(c));
    out.pos = FromBt(t.getOrigin());
    return out;
}

void Body::GetBounds(Vector3& minBound, Vector3& maxBound) const
{
    if (!parts->compound)
    {
        minBound = maxBound = GetPos();
        return;
    }
    btVector3 low, high;
    // The compound turns its local box as a whole, so a rotated body's bounds can be wider than
    // its geometry.
    parts->compound->getAabb(parts->rigid->getWorldTransform(), low, high);
    minBound = FromBt(low);
    maxBound = FromBt(high);
}

void Body::Active(bool on)
{
    if (on == active)
        return;
    active = on;
    if (on)
        AddToWorld(*this);
    else
        RemoveFromWorld(*this);
}

RigidBody* Body::AsRigidBody()
{
    // IsAnimated alone decides the cast, so every body that answers false must really be a
    // RigidBody.
    return IsAnimated() ? nullptr : static_cast<RigidBody*>(this);
}

AnimatedBody* Body::AsAnimatedBody()
{
    return IsAnimated() ? static_cast<AnimatedBody*>(this) : nullptr;
}

} // namespace plat::physics
