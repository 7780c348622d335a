/*
 * Runs the physics simulation of a level and ties it to the game's objects, cars and ground mesh.
 * Create must come before AttachObject, which makes a body from an object's physics data, and
 * CreateCar needs that body. Update then advances the simulator in fixed steps, and FollowBodies
 * copies moving rigid bodies back to their objects. The simulator asks QueryGround, through a
 * callback, for nearby ground triangles, found in a grid of square cells that BuildGroundGrid
 * fills. Attached objects are held as plain addresses, so they are checked for life before they
 * are touched.
 */
#include "game/PPhysicWorld.h"

#include "Render/PRender.h"
#include "Render/PRenderObject.h"
#include "core/PExactCast.h"
#include "core/PGameObject.h"
#include "core/PObjectList.h"
#include "core/PSettings.h"
#include "core/PTime.h"
#include "game/PCar.h"
#include "game/PCollision.h"
#include "game/PPhysicData.h"

#include <algorithm>
#include <cmath>

namespace kit = plat::physics;

namespace
{
// Not owned: SetPhysicWorld sets it, and a world that is still the current one clears it in its
// destructor.
CPPhysicWorld* currentWorld = nullptr;

CPGameObject* AsGameObject(const CPRef& ref)
{
    return dynamic_cast<CPGameObject*>(ref.Get());
}

// The game object still living at an attached address: the address of an object freed with
// its level may since hold an object of another kind, which must not be read as a game object.
CPGameObject* LiveGameObject(CPGameObject* object)
{
    return dynamic_cast<CPGameObject*>(FindLiveObject(object));
}

// A null object answers null, so callers can hand on the result of AsGameObject unchecked and test
// only the data.
CPPhysicData* PhysicDataOf(const CPGameObject* object)
{
    return object ? ExactFirstCast<CPPhysicData>(object->GetPhysicData().Get()) : nullptr;
}

kit::SimulatorSizeInfo LevelSizes()
{
    kit::SimulatorSizeInfo sizes;
    sizes.rigidBodiesCount = 500;
    sizes.animatedBodiesCount = 1000;
    sizes.rigidParticleCount = 500;
    sizes.controllersCount = 50;
    sizes.overlappedPairsCount = 1500;
    sizes.geometriesCount = 5000;
    sizes.constraintsCount = 150;
    sizes.constraintSetsCount = 150;
    sizes.constraintBufferSize = 10;
    sizes.sensorsCount = 1000;
    sizes.terrainNodesStartCount = 200;
    sizes.terrainNodesGrowByCount = -1;
    return sizes;
}

// P strictly left of the edge X -> Y.
bool LeftOf(const plat::Vector2& p, const plat::Vector2& x, const plat::Vector2& y)
{
    // The sign of a cross product: for X (0, 0) and Y (1, 0), P (0, 1) gives 1 and is left, while
    // a P on the line gives 0 and is not.
    return (p.y - x.y) * (y.x - x.x) - (y.y - x.y) * (p.x - x.x) > 0.0f;
}

// The corners may run either way round. A point inside is left of no edge in one of the two
// directions, so passing one direction is enough. Points on an edge count as inside, since LeftOf
// is strict.
bool InTriangle(const plat::Vector2& p, const plat::Vector2& a, const plat::Vector2& b,
                const plat::Vector2& c)
{
    const bool leftForward = LeftOf(p, a, b) || LeftOf(p, b, c) || LeftOf(p, c, a);
    const bool leftBackward = LeftOf(p, c, b) || LeftOf(p, a, c) || LeftOf(p, b, a);
    return !leftForward || !leftBackward;
}

// Tells whether value / d lies in 0 to 1 without dividing, which is why the comparisons turn round
// for a negative d: value -1 with d -4 stands for 0.25 and passes. The caller rules out a d of 0.
bool Between(float value, float d)
{
    return d > 0.0f ? (value >= 0.0f && value <= d) : (value <= 0.0f && value >= d);
}

// Boxes that don't meet are rejected first. Then u / d is the crossing's place along q and v / d
// its place along p: for p (0,0)-(4,0) and q (2,-1)-(2,3), d is 16, u is 4 and v is 8, so they
// cross a quarter along q and halfway along p. Parallel segments give d 0 and count as not
// crossing; where two overlap on one line, TriangleOverlapsCell finds the shared endpoint with its
// corner tests.
bool SegmentsCross(const plat::Vector2& p1, const plat::Vector2& p2, const plat::Vector2& q1,
                   const plat::Vector2& q2)
{
    if (std::max(p1.x, p2.x) < std::min(q1.x, q2.x) ||
        std::max(q1.x, q2.x) < std::min(p1.x, p2.x) ||
        std::max(p1.y, p2.y) < std::min(q1.y, q2.y) || std::max(q1.y, q2.y) < std::min(p1.y, p2.y))
        return false;
    const float d = (q2.y - q1.y) * (p2.x - p1.x) - (q2.x - q1.x) * (p2.y - p1.y);
    const float u = (p1.y - q1.y) * (p2.x - p1.x) - (p1.x - q1.x) * (p2.y - p1.y);
    const float v = (p1.y - q1.y) * (q2.x - q1.x) - (p1.x - q1.x) * (q2.y - q1.y);
    return d != 0.0f && Between(u, d) && Between(v, d);
}

int32_t CellCoordinate(float offset, int32_t count)
{
    // Clamped as a float first: a far or broken point must not overflow the conversion.
    const float scaled = offset * 0.25f;
    // Written as a negated test so that a NaN also lands in cell 0. An offset of 10 scales to 2.5
    // and gives cell 2; an offset of 1000 in a row of 20 cells is held to 19.
    if (!(scaled > 0.0f))
        return 0;
    return static_cast<int32_t>(std::min(scaled, static_cast<float>(count - 1)));
}
} // namespace

