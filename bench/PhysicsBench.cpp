// The physics kit against the same scene built directly on Bullet: 100 boxes and 8 car-like
// bodies with four line sensors each on a ground of 20,000 triangles, 600 steps of 1/60 s.
// Both sides use compound shapes, friction 0.2 per contact, no sleeping, and collect the
// contacts of every step. The ratio kit / Bullet is printed at the end.

#include "platform/physics/Simulator.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using plat::Vector3;
using plat::Vector4;
namespace kit = plat::physics;

// Runs one scene through two interchangeable worlds, KitWorld and BareWorld, which share nothing
// but the constant Scene and the wheel arithmetic in CarForces. RunScene needs only a Step method
// and a contacts count from a world, so the same timing loop serves both. In the kit the car
// forces come from a controller callback that reads sensors; on the Bullet side DriveCar casts
// rays and applies the forces before the world steps. Each side leaves its fastest run in a
// global, which main reads once the benchmarks are done.
constexpr float kStep = 1.0f / 60.0f;
constexpr int kSteps = 600;
constexpr int kQuads = 100; // per side: 2 x 100 x 100 triangles
constexpr float kQuadSize = 2.0f;
constexpr float kGroundLow = -100.0f;
constexpr float kCellSize = 4.0f;
// Cells and quads must span the same square: 50 cells of 4 and 100 quads of 2 both give 200 units,
// from -100 to 100.
constexpr int kCells = 50;
constexpr float kFriction = 0.2f;

// At rest on level ground each wheel carries a quarter of the car's 980 N, so the spring settles
// where 2000 * depth = 245, a depth of about 0.12.
constexpr float kSpring = 2000.0f;
constexpr float kDamping = 200.0f;
constexpr float kDrive = 300.0f;
constexpr float kCarMass = 100.0f;
// In the car's own axes. The lines start inside the car's 2 x 4 x 1 box, which is why the Bullet
// ray has to leave out the car itself.
const Vector3 kWheels[4] = {{-0.8f, -1.5f, 0}, {0.8f, -1.5f, 0}, {-0.8f, 1.5f, 0}, {0.8f, 1.5f, 0}};
// DriveCar repeats this length as 1.5 when it turns a hit fraction into a depth, so the two must
// change together.
const Vector3 kWheelLine{0, 0, -1.5f};

// Stays within 0.5 of zero, so boxes starting at height 3 and cars at 1.5 begin clear of the
// ground.
float GroundHeight(float x, float y)
{
    return 0.5f * std::sin(x * 0.1f) * std::cos(y * 0.13f);
}

// The shared scene: the ground mesh and a uniform grid over it for the kit's ground query.
struct Scene
{
    std::vector<Vector4> vertices;
    std::vector<kit::Triangle> triangles;
    // Holds indices into triangles, at cx * kCells + cy; AddTriangle and Query must agree on that
    // order.
    std::vector<std::vector<int32_t>> cells; // kCells x kCells
    std::vector<Vector3> boxes;
    std::vector<Vector3> cars;

    Scene()
    {
        for (int j = 0; j <= kQuads; ++j)
        {
            for (int i = 0; i <= kQuads; ++i)
            {
                const float x = kGroundLow + i * kQuadSize;
                const float y = kGroundLow + j * kQuadSize;
                vertices.push_back({x, y, GroundHeight(x, y), 0});
            }
        }
        // Vertices and cells must both be complete before the first AddTriangle, which indexes
        // them unchecked.
        cells.resize(kCells * kCells);
        for (int j = 0; j < kQuads; ++j)
        {
            for (int i = 0; i < kQuads; ++i)
            {
                // The quad's low corner, in rows of 101 vertices. For i = 3, j = 2 it is 205 and
                // the others are 206, 307 and 306. Both triangles run anticlockwise seen from
                // above, so their normals point up.
                const int32_t a = j * (kQuads + 1) + i;
                AddTriangle(a, a + 1, a + kQuads + 2);
                AddTriangle(a, a + kQuads + 2, a + kQuads + 1);
            }
        }
        for (int i = 0; i < 100; ++i)
            boxes.push_back({-30.0f + 6.0f * (i % 10), -30.0f + 6.0f * (i / 10), 3.0f});
        // The cars start at y = 45, beyond the last row of boxes at y = 24, and their push along
        // -y sends them towards the boxes.
        for (int i = 0; i < 8; ++i)
            cars.push_back({-40.0f + 10.0f * i, 45.0f, 1.5f});
    }

