#pragma once

#include "core/PProcess.h"
#include "game/PGroundCell.h"
#include "platform/gfx/math/Matrix.h"
#include "platform/gfx/math/Quaternion.h"
#include "platform/gfx/math/Vector.h"
#include "platform/physics/Simulator.h"

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

class CPCar;
class CPGameObject;
class CPPhysicData;
struct CPVertex;

// The physics world of a level: the kit's simulator, a body for every attached scene object,
// the cars' vehicles and a grid of the ground's triangles for the kit's ground query and the
// paths' height query. It is also the process that steps the simulator.
class CPPhysicWorld : public IPProcess
{
  public:
    static constexpr float kCellSize = 4.0f;
    // Cells the grid has beyond the far side of the ground's bounds in x and in y.
    static constexpr int32_t kExtraCells = 10;
    // A ground whose vertices lie far apart (broken data) would ask for a grid of any size:
    // the grid has at most this many cells a side, and its cells with their triangle lists
    // take at most this much memory.
    static constexpr int32_t kMaxCellsPerSide = 16384;
    static constexpr size_t kMaxGridBytes = size_t{256} << 20;
    // The simulator advances in steps of this length, taken from the frame steps.
    static constexpr float kFixedStep = 1.0f / 60.0f;
    // A slow frame catches up at most this many steps; the rest of its time is dropped.
    static constexpr int32_t kMaxStepsPerFrame = 8;

    struct ReleasedBody
    {
        plat::physics::RigidBody* rigidBody = nullptr;
        plat::physics::AnimatedBody* animatedBody = nullptr;
        int32_t kind = 2;
    };

    CPPhysicWorld();
    ~CPPhysicWorld() override;

    int32_t GetByteSize() const override { return static_cast<int32_t>(sizeof(CPPhysicWorld)); }
    std::string GetTypeName() const override { return "CPPhysicWorld"; }
    int32_t Update() override;
    int32_t GetStatus() const override { return 0; }

    // Makes the level's simulator (sizes, gravity, materials, collision table, callbacks).
    // A simulator left from the last level is torn down first.
    void Create();
    // Frees what the level's physics made: cars, bodies, the grid and the active set. The
    // attached objects that still live lose their body handles and their car.
    void Destroy();
    plat::physics::Simulator* GetSimulator() const { return simulator.get(); }

    void AttachObject(const CPRef& object, uint8_t active, int32_t material);
    void CreateBody(const CPRef& data, const plat::Vector3& position,
                    const plat::Quaternion& rotation, uint8_t active, int32_t material);
    void CreateCar(const CPRef& object, uint8_t sound);
    void SetCarInput(const CPRef& object, float throttle, float steering);
    // The world frees an object's car with the object (called by the object's destructor);
    // the object lets go of it first.
    void DeleteCar(CPGameObject* object);
    void ReleaseBody(const CPRef& data);

    // The active set: objects whose bodies should be simulated. Leaving it also switches the
    // object's body off.
    void Activate(const CPRef& object);
    void Deactivate(const CPRef& object);
    bool IsActive(const CPGameObject* object) const;

    // The ground mesh's vertices (48-byte records, position first) and 16-bit triangle
    // indices, placed in the world by `world`. Triangles that name a vertex outside the
    // vertex table are left out of the grid. The render manager's shadows lie on the same
    // tables. False, with an empty grid, when the ground needs a larger grid than the
    // limits above allow.
    bool BuildGroundGrid(const CPVertex* vertices, int32_t vertexCount, const uint16_t* indices,
                         int32_t indexCount, const plat::Matrix& world);
    // The same from the ground's mesh part (a `CPRenderObject`) placed by its owner's world
    // matrix; anything else leaves an empty grid.
    bool BuildGroundGrid(const CPRef& meshPart);
    CPCellIndex CellOf(const plat::Vector3& point) const;
    const CPGroundCell& GetCell(const CPCellIndex& cell) const;
    bool CellHasTriangle(int32_t triangle, const CPCellIndex& cell) const;
    // Height of the grid vertex nearest to the point among its cell's triangles; 0 over a
    // cell without triangles.
    float GetGroundHeight(const plat::Vector3& point) const;

    int32_t GetCellsX() const { return cellsX; }
    int32_t GetCellsY() const { return cellsY; }
    const plat::Vector3& GetGridOrigin() const { return gridOrigin; }
    const std::vector<plat::Vector4>& GetGroundVertices() const { return groundVertices; }
    const std::vector<plat::physics::Triangle>& GetGroundTriangles() const
    {
        return groundTriangles;
    }
    float GetParkDepth() const { return parkDepth; }
    const std::vector<ReleasedBody>& GetReleasedBodies() const { return releasedBodies; }
    const std::vector<std::unique_ptr<CPCar>>& GetCars() const { return cars; }

    // The kit's ground query: fills the body's candidate buffer from the cells under and
    // around its bounds.
    void QueryGround(const plat::Vector3& minBound, const plat::Vector3& maxBound,
                     plat::physics::RigidBody& body, plat::physics::GroundQueryResult& result);

    // The level's ground meshes (the terrain quad): kept for the level, not read by the grid.
    // A mesh must leave the list before it is deleted.
    void AddGroundMesh(const CPRef& mesh) { groundMeshes.push_back(mesh); }
    void RemoveGroundMesh(const IPObject* mesh);
    const std::vector<CPRef>& GetGroundMeshes() const { return groundMeshes; }

  private:
    // The cell of an index inside the grid.
    const CPGroundCell& CellAt(const CPCellIndex& cell) const
    {
        return cells[static_cast<size_t>(cell.i) * cellsY + cell.j];
    }
    // The cells worth testing against a triangle: from one cell before the lowest cell its
    // corners fall in (at least 0) up to and with the highest such cell, never the grid's last
    // cell (the spare cells past the ground's bounds hold no corner).
    struct CellRange
    {
        CPCellIndex from;
        CPCellIndex end; // exclusive
    };
    CellRange CandidateCells(const plat::physics::Triangle& triangle) const;
    // Memory the cells and their lists would take at most, given the triangles' candidates.
    size_t GridBytesAtMost() const;
    // Each active object with a moving body takes the body's pose after the steps.
    void FollowBodies();
    void DestroySimulator();
    void ClearGrid();
    bool TriangleOverlapsCell(int32_t triangle, const CPCellIndex& cell) const;
    void AddToGrid(int32_t triangle);
    void AddQueryCell(const CPCellIndex& cell, size_t sampled);

    std::vector<CPGroundCell> cells; // column by column: cell (i, j) at i * cellsY + j
    plat::Vector3 gridOrigin;
    float parkDepth = -1000.0f;
    std::vector<ReleasedBody> releasedBodies;
    std::unordered_set<const CPGameObject*> activeSet;
    std::unique_ptr<plat::physics::Simulator> simulator;
    int32_t cellsX = 0;
    int32_t cellsY = 0;
    std::vector<plat::Vector4> groundVertices;
    std::vector<plat::physics::Triangle> groundTriangles;
    std::vector<CPRef> groundMeshes;

    // Objects given bodies since the simulator was made, and the cars made for them.
    std::vector<CPGameObject*> attached;
    std::vector<std::unique_ptr<CPCar>> cars;
    float stepTime = 0.0f;               // frame time not yet stepped
    std::vector<CPCellIndex> queryCells; // the ground query's cell list, kept between calls
};

// The one physics world, made by the driver; null until then.
CPPhysicWorld* GetPhysicWorld();
void SetPhysicWorld(CPPhysicWorld* world);