CPPhysicWorld* GetPhysicWorld()
{
    return currentWorld;
}

void SetPhysicWorld(CPPhysicWorld* world)
{
    currentWorld = world;
    // Bodies taken out of the race go back to the current world.
    if (world)
        CPPhysicData::SetBodyReleaser(
            [](const CPRef& data)
            {
                // The world is looked up when a body is released, not captured, so the releaser
                // can't hold on to a world that has since been replaced.
                if (currentWorld)
                    currentWorld->ReleaseBody(data);
            });
    else
        CPPhysicData::SetBodyReleaser(nullptr);
}

CPPhysicWorld::CPPhysicWorld()
{
    SetPriority(400);
}

CPPhysicWorld::~CPPhysicWorld()
{
    Destroy();
    // Another world may have become the current one already; its registration must stay.
    if (currentWorld == this)
        SetPhysicWorld(nullptr);
}

int32_t CPPhysicWorld::Update()
{
    if (!simulator)
        return 0;
    // A NaN added to stepTime would stay there and stop the stepping for good, so only finite,
    // positive frame times count.
    if (std::isfinite(FrameStep) && FrameStep > 0.0f)
        stepTime += FrameStep;
    int32_t steps = 0;
    // Time short of a full step stays in stepTime for later frames: below the step limit, a
    // backlog of 2.5 steps runs two and keeps half a step.
    while (stepTime >= kFixedStep && steps < kMaxStepsPerFrame)
    {
        simulator->Advance(kFixedStep);
        stepTime -= kFixedStep;
        ++steps;
    }
    // At the limit, the rest of the backlog is cut to one step at most. Otherwise a slow frame
    // would leave more work to the next one, which would then be slow as well.
    if (steps == kMaxStepsPerFrame)
        stepTime = std::min(stepTime, kFixedStep);
    if (steps > 0)
        FollowBodies();
    return 0;
}