    void AddTriangle(int32_t a, int32_t b, int32_t c)
    {
        const int32_t index = static_cast<int32_t>(triangles.size());
        triangles.push_back({{a, b, c}});
        float lowX = 1e9f, lowY = 1e9f, highX = -1e9f, highY = -1e9f;
        for (const int32_t v : {a, b, c})
        {
            lowX = std::min(lowX, vertices[v].x);
            highX = std::max(highX, vertices[v].x);
            lowY = std::min(lowY, vertices[v].y);
            highY = std::max(highY, vertices[v].y);
        }
        // Both ends are included, so a triangle is filed in each cell its bounds touch. One from x
        // = -98 to -96 goes into columns 0 and 1.
        for (int cx = Cell(lowX); cx <= Cell(highX); ++cx)
            for (int cy = Cell(lowY); cy <= Cell(highY); ++cy)
                cells[cx * kCells + cy].push_back(index);
    }

    // Clamps to the grid, so the far edge x = 100, which works out as 50, lands in cell 49, and
    // points off the ground share the border cells.
    static int Cell(float coordinate)
    {
        const int cell = static_cast<int>((coordinate - kGroundLow) / kCellSize);
        return std::clamp(cell, 0, kCells - 1);
    }
};

// Built on the first call and constant afterwards, so the pointers both worlds take into its
// vectors stay valid.
const Scene& TheScene()
{
    static const Scene scene;
    return scene;
}

// Spring and damper per wheel along the ground normal, plus a forward push.
struct CarForces
{
    Vector3 force;
    Vector3 torque;

    // The lever is the offset from the car's centre in world axes, and the normal and velocity are
    // in world axes too.
    void AddWheel(const Vector3& lever, float depth, const Vector3& normal,
                  const Vector3& pointVelocity)
    {
        if (depth <= 0.0f)
            return;
        // At depth 0.2 a point sinking at 1 unit/s gives 400 + 200 = 600, and one rising at 3
        // gives 400 - 600 = -200. The clamp below turns the latter into 0, so a wheel never pulls
        // the car down.
        const float push = kSpring * depth - kDamping * plat::Vec3Dot(pointVelocity, normal);
        const Vector3 f = normal * std::max(push, 0.0f);
        force += f;
        torque += plat::Vec3Cross(lever, f);
    }
};

// ---- the kit ----

struct KitCar : kit::ControllerCallback
{
    kit::RigidBody* body = nullptr;
    kit::Sensor* sensors[4] = {};

    void OnControllerStep(kit::Controller* controller, float) override
    {
        const kit::Transform t = body->GetTransform();
        CarForces forces;
        for (kit::Sensor* sensor : sensors)
        {
            const Vector3 point = sensor->GetDetectContactPoint();
            const Vector3 lever = point - t.pos;
            forces.AddWheel(lever, sensor->GetDetectDepth(), sensor->GetDetectNormal(),
                            body->GetVelocityAtPoint(lever));
        }
        // Only rotated into world axes and added without a lever, so the push turns with the car
        // but adds no torque.
        forces.force += kit::RotateVector(t, {0, -kDrive, 0});
        controller->SetControllerForce(forces.force);
        controller->SetControllerTorque(forces.torque);
    }
};

