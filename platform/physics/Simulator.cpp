/*
 * Owns the bodies, materials and pool counters and carries the world through a step.
 * BeforeInternalStep readies it in a fixed order: shapes and filters, gravity, ground patches,
 * bounds, sensors, controllers, and last the forces. BeforeSolve then gives each contact its
 * friction and restitution, decides whether the solver may act on it, and queues reports in
 * pendingContacts. Advance delivers those reports once Bullet's step has returned.
 */
#include "platform/physics/Simulator.h"

#include "platform/physics/BulletWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plat::physics
{

namespace
{

// Contact points closer than this count as touching when reporting.
constexpr btScalar kTouchDistance = 0.01f;
// A ground contact whose normal lies within about 2.5 degrees of its triangle's face normal
// reports the face normal itself.
constexpr btScalar kFaceNormalCos = 0.999f;

// One side of a contact. Ground is held as one patch per body, so a ground side still carries a
// body, but one that was not itself touched; BeforeSolve reports null in its place.
struct Side
{
    Body* body = nullptr; // the body, or the owner of a ground patch
    bool ground = false;
};

Side Describe(const btCollisionObject* object)
{
    return {static_cast<Body*>(object->getUserPointer()), object->getUserIndex() == kGroundObject};
}

int32_t MaterialOf(const Side& side, int index)
{
    const BodyParts& parts = side.body->Parts();
    if (side.ground)
        return parts.groundPatch.MaterialOf(index);
    const auto& owners = parts.childGeometries;
    if (index >= 0 && index < static_cast<int>(owners.size()))
        return owners[index]->GetMaterialIndex();
    // An index outside the list falls back to the lone geometry's material, or to 0 when there are
    // none or several and the one hit is unknown.
    return owners.size() == 1 ? owners[0]->GetMaterialIndex() : 0;
}

// Bullet's normals against a triangle's face carry a little noise; reporting the face's own
// normal lets a callback tell a contact with level ground exactly.
btVector3 ContactNormal(const btManifoldPoint& point, const Side& side0, const Side& side1)
{
    const btVector3& normal = point.m_normalWorldOnB;
    if (!side0.ground && !side1.ground)
        return normal;
    const Side& ground = side0.ground ? side0 : side1;
    const int index = side0.ground ? point.m_index0 : point.m_index1;
    btVector3 face = ground.body->Parts().groundPatch.FaceNormalOf(index);
    // Bullet's normal points away from whichever side it took as B, so the face normal is turned
    // to agree with it before the two are compared.
    if (face.dot(normal) < 0.0f)
        face = -face;
    // A contact on an edge or corner can lean farther from the face, and then Bullet's normal is
    // kept.
    return face.dot(normal) >= kFaceNormalCos ? face : normal;
}

btVector3 PointVelocity(const Side& side, const btVector3& point)
{
    if (side.ground)
        return btVector3(0, 0, 0);
    const btRigidBody& rigid = *side.body->Parts().rigid;
    // getVelocityInLocalPoint wants an offset from the centre in world axes, not a world point.
    return rigid.getVelocityInLocalPoint(point - rigid.getCenterOfMassPosition());
}

// Exchanges A and B. Both vectors must flip too, since the speed is A minus B and the normal
// points from B to A.
void Swap(CollisionInfo& info)
{
    std::swap(info.bodyA, info.bodyB);
    std::swap(info.materialIdA, info.materialIdB);
    std::swap(info.worldContactPointA, info.worldContactPointB);
    info.relativeSpeed = -info.relativeSpeed;
    info.collisionNormal = -info.collisionNormal;
}

} // namespace

std::unique_ptr<Simulator> Simulator::Create(const SimulatorSizeInfo& sizes, const Vector3& gravity)
{
    return std::unique_ptr<Simulator>(new Simulator(sizes, gravity));
}

// A negative count becomes 0, so the first Take on that pool fails with its message.
Simulator::Simulator(const SimulatorSizeInfo& sizeInfo, const Vector3& gravityVector)
    : sizes(sizeInfo), rigidBodiesLeft(std::max(0, sizeInfo.rigidBodiesCount)),
      animatedBodiesLeft(std::max(0, sizeInfo.animatedBodiesCount)),
      particlesLeft(std::max(0, sizeInfo.rigidParticleCount)),
      geometriesLeft(std::max(0, sizeInfo.geometriesCount)),
      sensorsLeft(std::max(0, sizeInfo.sensorsCount)), gravity(gravityVector)
{
    world = std::make_unique<BulletWorld>(*this, gravity);
}

Simulator::~Simulator()
{
    // Bodies leave the Bullet world before it goes.
    bodies.clear();
    world.reset();
}

void Simulator::SetMaterial(int32_t index, float friction, float restitution)
{
    if (index < 0 || index >= kMaterialCount)
        return;
    materials[index] = {friction, restitution};
}

Material Simulator::GetMaterial(int32_t index) const
{
    if (index < 0 || index >= kMaterialCount)
        return {};
    return materials[index];
}

void Simulator::Report(const char* message) const
{
    if (messageHandler)
        messageHandler(message);
    else
        std::fprintf(stderr, "%s\n", message);
}

// Takes one slot from a pool. On failure the counter stays at its value and the caller must create
// nothing.
bool Simulator::Take(int32_t& left, const char* message)
{
    if (left <= 0)
    {
        Report(message);
        return false;
    }
    --left;
    return true;
}

bool Simulator::TakeGeometry()
{
    return Take(geometriesLeft, "Run out of Geometries. Increase 'geometriesCount'.");
}

bool Simulator::TakeSensor()
{
    return Take(sensorsLeft, "Run out of Sensors. Increase 'sensorsCount'.");
}

RigidBody* Simulator::CreateRigidBody()
{
    if (!Take(rigidBodiesLeft, "Run out of Rigid Bodies. Increase 'rigidBodiesCount'."))
        return nullptr;
    bodies.push_back(std::make_unique<RigidBody>(*this, false));
    return static_cast<RigidBody*>(bodies.back().get());
}

RigidBody* Simulator::CreateRigidParticle()
{
    // Particles are RigidBody objects too, but draw on a pool of their own.
    if (!Take(particlesLeft, "Run out of Rigid Particles. Increase 'rigidParticleCount'."))
        return nullptr;
    bodies.push_back(std::make_unique<RigidBody>(*this, true));
    return static_cast<RigidBody*>(bodies.back().get());
}

AnimatedBody* Simulator::CreateAnimatedBody()
{
    if (!Take(animatedBodiesLeft, "Run out of Animated Bodies. Increase 'animatedBodiesCount'."))
        return nullptr;
    bodies.push_back(std::make_unique<AnimatedBody>(*this));
    return static_cast<AnimatedBody*>(bodies.back().get());
}

void Simulator::Advance(float step)
{
    // A NaN, infinite, zero or negative step leaves the world as it is and runs no callback.
    if (!std::isfinite(step) || step <= 0.0f)
        return;
    // With 0 as the substep limit Bullet does not split the time into fixed steps: a step of 0.02
    // is one internal step of 0.02.
    world->Dynamics().stepSimulation(step, 0);

    // Callers may move, switch off or create bodies here, so the contacts are told only
    // after Bullet is done with the step.
    std::vector<CollisionInfo> contacts;
    // The queue is emptied before any callback runs, so the loop below walks a list that no
    // callback can change.
    contacts.swap(pendingContacts);
    if (collisionCallback)
    {
        for (const CollisionInfo& contact : contacts)
            collisionCallback(contact);
    }
    contacts.clear();
    // Should the queue have gained entries during the callbacks, they stay for the next delivery
    // and this storage is dropped instead.
    if (pendingContacts.empty())
        pendingContacts.swap(contacts); // keep the storage for the next step
}

void Simulator::BeforeInternalStep(float step)
{
    KitDynamicsWorld& dynamics = world->Dynamics();
    // Differs when a pair began or stopped being ignored since the last step. Other changes of
    // response need no refiltering, as BeforeSolve looks the response up afresh.
    const bool refilter = filterVersion != collisionTable.FilterVersion();
    filterVersion = collisionTable.FilterVersion();
    for (const auto& body : bodies)
    {
        if (body->IsShapeDirty())
            body->UpdateBoundingInfo();
        else if (refilter)
            body->Refilter();
    }

    // Clearing must come first: done after applyGravity or ApplyStepForces, it would wipe what
    // they added.
    dynamics.clearForces();
    dynamics.applyGravity();
    for (const auto& body : bodies)
    {
        if (!body->Active())
            continue;
        if (body->IsAnimated())
        {
            // Animated bodies are placed, not moved: they carry no velocity into contacts.
            body->Parts().rigid->setLinearVelocity(btVector3(0, 0, 0));
            body->Parts().rigid->setAngularVelocity(btVector3(0, 0, 0));
            continue;
        }
        // Has to precede the casts, since a body's sensors also see its own ground patch.
        QueryGround(static_cast<RigidBody&>(*body));
    }
    // Bullet refreshes the bounds only in its collision phase; bodies put somewhere by hand
    // must be found where they now stand by this step's sensors.
    for (const auto& body : bodies)
    {
        // TakePlaced stands first in the test, so it is called for bodies out of the world as
        // well.
        if (body->TakePlaced() && body->Parts().inWorld)
            dynamics.updateSingleAabb(body->Parts().rigid.get());
    }

    // Must follow the ground and bounds updates above, because the sensor tree copies the
    // broadphase's bounds as they stand now.
    world->Sensors().Sync(bodies);

    // Index loops: a controller may create bodies.
    const size_t count = bodies.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (bodies[i]->Active() && !bodies[i]->IsAnimated())
            CastSensors(static_cast<RigidBody&>(*bodies[i]));
    }
    // A pass of its own: each controller sees sensor results taken before any controller acted,
    // whatever the order of the bodies.
    for (size_t i = 0; i < count; ++i)
    {
        if (bodies[i]->Active() && !bodies[i]->IsAnimated())
            static_cast<RigidBody&>(*bodies[i]).RunControllers(step);
    }
    // Summing waits until all controllers have run, so a force that one of them sets on another
    // body still counts in this step. Active is asked again because a callback may have switched a
    // body off.
    for (size_t i = 0; i < count; ++i)
    {
        if (bodies[i]->Active() && !bodies[i]->IsAnimated())
            static_cast<RigidBody&>(*bodies[i]).ApplyStepForces();
    }
}