void CPPhysicWorld::FollowBodies()
{
    // Moving bodies carry their objects; objects that went away are skipped, not touched.
    for (CPGameObject* object : attached)
    {
        // The set is searched by address alone, which is harmless for a freed object; the life
        // check must come before PhysicDataOf, which reads the object.
        if (!activeSet.contains(object) || !LiveGameObject(object))
            continue;
        const CPPhysicData* data = PhysicDataOf(object);
        if (data && data->rigidBody && data->rigidBody->Active())
        {
            object->FollowBody(data->rigidBody->GetPos(), data->rigidBody->GetRotation());
            object->UpdateTransforms();
        }
    }
}

// Starts from an empty simulator, so bodies of an earlier one are let go first and objects have to
// be attached again. The ground grid is left as it is.
void CPPhysicWorld::Create()
{
    DestroySimulator();
    simulator = kit::Simulator::Create(LevelSizes(), {0.0f, 0.0f, -9.8f});
    simulator->SetMaterial(1, cfg::friction, cfg::restitution);
    simulator->SetMaterial(0, cfg::friction, cfg::restitution);
    simulator->SetCollisionCallback([](const kit::CollisionInfo& info) { OnBodyCollision(info); });
    kit::CollisionTable& table = simulator->GetCollisionTable();
    table.Set(0, kit::kGroundCollisionId, kit::kResponseImpulseCallback);
    table.Set(0, 0, kit::kResponseImpulseCallback);
    // This callback holds the world's address, so the simulator must not outlive the world; the
    // destructor resets it through Destroy.
    simulator->SetCustomCollisionCallback(
        [this](const plat::Vector3& low, const plat::Vector3& high, kit::RigidBody& body,
               kit::GroundQueryResult& result) { QueryGround(low, high, body, result); });
    stepTime = 0.0f;
}

void CPPhysicWorld::DestroySimulator()
{
    // Cars first: they stop their sounds and leave their owners.
    for (const auto& car : cars)
        if (CPGameObject* owner = car->GetOwner(); owner && FindLiveObject(owner))
            owner->SetCar(CPRef());
    cars.clear();

    for (CPGameObject* object : attached)
    {
        if (!LiveGameObject(object))
            continue;
        if (CPPhysicData* data = PhysicDataOf(object))
        {
            // These pointers lead into the simulator, so they are cleared before it is reset. With
            // both bodies null, AttachObject will also accept the object again.
            data->rigidBody = nullptr;
            data->animatedBody = nullptr;
            data->controller = nullptr;
            data->groundCandidateCount = 0;
            for (CPGeometryDesc& desc : data->geometries)
                desc.geometry = nullptr;
        }
    }
    attached.clear();
    releasedBodies.clear();
    simulator.reset();
    stepTime = 0.0f;
    ResetCollisionState();
}

// Goes further than DestroySimulator, which Create uses too: the active set, the ground and the
// parking depth are also put back.
void CPPhysicWorld::Destroy()
{
    DestroySimulator();
    activeSet.clear();
    groundMeshes.clear();
    ClearGrid();
    parkDepth = -1000.0f;
}

// Does nothing without physics data or a simulator. The object is added to the attached list only
// once a body was really made, and only listed objects are followed by FollowBodies and cleaned up
// by DestroySimulator.
void CPPhysicWorld::AttachObject(const CPRef& object, uint8_t active, int32_t material)
{
    CPGameObject* target = AsGameObject(object);
    CPPhysicData* data = PhysicDataOf(target);
    if (data == nullptr || !simulator)
        return;
    if (data->rigidBody != nullptr || data->animatedBody != nullptr)
        return; // one body per description
    CreateBody(CPRef(data), target->GetPosition(), target->GetRotation(), active, material);
    // The user data is stored as an IPObject pointer because QueryGround casts it back to that
    // type before it looks for the game object.
    if (data->animatedBody != nullptr)
        data->animatedBody->SetUserData(static_cast<IPObject*>(target));
    else if (data->rigidBody != nullptr)
        data->rigidBody->SetUserData(static_cast<IPObject*>(target));
    else
        return;
    attached.push_back(target);
}