struct KitWorld
{
    std::unique_ptr<kit::Simulator> sim;
    // The controllers are given the address of each entry, so this must not be resized once the
    // constructor has filled it.
    std::vector<KitCar> cars;
    std::vector<std::vector<int32_t>> buffers;
    size_t contacts = 0;

    KitWorld()
    {
        const Scene& scene = TheScene();
        kit::SimulatorSizeInfo sizes;
        sizes.rigidBodiesCount = 500;
        sizes.geometriesCount = 5000;
        sizes.sensorsCount = 1000;
        sim = kit::Simulator::Create(sizes, {0, 0, -9.8f});
        sim->SetMaterial(0, kFriction, 0);
        sim->SetMaterial(1, kFriction, 0);
        sim->GetCollisionTable().Set(0, kit::kGroundCollisionId, kit::kResponseImpulseCallback);
        sim->GetCollisionTable().Set(0, 0, kit::kResponseImpulseCallback);
        // This callback and the next capture this, so a KitWorld has to stay at the address where
        // it was built.
        sim->SetCollisionCallback([this](const kit::CollisionInfo&) { ++contacts; });
        sim->SetCustomCollisionCallback([this](const Vector3& low, const Vector3& high,
                                               kit::RigidBody& body, kit::GroundQueryResult& out)
                                        { Query(low, high, body, out); });

        for (const Vector3& p : scene.boxes)
            MakeBody(p, {1, 1, 1}, 1.0f, 0);
        cars.resize(scene.cars.size());
        for (size_t i = 0; i < cars.size(); ++i)
        {
            KitCar& car = cars[i];
            car.body = MakeBody(scene.cars[i], {2, 4, 1}, kCarMass, 1);
            for (int w = 0; w < 4; ++w)
            {
                car.sensors[w] = car.body->AddSensor();
                car.sensors[w]->SetLineSensor(kWheels[w], kWheelLine);
            }
            car.body->AddController(&car, 0);
        }
    }

    kit::RigidBody* MakeBody(const Vector3& position, const Vector3& edges, float mass,
                             int32_t material)
    {
        kit::RigidBody* body = sim->CreateRigidBody();
        kit::Geometry* geometry = body->AddGeometry();
        geometry->SetBoxSize(edges.x, edges.y, edges.z);
        geometry->SetMaterialIndex(material);
        body->UpdateBoundingInfo();
        body->SetMass(mass);
        body->SetInertiaTensor(kit::BoxInertiaTensor(edges.x, edges.y, edges.z, mass));
        body->SetPos(position);
        // An index rather than an address, because growing buffers moves its entries. It is taken
        // before the new buffer is added, so the first box gets 0 and the first car 100.
        body->SetUserData(reinterpret_cast<void*>(buffers.size()));
        buffers.emplace_back();
        buffers.back().reserve(1000);
        return body;
    }

    // Collects the triangles of the grid cells around the body's bounds into that body's own
    // buffer, then points the result at it and at the shared scene arrays. Nothing is copied but
    // the indices.
    void Query(const Vector3& low, const Vector3& high, kit::RigidBody& body,
               kit::GroundQueryResult& out)
    {
        const Scene& scene = TheScene();
        std::vector<int32_t>& buffer = buffers[reinterpret_cast<size_t>(body.GetUserData())];
        buffer.clear();
        // One extra cell on each side. A unit box at x = -30 spans only cell 17, so columns 16 to
        // 18 are read. An inner cell lists 18 triangles, so 3 x 3 cells give 162 entries.
        for (int cx = Scene::Cell(low.x) - 1; cx <= Scene::Cell(high.x) + 1; ++cx)
        {
            for (int cy = Scene::Cell(low.y) - 1; cy <= Scene::Cell(high.y) + 1; ++cy)
            {
                // Cell clamps its result, but the extra ring can still reach -1 or 50.
                if (cx < 0 || cy < 0 || cx >= kCells || cy >= kCells)
                    continue;
                const auto& cell = scene.cells[cx * kCells + cy];
                // Keeps the list below the 1000 entries reserved in MakeBody, so the insert never
                // reallocates. A cell that would reach the limit is left out whole, while a later,
                // smaller one may still fit.
                if (buffer.size() + cell.size() >= 1000)
                    continue;
                buffer.insert(buffer.end(), cell.begin(), cell.end());
            }
        }
        // Stays valid until the next query for the same body, since no other body writes to this
        // buffer.
        out.candidates = buffer.data();
        out.candidateCount = static_cast<int32_t>(buffer.size());
        out.triangles = scene.triangles.data();
        out.triangleCount = static_cast<int32_t>(scene.triangles.size());
        out.vertices = scene.vertices.data();
        out.vertexCount = static_cast<int32_t>(scene.vertices.size());
    }