// Fills the ground patches ahead of a step without adding them to the Bullet world, which is left
// to QueryGround. Bodies with a dirty shape are passed over, since BeforeInternalStep has yet to
// update their bounds.
void Simulator::TakeStartingGround()
{
    for (const auto& body : bodies)
    {
        if (!body->Active() || body->IsAnimated() || body->IsShapeDirty())
            continue;
        bool changed = false;
        AssignGround(static_cast<RigidBody&>(*body), changed);
    }
}

// Fetches the ground near the body into its patch. Answers false without asking when there is no
// query callback or the body has neither geometry nor sensors, and QueryGround then takes a patch
// still in the world out of it.
bool Simulator::AssignGround(RigidBody& body, bool& changed)
{
    BodyParts& parts = body.Parts();
    changed = false;
    // A body with sensors but no geometry still needs ground to sense.
    if (!groundQuery || (!parts.compound && body.GetSensorCount() == 0))
        return false;
    Vector3 low, high;
    body.GetBounds(low, high);
    GroundQueryResult result;
    groundQuery(low, high, body, result);
    return parts.groundPatch.Assign(result, changed);
}

// Brings the patch's place in the world into line with the query's answer. groundInWorld records
// whether it is there, so it is neither added nor removed twice.
void Simulator::QueryGround(RigidBody& body)
{
    BodyParts& parts = body.Parts();
    bool changed = false;
    const bool touched = AssignGround(body, changed);

    KitDynamicsWorld& dynamics = world->Dynamics();
    if (touched && !parts.groundInWorld)
    {
        // The mask leaves out the static group, so the patches of different bodies do not pair
        // with one another.
        dynamics.addCollisionObject(&parts.groundObject, btBroadphaseProxy::StaticFilter,
                                    btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        parts.groundInWorld = true;
    }
    else if (touched && changed)
    {
        dynamics.updateSingleAabb(&parts.groundObject);
    }
    else if (!touched && parts.groundInWorld)
    {
        dynamics.removeCollisionObject(&parts.groundObject);
        parts.groundInWorld = false;
    }
}

void Simulator::CastSensors(RigidBody& body)
{
    const btRigidBody* rigid = body.Parts().rigid.get();
    const btTransform& placement = rigid->getWorldTransform();
    if (body.GetSensorCount() == 0)
        return;
    // The box starts from a point of the first line; starting from the origin would stretch it
    // across the world.
    btVector3 low = placement * ToBt(body.GetSensor(0)->GetLinePos());
    btVector3 high = low;
    for (int32_t i = 0; i < body.GetSensorCount(); ++i)
    {
        const Sensor& sensor = *body.GetSensor(i);
        // Both ends of each line go into the box, which is what Cast relies on after Gather.
        for (const Vector3& end : {sensor.GetLinePos(), sensor.GetLinePos() + sensor.GetLine()})
        {
            const btVector3 point = placement * ToBt(end);
            low.setMin(point);
            high.setMax(point);
        }
    }
    world->Sensors().Gather(low, high, body);

    for (int32_t i = 0; i < body.GetSensorCount(); ++i)
    {
        Sensor& sensor = *body.GetSensor(i);
        const float length = Vec3Length(sensor.GetLine());
        const btVector3 from = placement * ToBt(sensor.GetLinePos());
        const btVector3 to = placement * ToBt(sensor.GetLinePos() + sensor.GetLine());
        // Written as a negation so that a NaN length counts as empty too. An empty line clears the
        // last detection rather than leaving it to stand.
        if (!(length > 0.0f))
        {
            sensor.SetDetection(0.0f, {}, {}, nullptr);
            continue;
        }
        SensorRay ray(from, to, body);
        world->Sensors().Cast(from, to, body, ray);
        if (!ray.hasHit())
        {
            sensor.SetDetection(0.0f, {}, {}, nullptr);
            continue;
        }
        // A ground patch's user pointer is its owner, so without this test a ground hit would look
        // like the sensor hitting its own body.
        const bool hitBody = ray.m_collisionObject->getUserIndex() == kBodyObject;
        Body* hit = hitBody ? static_cast<Body*>(ray.m_collisionObject->getUserPointer()) : nullptr;
        // The fraction runs from 0 at the start to 1 at the end: a line of length 4 hit at 0.25
        // reaches 3 past the hit.
        const float depth = length * (1.0f - ray.m_closestHitFraction);
        sensor.SetDetection(depth, FromBt(ray.m_hitPointWorld),
                            Vec3Normalize(FromBt(ray.m_hitNormalWorld)), hit);
    }
}

// Works through the contact manifolds and queues at most one report for each, taken from its
// deepest point. Table and materials are read anew each time, so changes to them also reach
// contacts that already exist.
void Simulator::BeforeSolve()
{
    btCollisionDispatcher& dispatcher = world->Dispatcher();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i)
    {
        btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(i);
        // A manifold can exist without points while only the bounds overlap.
        if (manifold.getNumContacts() == 0)
            continue;
        const Side side0 = Describe(manifold.getBody0());
        const Side side1 = Describe(manifold.getBody1());
        const int32_t id0 = side0.ground ? kGroundCollisionId : side0.body->GetCollisionId();
        const int32_t id1 = side1.ground ? kGroundCollisionId : side1.body->GetCollisionId();
        const int32_t response = collisionTable.Get(id0, id1);
        // The threshold is set either way, because a manifold outlives the step and may hold an
        // earlier answer. An ignored pair that still has a manifold is neither resolved nor,
        // further down, reported.
        const bool resolve = response == kResponseImpulse || response == kResponseImpulseCallback;
        // The solver skips every point farther than this threshold.
        manifold.setContactProcessingThreshold(resolve ? BT_LARGE_FLOAT : -BT_LARGE_FLOAT);

        int deepest = -1;
        int32_t deepestMaterials[2] = {0, 0};
        // Distances are negative in penetration. Of points at 0.02, 0.005 and -0.01 the first is
        // too far to count, the second is taken and the third replaces it.
        btScalar deepestDistance = kTouchDistance;
        for (int j = 0; j < manifold.getNumContacts(); ++j)
        {
            btManifoldPoint& point = manifold.getContactPoint(j);
            const int32_t material0 = MaterialOf(side0, point.m_index0);
            const int32_t material1 = MaterialOf(side1, point.m_index1);
            const Material& a = materials[material0];
            const Material& b = materials[material1];
            // Replaces Bullet's own combination with the plain average: frictions of 0.4 and 0.8
            // give 0.6. It is done for each point, since the solver may use those that are not
            // reported.
            point.m_combinedFriction = 0.5f * (a.friction + b.friction);
            point.m_combinedRestitution = 0.5f * (a.restitution + b.restitution);
            if (point.getDistance() <= deepestDistance)
            {
                deepestDistance = point.getDistance();
                deepest = j;
                deepestMaterials[0] = material0;
                deepestMaterials[1] = material1;
            }
        }
        // The two reporting responses are the highest values, so one comparison picks them out.
        if (deepest < 0 || response < kResponseCallback)
            continue;

        const btManifoldPoint& point = manifold.getContactPoint(deepest);
        CollisionInfo info;
        info.bodyA = side0.ground ? nullptr : side0.body;
        info.bodyB = side1.ground ? nullptr : side1.body;
        info.materialIdA = deepestMaterials[0];
        info.materialIdB = deepestMaterials[1];
        info.worldContactPointA = FromBt(point.getPositionWorldOnA());
        info.worldContactPointB = FromBt(point.getPositionWorldOnB());
        info.relativeSpeed = FromBt(PointVelocity(side0, point.getPositionWorldOnA()) -
                                    PointVelocity(side1, point.getPositionWorldOnB()));
        info.collisionNormal = Vec3Normalize(FromBt(ContactNormal(point, side0, side1)));
        // Ground always ends up as B, whatever the materials. Between two bodies the one with
        // material 1 becomes A, and if both or neither have it Bullet's order stands.
        if (side0.ground)
            Swap(info);
        else if (!side1.ground && info.materialIdB == 1 && info.materialIdA != 1)
            Swap(info);
        pendingContacts.push_back(info);
    }
}

} // namespace plat::physics