void CPPhysicWorld::CreateBody(const CPRef& dataRef, const plat::Vector3& position,
                               const plat::Quaternion& rotation, uint8_t active, int32_t material)
{
    auto* data = dynamic_cast<CPPhysicData*>(dataRef.Get());
    if (data == nullptr || !simulator)
        return;

    // A negative mass wins over the particle flag. Each branch stores the result in the
    // description as well, so when the pool is empty both pointers stay null and AttachObject sees
    // that nothing was made.
    kit::Body* body = nullptr;
    if (data->mass < 0.0f)
        body = data->animatedBody = simulator->CreateAnimatedBody();
    else if (data->particle != 0)
        body = data->rigidBody = simulator->CreateRigidParticle();
    else
        body = data->rigidBody = simulator->CreateRigidBody();
    if (body == nullptr)
        return; // the pool is empty; the kit has said so

    for (CPGeometryDesc& desc : data->geometries)
    {
        desc.geometry = body->AddGeometry();
        if (desc.geometry != nullptr)
            desc.ApplyTo(*desc.geometry, material);
    }
    body->UpdateBoundingInfo();

    if (data->animatedBody != nullptr)
    {
        data->animatedBody->SetPos(position);
        data->animatedBody->SetRotation(kit::NormalizeRotation(rotation));
    }
    else
    {
        // A rigid body isn't placed here; CPPhysicData::SetupBody takes its place and rotation
        // from the owner.
        data->active = active;
    }
}

void CPPhysicWorld::CreateCar(const CPRef& object, uint8_t sound)
{
    CPGameObject* owner = AsGameObject(object);
    CPPhysicData* data = PhysicDataOf(owner);
    if (data == nullptr || data->rigidBody == nullptr)
        return; // a car needs its rigid body
    // An object has one car at most, so an earlier one goes before the new one is made.
    DeleteCar(owner);
    cars.push_back(std::make_unique<CPCar>(owner));
    CPCar* car = cars.back().get();
    owner->SetCar(CPRef(car));
    car->Init(sound);
    car->soundFlag = sound;
    if (sound != 0)
        car->LoadSounds();
}

void CPPhysicWorld::SetCarInput(const CPRef& object, float throttle, float steering)
{
    if (CPGameObject* owner = AsGameObject(object))
        if (auto* car = ExactFirstCast<CPCar>(owner->GetCar().Get()))
            car->SetInput(throttle, steering);
}

// The car list owns the cars, while the object holds a counted pointer to its own; that pointer is
// dropped before the car is erased. An object without a car is left alone.
void CPPhysicWorld::DeleteCar(CPGameObject* object)
{
    const auto found = std::find_if(
        cars.begin(), cars.end(), [object](const auto& car) { return car->GetOwner() == object; });
    if (found == cars.end())
        return;
    // No counted pointer may outlive the car.
    if (object->GetCarPointer() == found->get())
        object->SetCar(CPRef());
    cars.erase(found);
}

// The data keeps its ground candidates: emptied, they would read as a car that has left the
// ground, and the participant's update would put a car taken out of the race back on the track.
void CPPhysicWorld::ReleaseBody(const CPRef& dataRef)
{
    auto* data = dynamic_cast<CPPhysicData*>(dataRef.Get());
    if (data == nullptr)
        return;
    if (data->rigidBody != nullptr)
    {
        // The body isn't destroyed: it is noted here, moved out of the way and switched off, and
        // the description forgets it. The description then counts as having no body, so a second
        // release returns early.
        releasedBodies.push_back({data->rigidBody, nullptr, 2});
        data->rigidBody->SetPos({0.0f, 0.0f, parkDepth});
        data->rigidBody->Active(false);
        data->rigidBody = nullptr;
        data->controller = nullptr;
    }
    else if (data->animatedBody != nullptr)
    {
        releasedBodies.push_back({nullptr, data->animatedBody, 2});
        data->animatedBody->SetPos({0.0f, 0.0f, parkDepth});
        data->animatedBody->Active(false);
        data->animatedBody = nullptr;
    }
    else
    {
        return;
    }
    // Each parked body goes 500 lower than the last, so that they don't lie on top of each other.
    // Depths run from -1000 to -100000, then start again at -1000.
    parkDepth -= 500.0f;
    if (parkDepth < -100000.0f)
        parkDepth = -1000.0f;
}