    void Step() { sim->Advance(kStep); }
};

// ---- bare Bullet ----

Vector3 FromBt(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}
btVector3 ToBt(const Vector3& v)
{
    return {v.x, v.y, v.z};
}

// Closest-hit ray callback that ignores one object, the car casting the ray, and leaves the
// remaining filtering to Bullet's own group and mask test.
struct NotSelf : btCollisionWorld::ClosestRayResultCallback
{
    NotSelf(const btVector3& from, const btVector3& to, const btCollisionObject* self)
        : ClosestRayResultCallback(from, to), self(self)
    {
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        return proxy->m_clientObject != self && ClosestRayResultCallback::needsCollision(proxy);
    }
    const btCollisionObject* self;
};

struct BareWorld
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // Declared after the four parts it points to, so it is built after them and destroyed before
    // them.
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    // Bullet reads the mesh in place rather than copying it, so this must be filled before mesh is
    // made and not resized afterwards.
    std::vector<float> groundVertices;
    std::unique_ptr<btBvhTriangleMeshShape> groundShape;
    std::unique_ptr<btRigidBody> ground;
    // Bullet bodies do not own their shapes. Declared before bodies, so that the shapes outlive
    // them.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<btRigidBody*> cars;
    size_t contacts = 0;

    BareWorld()
    {
        const Scene& scene = TheScene();
        world.setGravity({0, 0, -9.8f});
        for (const Vector4& v : scene.vertices)
            groundVertices.insert(groundVertices.end(), {v.x, v.y, v.z});
        mesh = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(scene.triangles.size()),
            const_cast<int*>(&scene.triangles[0].indices[0]), sizeof(kit::Triangle),
            static_cast<int>(scene.vertices.size()), groundVertices.data(), 3 * sizeof(float));
        groundShape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
        // Zero mass is how Bullet marks a body as static.
        ground = std::make_unique<btRigidBody>(0.0f, nullptr, groundShape.get());
        // Bullet multiplies the two frictions; this gives the kit's 0.2 per contact.
        ground->setFriction(std::sqrt(kFriction));
        world.addRigidBody(ground.get());

        for (const Vector3& p : scene.boxes)
            MakeBody(p, {1, 1, 1}, 1.0f);
        for (const Vector3& p : scene.cars)
            cars.push_back(MakeBody(p, {2, 4, 1}, kCarMass));
    }

    ~BareWorld()
    {
        // Bullet's world still points at every body it holds.
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
        world.removeRigidBody(ground.get());
    }

    btRigidBody* MakeBody(const Vector3& position, const Vector3& edges, float mass)
    {
        // Bullet takes half extents, while the kit's SetBoxSize is given the full edges.
        auto box = std::make_unique<btBoxShape>(ToBt(edges * 0.5f));
        auto compound = std::make_unique<btCompoundShape>();
        compound->addChildShape(btTransform::getIdentity(), box.get());
        const Vector3 moments = kit::BoxInertiaTensor(edges.x, edges.y, edges.z, mass);
        // The moments are passed explicitly because Bullet's default of zero inertia would keep
        // the body from rotating.
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, compound.get(), ToBt(moments));
        auto body = std::make_unique<btRigidBody>(info);
        // There is no motion state to supply a starting place, so the transform is set before the
        // body joins the world.
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(position)));
        body->setFriction(std::sqrt(kFriction));
        body->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(body.get());
        shapes.push_back(std::move(box));
        shapes.push_back(std::move(compound));
        bodies.push_back(std::move(body));
        return bodies.back().get();
    }

    // Bullet's counterpart of OnControllerStep. Bullet clears applied forces after a step, so this
    // has to run again for each car before the next one.
    void DriveCar(btRigidBody& car)
    {
        const btTransform& t = car.getWorldTransform();
        CarForces forces;
        for (const Vector3& wheel : kWheels)
        {
            const btVector3 from = t * ToBt(wheel);
            const btVector3 to = t * ToBt(wheel + kWheelLine);
            NotSelf ray(from, to, &car);
            world.rayTest(from, to, ray);
            if (!ray.hasHit())
                continue;
            // The part of the line beyond the hit: a fraction of 0.9 leaves 1.5 * 0.1 = 0.15.
            const float depth = 1.5f * (1.0f - ray.m_closestHitFraction);
            const Vector3 lever = FromBt(ray.m_hitPointWorld - t.getOrigin());
            forces.AddWheel(lever, depth, FromBt(ray.m_hitNormalWorld.normalized()),
                            FromBt(car.getVelocityInLocalPoint(ToBt(lever))));
        }
        forces.force += FromBt(t.getBasis() * btVector3(0, -kDrive, 0));
        car.applyCentralForce(ToBt(forces.force));
        car.applyTorque(ToBt(forces.torque));
    }

    void Step()
    {
        for (btRigidBody* car : cars)
            DriveCar(*car);
        // With zero substeps Bullet takes exactly one step of the given length instead of dividing
        // time into fixed steps of its own.
        world.stepSimulation(kStep, 0);
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
        {
            // Bullet can keep a manifold for a pair that is merely close, so empty ones are
            // skipped. A touching pair counts once per step however many points it has.
            if (dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0)
                ++contacts;
        }
    }
};