// Only marks the object and its data, so that FollowBodies may carry it; the body itself is not
// switched on here.
void CPPhysicWorld::Activate(const CPRef& object)
{
    CPGameObject* target = AsGameObject(object);
    if (CPPhysicData* data = PhysicDataOf(target))
    {
        activeSet.insert(target);
        data->active = 1;
    }
}

// Takes the object out of the active set and switches off whichever body it has, the rigid one
// first. Unlike ReleaseBody it leaves the body with the description and in its place.
void CPPhysicWorld::Deactivate(const CPRef& object)
{
    CPGameObject* target = AsGameObject(object);
    if (CPPhysicData* data = PhysicDataOf(target))
    {
        activeSet.erase(target);
        data->active = 0;
        plat::physics::Body* body = data->rigidBody;
        if (!body)
            body = data->animatedBody;
        if (body && body->Active())
            body->Active(false);
    }
}

bool CPPhysicWorld::IsActive(const CPGameObject* object) const
{
    return activeSet.count(object) != 0;
}

// Must run while the old tables still exist, as the renderer's ground is recognised by its
// address; a ground that another owner has set there is left alone.
void CPPhysicWorld::ClearGrid()
{
    // The render manager must not keep spans into tables about to go.
    if (CPRender* render = GetRenderer();
        render && render->GetShadowGround().vertices.data() == groundVertices.data())
        render->SetShadowGround({});
    cells.clear();
    cellsX = cellsY = 0;
    gridOrigin = {};
    groundVertices.clear();
    groundTriangles.clear();
}

// Copies the mesh into world space and lists each triangle in the cells it touches, seen from
// above. Any earlier ground is gone even when this fails. Size is checked twice before the cells
// are allocated: first the cells per side, then the bytes with all listings. False means a limit
// was passed and the grid is empty.
bool CPPhysicWorld::BuildGroundGrid(const CPVertex* vertices, int32_t vertexCount,
                                    const uint16_t* indices, int32_t indexCount,
                                    const plat::Matrix& world)
{
    ClearGrid();
    vertexCount = vertices ? std::max(vertexCount, 0) : 0;
    // Null tables count as empty, and indices left over after the last full triangle are dropped:
    // 7 indices make 2 triangles.
    const int32_t triangleCount = indices ? std::max(indexCount, 0) / 3 : 0;

    // The bounds always hold the origin.
    plat::Vector3 low, high;
    groundVertices.resize(static_cast<size_t>(vertexCount));
    for (int32_t v = 0; v < vertexCount; ++v)
    {
        const plat::Vector3 p = plat::Vec3TransformCoord(vertices[v].position, world);
        groundVertices[static_cast<size_t>(v)] = {p.x, p.y, p.z, 0.0f};
        low = plat::Vec3Minimize(low, p);
        high = plat::Vec3Maximize(high, p);
    }

    // Counted as floats first: a far or broken vertex must not overflow the conversion.
    const float spanX = std::ceil((high.x - low.x) * 0.25f) + kExtraCells;
    const float spanY = std::ceil((high.y - low.y) * 0.25f) + kExtraCells;
    const auto limit = static_cast<float>(kMaxCellsPerSide);
    // Negated so that a NaN span is refused too, before it reaches the conversion to int. A span
    // of 10 units needs 3 cells, plus the extra ones.
    if (!(spanX <= limit && spanY <= limit))
    {
        ClearGrid();
        return false;
    }
    gridOrigin = low;
    cellsX = static_cast<int32_t>(spanX);
    cellsY = static_cast<int32_t>(spanY);

    groundTriangles.resize(static_cast<size_t>(triangleCount));
    for (int32_t t = 0; t < triangleCount; ++t)
    {
        const uint16_t* corner = indices + 3 * t;
        // A corner index past the vertex table would make later lookups read outside it. The slot
        // is kept rather than removed, so triangle numbers still match the mesh's index order.
        if (corner[0] >= vertexCount || corner[1] >= vertexCount || corner[2] >= vertexCount)
            continue; // stays (-1, -1, -1): nothing reads it
        kit::Triangle& triangle = groundTriangles[static_cast<size_t>(t)];
        for (int k = 0; k < 3; ++k)
            triangle.indices[k] = corner[k];
    }
    // The upper bound is worked out from the triangles alone, so a mesh that is too large is
    // turned down before memory is taken for its cells.
    if (GridBytesAtMost() > kMaxGridBytes)
    {
        ClearGrid();
        return false;
    }

    cells.assign(static_cast<size_t>(cellsX) * static_cast<size_t>(cellsY), CPGroundCell());
    for (int32_t t = 0; t < triangleCount; ++t)
        if (groundTriangles[static_cast<size_t>(t)].indices[0] >= 0)
            AddToGrid(t);
    // The renderer gets views into these two tables, not copies, so they must not be resized
    // before ClearGrid has taken the views back.
    if (CPRender* render = GetRenderer())
        render->SetShadowGround({groundVertices, groundTriangles});
    return true;
}

// Uses the owner's world matrix, or none for a mesh without an owner. A reference that holds no
// render object replaces the earlier ground with one that has no triangles.
bool CPPhysicWorld::BuildGroundGrid(const CPRef& meshPart)
{
    const auto* mesh = dynamic_cast<const CPRenderObject*>(meshPart.Get());
    if (mesh == nullptr)
        return BuildGroundGrid(nullptr, 0, nullptr, 0, plat::Matrix::Identity());
    const CPGameObject* owner = mesh->GetOwner();
    const std::vector<CPVertex>& vertices = mesh->GetSourceVertices();
    const std::vector<uint16_t>& indices = mesh->GetIndices();
    return BuildGroundGrid(vertices.data(), static_cast<int32_t>(vertices.size()),
                           indices.data(), static_cast<int32_t>(indices.size()),
                           owner ? owner->GetWorldMatrix() : plat::Matrix::Identity());
}

// Drops only the held reference. The grid works on its own copies of the vertices and triangles
// and stays usable.
void CPPhysicWorld::RemoveGroundMesh(const IPObject* mesh)
{
    std::erase_if(groundMeshes, [mesh](const CPRef& held) { return held.Get() == mesh; });
}

// The end is exclusive: a triangle with corners in columns 3 to 5 of a 20-column grid gives 2 to
// 6, so columns 2, 3, 4 and 5 are tried. The one before the lowest is needed because a corner
// exactly on a border is put in the higher cell, while TriangleOverlapsCell counts it in both.
CPPhysicWorld::CellRange CPPhysicWorld::CandidateCells(const kit::Triangle& triangle) const
{
    CPCellIndex lowest{cellsX, cellsY};
    CPCellIndex highest{-1, -1};
    for (const int32_t v : triangle.indices)
    {
        const plat::Vector4& p = groundVertices[static_cast<size_t>(v)];
        const CPCellIndex cell = CellOf({p.x, p.y, p.z});
        lowest = {std::min(lowest.i, cell.i), std::min(lowest.j, cell.j)};
        highest = {std::max(highest.i, cell.i), std::max(highest.j, cell.j)};
    }
    return {{std::max(lowest.i - 1, 0), std::max(lowest.j - 1, 0)},
            {std::min(highest.i + 1, cellsX - 1), std::min(highest.j + 1, cellsY - 1)}};
}

// Must use the same ranges as AddToGrid, or the result would no longer be an upper limit. The
// products are taken in size_t so that large grids don't overflow an int.
size_t CPPhysicWorld::GridBytesAtMost() const
{
    // Each triangle is listed at most once in each of its candidate cells.
    size_t listed = 0;
    for (const kit::Triangle& triangle : groundTriangles)
    {
        if (triangle.indices[0] < 0)
            continue;
        const CellRange range = CandidateCells(triangle);
        listed += static_cast<size_t>(range.end.i - range.from.i) *
                  static_cast<size_t>(range.end.j - range.from.j);
    }
    const size_t cellCount = static_cast<size_t>(cellsX) * static_cast<size_t>(cellsY);
    return cellCount * sizeof(CPGroundCell) + listed * sizeof(int32_t);
}