// Zero means that this side has not run yet.
double kitSeconds = 0.0;
double bareSeconds = 0.0;

template <class World> void RunScene(benchmark::State& state, double& seconds)
{
    // Builds the scene before the timing loop, so that the first run does not pay for it.
    TheScene();
    size_t contacts = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        state.ResumeTiming();
        // A separate clock, started once the world exists, so the seconds kept for the ratio cover
        // only the 600 steps.
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kSteps; ++i)
            world->Step();
        const double run =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The minimum carries over all calls of this function, repetitions included, because
        // seconds refers to a global.
        seconds = seconds > 0.0 ? std::min(seconds, run) : run;
        contacts = world->contacts;
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    // The total over all steps of the last world run, not an average per step.
    state.counters["contacts"] = static_cast<double>(contacts);
}

// The ratio uses the fastest run of each side: on a busy machine the minimum is the figure
// least disturbed by other work.
void BM_KitScene(benchmark::State& state)
{
    RunScene<KitWorld>(state, kitSeconds);
}
BENCHMARK(BM_KitScene)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_BareBulletScene(benchmark::State& state)
{
    RunScene<BareWorld>(state, bareSeconds);
}
BENCHMARK(BM_BareBulletScene)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // If a filter leaves out one of the two benchmarks, its time stays zero and no ratio is
    // printed.
    if (kitSeconds > 0.0 && bareSeconds > 0.0)
        std::printf("fastest 600 steps: kit %.1f ms, bare Bullet %.1f ms, kit / bare Bullet %.3f "
                    "(target at most 1.10)\n",
                    kitSeconds * 1e3, bareSeconds * 1e3, kitSeconds / bareSeconds);
    return 0;
}