void CPPhysicWorld::AddToGrid(int32_t t)
{
    const CellRange range = CandidateCells(groundTriangles[static_cast<size_t>(t)]);
    for (int32_t i = range.from.i; i < range.end.i; ++i)
    {
        for (int32_t j = range.from.j; j < range.end.j; ++j)
        {
            if (!TriangleOverlapsCell(t, {i, j}))
                continue;
            // Cells lie column by column along y: with 30 cells in y, cell (2, 5) is entry 65.
            CPGroundCell& cell = cells[static_cast<size_t>(i) * cellsY + j];
            cell.triangles.push_back(t);
            ++cell.count;
        }
    }
}

// Compares x and y only. Three tests cover every way to overlap: a triangle corner in the cell, a
// cell corner in the triangle, or edges that cross with no corner inside, as when a long thin
// triangle cuts through. Touching the border counts as overlapping.
bool CPPhysicWorld::TriangleOverlapsCell(int32_t t, const CPCellIndex& cell) const
{
    const float x0 = gridOrigin.x + kCellSize * cell.i;
    const float y0 = gridOrigin.y + kCellSize * cell.j;
    const float x1 = x0 + kCellSize;
    const float y1 = y0 + kCellSize;
    const kit::Triangle& triangle = groundTriangles[static_cast<size_t>(t)];
    plat::Vector2 corner[3];
    for (int k = 0; k < 3; ++k)
    {
        const plat::Vector4& p = groundVertices[static_cast<size_t>(triangle.indices[k])];
        corner[k] = {p.x, p.y};
        if (p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1)
            return true;
    }
    const plat::Vector2 square[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    for (const plat::Vector2& c : square)
        if (InTriangle(c, corner[0], corner[1], corner[2]))
            return true;
    // Pairs of numbers into square, whose corners are stored row by row; these four go round the
    // outline and leave out the diagonals.
    const int squareEdges[4][2] = {{0, 1}, {1, 3}, {2, 3}, {2, 0}};
    for (const auto& edge : squareEdges)
        for (int k = 0; k < 3; ++k)
            if (SegmentsCross(square[edge[0]], square[edge[1]], corner[k], corner[(k + 1) % 3]))
                return true;
    return false;
}

// Points outside the ground are held to the nearest border cell. Without a grid the answer is a
// default index, for which GetCell returns its empty cell.
CPCellIndex CPPhysicWorld::CellOf(const plat::Vector3& point) const
{
    if (cellsX <= 0 || cellsY <= 0)
        return {};
    return {CellCoordinate(point.x - gridOrigin.x, cellsX),
            CellCoordinate(point.y - gridOrigin.y, cellsY)};
}

const CPGroundCell& CPPhysicWorld::GetCell(const CPCellIndex& cell) const
{
    static const CPGroundCell empty;
    if (cell.i < 0 || cell.j < 0 || cell.i >= cellsX || cell.j >= cellsY)
        return empty;
    return CellAt(cell);
}

bool CPPhysicWorld::CellHasTriangle(int32_t triangle, const CPCellIndex& cell) const
{
    const std::vector<int32_t>& list = GetCell(cell).triangles;
    return std::find(list.begin(), list.end(), triangle) != list.end();
}

// Answers the height of the nearest vertex among the triangles listed in the point's cell, not a
// height interpolated on the surface. Distance is taken in three dimensions, so where one road
// passes over another the point's own z decides between them. The result is 0 when the cell is
// empty or no vertex is nearer than 1000.
float CPPhysicWorld::GetGroundHeight(const plat::Vector3& point) const
{
    float best = 1000.0f;
    float height = 0.0f;
    for (const int32_t t : GetCell(CellOf(point)).triangles)
    {
        for (const int32_t v : groundTriangles[static_cast<size_t>(t)].indices)
        {
            const plat::Vector4& p = groundVertices[static_cast<size_t>(v)];
            float squared = plat::Vec3LengthSq(plat::Vector3{p.x, p.y, p.z} - point);
            if (std::fabs(squared) < 0.000001f)
                squared = 0.0f;
            const float distance = std::sqrt(squared);
            if (distance < best)
            {
                best = distance;
                height = p.z;
            }
        }
    }
    return height;
}

void CPPhysicWorld::AddQueryCell(const CPCellIndex& cell, size_t sampled)
{
    // Only the sampled cells at the front of the list can repeat a cell of the sweep.
    const auto end = queryCells.begin() + static_cast<std::ptrdiff_t>(sampled);
    if (std::find(queryCells.begin(), end, cell) == end)
        queryCells.push_back(cell);
}

void CPPhysicWorld::QueryGround(const plat::Vector3& minBound, const plat::Vector3& maxBound,
                                kit::RigidBody& body, kit::GroundQueryResult& result)
{
    // The body may outlast its object, so the stored address is looked up among the living objects
    // before it is used.
    auto* object =
        dynamic_cast<CPGameObject*>(static_cast<IPObject*>(FindLiveObject(body.GetUserData())));
    CPPhysicData* data = PhysicDataOf(object);
    if (data == nullptr || cells.empty())
        return;

    const plat::Vector3 samples[5] = {minBound,
                                      maxBound,
                                      {minBound.x, maxBound.y, minBound.z},
                                      {maxBound.x, minBound.y, maxBound.z},
                                      (minBound + maxBound) * 0.5f};
    // The list is a member that is cleared and filled again for each query, so its memory is
    // reused.
    queryCells.clear();
    for (const plat::Vector3& sample : samples)
    {
        const CPCellIndex cell = CellOf(sample);
        if (std::find(queryCells.begin(), queryCells.end(), cell) == queryCells.end())
            queryCells.push_back(cell);
    }
    CPCellIndex lowest = queryCells.front();
    CPCellIndex highest = queryCells.front();
    for (const CPCellIndex& cell : queryCells)
    {
        lowest = {std::min(lowest.i, cell.i), std::min(lowest.j, cell.j)};
        highest = {std::max(highest.i, cell.i), std::max(highest.j, cell.j)};
    }
    // Taken before the sweep adds more: the sampled cells stay at the front, so they are served
    // first if the candidates run out of room. Samples in cells (3, 3) and (4, 4) widen to a sweep
    // of 2 to 5 both ways, 16 cells in all.
    const size_t sampled = queryCells.size();
    const int32_t iEnd = std::min(highest.i + 1, cellsX - 1);
    const int32_t jEnd = std::min(highest.j + 1, cellsY - 1);
    for (int32_t i = std::max(lowest.i - 1, 0); i <= iEnd; ++i)
        for (int32_t j = std::max(lowest.j - 1, 0); j <= jEnd; ++j)
            AddQueryCell({i, j}, sampled);

    int32_t count = 0;
    // Every listed cell lies in the grid: the samples are held to it, and so is the sweep.
    for (const CPCellIndex& index : queryCells)
    {
        const CPGroundCell& cell = CellAt(index);
        // Cells are taken whole or not at all. The copy stops at the first cell that would bring
        // the count to 1000, so at most 999 entries are written and the fixed array is never
        // overrun.
        if (count + cell.count >= CPPhysicData::kGroundCandidateCapacity)
            break;
        std::copy(cell.triangles.begin(), cell.triangles.end(),
                  data->groundCandidates.begin() + count);
        count += cell.count;
    }
    data->groundCandidateCount = count;

    // The result points into the description and the world's tables, so both must stay in place
    // while the simulator reads it.
    result.candidates = data->groundCandidates.data();
    result.candidateCount = count;
    result.triangles = groundTriangles.data();
    result.triangleCount = static_cast<int32_t>(groundTriangles.size());
    result.vertices = groundVertices.data();
    result.vertexCount = static_cast<int32_t>(groundVertices.size());
}
