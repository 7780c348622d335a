#include "CarFixture.h"

#include "Render/PRenderObject.h"
#include "Sound/NSound.h"
#include "core/PGameObject.h"
#include "game/PCollision.h"
#include "game/PPhysicData.h"
#include "game/PPhysicWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using plat::Vector3;
namespace kit = plat::physics;

struct Mesh
{
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;

    void Add(const Vector3& a, const Vector3& b, const Vector3& c)
    {
        for (const Vector3& p : {a, b, c})
        {
            indices.push_back(uint16_t(vertices.size()));
            CPVertex v;
            v.position = p;
            vertices.push_back(v);
        }
    }

    bool BuildInto(CPPhysicWorld& world, const plat::Matrix& at = plat::Matrix::Identity()) const
    {
        return world.BuildGroundGrid(vertices.data(), int32_t(vertices.size()), indices.data(),
                                     int32_t(indices.size()), at);
    }
};

Mesh OneTriangle(const Vector3& a, const Vector3& b, const Vector3& c)
{
    Mesh mesh;
    mesh.Add(a, b, c);
    return mesh;
}

int32_t CellCountWithTriangle(const CPPhysicWorld& world, int32_t triangle)
{
    int32_t found = 0;
    for (int32_t i = 0; i < world.GetCellsX(); ++i)
        for (int32_t j = 0; j < world.GetCellsY(); ++j)
            found += world.CellHasTriangle(triangle, {i, j}) ? 1 : 0;
    return found;
}

TEST(PPhysicWorldGrid, BoundsHoldTheOriginAndTheGridStartsAtTheirMinimum)
{
    CPPhysicWorld world;
    Mesh mesh;
    mesh.Add({10, 10, 2}, {30, 10, 2}, {30, 12, 5});
    EXPECT_TRUE(mesh.BuildInto(world));
    // Bounds run from 0 to 30 in x: 8 cells, and 10 more beyond them.
    EXPECT_EQ(world.GetCellsX(), 18);
    EXPECT_FLOAT_EQ(world.GetGridOrigin().x, 0.0f);
    EXPECT_FLOAT_EQ(world.GetGridOrigin().y, 0.0f);
    EXPECT_FLOAT_EQ(world.GetGridOrigin().z, 0.0f);
    EXPECT_EQ(world.GetCellsY(), int32_t(std::ceil(12 * 0.25)) + 10);

    // The mesh's world matrix places the vertices.
    CPPhysicWorld moved;
    mesh.BuildInto(moved, plat::MatrixTranslation({-20, 0, -7}));
    EXPECT_FLOAT_EQ(moved.GetGroundVertices()[0].z, -5.0f);
    EXPECT_EQ(moved.GetGridOrigin(), (Vector3{-10, 0, -5}));
    EXPECT_EQ(moved.CellOf({-10, 0, 0}), (CPCellIndex{0, 0}));
    EXPECT_EQ(moved.CellOf({-6, 4, 0}), (CPCellIndex{1, 1}));
}

// A ground whose vertices lie far apart (broken data) would size the grid without limit; such
// a ground is refused whole, and the grid it replaced is gone too.
TEST(PPhysicWorldGrid, AGroundTooLargeForTheGridIsRefusedWithNothingBuilt)
{
    Mesh big;
    // Each triangle alone fits, but their cells' lists together ask for gigabytes.
    for (int i = 0; i < 2000; ++i)
        big.Add({-1500, -1500, 0}, {1500, -1500, 0}, {0, 1500, 0});
    const struct
    {
        const char* what;
        Mesh mesh;
    } refused[] = {
        {"vertices at +-4e5", OneTriangle({-4e5f, -4e5f, 0}, {4e5f, 4e5f, 0}, {0, 1, 0})},
        {"vertices at +-2e4", OneTriangle({-2e4f, -2e4f, 0}, {2e4f, 2e4f, 0}, {0, 1, 0})},
        {"a coordinate of 2.4e29", OneTriangle({2.4e29f, 0, 0}, {0, 4, 0}, {4, 0, 0})},
        {"a long thin strip", OneTriangle({0, 0, 0}, {7e4f, 0, 0}, {0, 4, 0})},
        {"no number", OneTriangle({std::nanf(""), 0, 0}, {0, 4e5f, 0}, {4, 0, 0})},
        {"cells listing too many triangles", big},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.what);
        CPPhysicWorld world;
        Mesh ground;
        ground.Add({0, 0, 1}, {8, 0, 1}, {0, 8, 1});
        ASSERT_TRUE(ground.BuildInto(world));
        EXPECT_FALSE(c.mesh.BuildInto(world));
        EXPECT_EQ(world.GetCellsX(), 0);
        EXPECT_EQ(world.GetCellsY(), 0);
        EXPECT_TRUE(world.GetGroundVertices().empty());
        EXPECT_TRUE(world.GetGroundTriangles().empty());
        EXPECT_EQ(world.GetCell({0, 0}).count, 0);
        EXPECT_FLOAT_EQ(world.GetGroundHeight({1, 1, 0}), 0.0f);
    }

    // A ground as wide as a whole level still has its grid, every cell under it listed.
    CPPhysicWorld world;
    Mesh level;
    level.Add({-1500, -1500, 0}, {1500, -1500, 0}, {1500, 1500, 0});
    level.Add({-1500, -1500, 0}, {1500, 1500, 0}, {-1500, 1500, 0});
    ASSERT_TRUE(level.BuildInto(world));
    EXPECT_EQ(world.GetCellsX(), 760);
    EXPECT_EQ(world.GetCell(world.CellOf({1000, -1000, 0})).count, 1);
    EXPECT_EQ(world.GetCell(world.CellOf({0, 0, 0})).count, 2);
}

TEST(PPhysicWorldGrid, TrianglesAreListedInEveryCellTheyOverlap)
{
    CPPhysicWorld world;
    Mesh mesh;
    // Covers the cell from (0, 0) to (4, 4) completely with no corner inside it.
    mesh.Add({-10, -10, 0}, {30, -10, 0}, {-10, 30, 0});
    // A sliver whose edge crosses into a cell that holds none of its corners.
    mesh.Add({37, 40, 0}, {47, 40, 0}, {47, 40.5f, 0});
    mesh.BuildInto(world);

    const CPCellIndex covered = world.CellOf({2, 2, 0});
    EXPECT_TRUE(world.CellHasTriangle(0, covered));
    // Beyond the hypotenuse x + y = 20 the big triangle is not listed.
    EXPECT_FALSE(world.CellHasTriangle(0, world.CellOf({14, 14, 0})));
    // Cell lines run at x and y = 38, 42, 46 (the grid starts at -10).
    EXPECT_TRUE(world.CellHasTriangle(1, world.CellOf({40, 40, 0})));
    EXPECT_TRUE(world.CellHasTriangle(1, world.CellOf({44, 40, 0})));
    EXPECT_FALSE(world.CellHasTriangle(1, world.CellOf({40, 44, 0})));
    EXPECT_EQ(CellCountWithTriangle(world, 1), 4);
    for (int32_t i = 0; i < world.GetCellsX(); ++i)
        for (int32_t j = 0; j < world.GetCellsY(); ++j)
            EXPECT_EQ(world.GetCell({i, j}).count, int32_t(world.GetCell({i, j}).triangles.size()));
}

// A triangle is tried in the cells from one before its lowest corner cell up to its highest
// corner cell. A flat triangle along a cell line overlaps every cell that touches the line, so
// the range alone decides where it is listed.
TEST(PPhysicWorldGrid, TrianglesAreTriedUpToTheirHighestCornerCell)
{
    const struct
    {
        const char* what;
        Vector3 a, b, c;
        std::vector<CPCellIndex> cells;
    } cases[] = {
        {"flat along y = 0", {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {{0, 0}}},
        {"flat along x = 0", {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {{0, 0}}},
        {"flat along y = 4", {5, 4, 0}, {6, 4, 0}, {7, 4, 0}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {"inside one cell", {5, 5, 0}, {7, 5, 0}, {5, 7, 0}, {{1, 1}}},
    };
    for (const auto& c : cases)
    {
        CPPhysicWorld world;
        ASSERT_TRUE(OneTriangle(c.a, c.b, c.c).BuildInto(world)) << c.what;
        std::vector<CPCellIndex> listed;
        for (int32_t i = 0; i < world.GetCellsX(); ++i)
            for (int32_t j = 0; j < world.GetCellsY(); ++j)
                if (world.CellHasTriangle(0, {i, j}))
                    listed.push_back({i, j});
        std::sort(listed.begin(), listed.end(), [](const CPCellIndex& l, const CPCellIndex& r)
                  { return l.j != r.j ? l.j < r.j : l.i < r.i; });
        EXPECT_EQ(listed, c.cells) << c.what;
    }
}

TEST(PPhysicWorldGrid, IndicesOutsideTheVertexTableAreLeftOut)
{
    CPPhysicWorld world;
    Mesh mesh;
    mesh.Add({0, 0, 0}, {4, 0, 0}, {0, 4, 0});
    mesh.indices.insert(mesh.indices.end(), {0, 1, 9}); // vertex 9 does not exist
    mesh.indices.push_back(2);                          // a trailing partial triangle
    mesh.BuildInto(world);

    ASSERT_EQ(world.GetGroundTriangles().size(), 2u);
    EXPECT_EQ(world.GetGroundTriangles()[1].indices[0], -1);
    EXPECT_EQ(CellCountWithTriangle(world, 1), 0);
    EXPECT_GT(CellCountWithTriangle(world, 0), 0);
}

TEST(PPhysicWorldGrid, CellsClampAndHeightsComeFromTheNearestVertex)
{
    CPPhysicWorld world;
    EXPECT_FLOAT_EQ(world.GetGroundHeight({1, 1, 0}), 0.0f); // no grid at all
    Mesh mesh;
    mesh.Add({0, 0, 1}, {8, 0, 2}, {0, 8, 3});
    mesh.BuildInto(world);

    const struct
    {
        Vector3 point;
        CPCellIndex cell;
    } cells[] = {
        {{-1000, -1000, 0}, {0, 0}},
        {{1e30f, 1e30f, 0}, {world.GetCellsX() - 1, world.GetCellsY() - 1}},
        {{std::nanf(""), 5, 0}, {0, 1}},
        {{5, 1, 0}, {1, 0}},
    };
    for (const auto& c : cells)
        EXPECT_EQ(world.CellOf(c.point), c.cell);

    EXPECT_FLOAT_EQ(world.GetGroundHeight({7, 0.5f, 0}), 2.0f);
    EXPECT_FLOAT_EQ(world.GetGroundHeight({0.5f, 3, 0}), 1.0f);
    EXPECT_FLOAT_EQ(world.GetGroundHeight({40, 40, 0}), 0.0f); // a cell without triangles
}

class PPhysicWorldTest : public cartest::CarTest
{
};

TEST_F(PPhysicWorldTest, MakesTheLevelSimulator)
{
    kit::Simulator* sim = world.GetSimulator();
    ASSERT_NE(sim, nullptr);
    EXPECT_FLOAT_EQ(sim->GetGravity().z, -9.8f);
    EXPECT_FLOAT_EQ(sim->GetMaterial(0).friction, 0.2f);
    EXPECT_FLOAT_EQ(sim->GetMaterial(1).friction, 0.2f);
    EXPECT_EQ(sim->GetCollisionTable().Get(0, -1), kit::kResponseImpulseCallback);
    EXPECT_EQ(sim->GetCollisionTable().Get(0, 0), kit::kResponseImpulseCallback);
    EXPECT_EQ(world.GetPriority(), 400);
}

TEST_F(PPhysicWorldTest, TheLoadedGroundPartBuildsTheGridTheShadowsLieOn)
{
    CPGameObject ground("ground");
    auto* part = new CPRenderObject(&ground); // the object owns it
    std::vector<CPVertex> corners(3);
    corners[1].position = {8, 0, 0};
    corners[2].position = {0, 8, 0};
    part->SetGeometry(corners, {0, 1, 2});
    ground.SetDrawable(CPRef(part), CPGameObject::kMeshNode);
    ground.SetPosition({100, 0, -2});
    ground.UpdateTransforms();

    ASSERT_TRUE(world.BuildGroundGrid(CPRef(part)));
    ASSERT_EQ(world.GetGroundTriangles().size(), 1u);
    EXPECT_FLOAT_EQ(world.GetGroundVertices()[1].x, 108.0f);
    EXPECT_FLOAT_EQ(world.GetGroundVertices()[1].z, -2.0f);
    EXPECT_TRUE(world.CellHasTriangle(0, world.CellOf({101, 1, 0})));
    // The render manager's shadows read the world's own tables, until the level goes.
    EXPECT_EQ(render.GetShadowGround().vertices.data(), world.GetGroundVertices().data());
    EXPECT_EQ(render.GetShadowGround().triangles.size(), 1u);
    world.AddGroundMesh(CPRef(part));
    EXPECT_EQ(world.GetGroundMeshes().size(), 1u);
    world.Destroy();
    EXPECT_TRUE(render.GetShadowGround().vertices.empty());
    EXPECT_TRUE(render.GetShadowGround().triangles.empty());
    EXPECT_TRUE(world.GetGroundMeshes().empty()) << "the level's meshes go with it";

    // A ground refused for its size leaves the shadows nothing to lie on either.
    ASSERT_TRUE(world.BuildGroundGrid(CPRef(part)));
    ground.SetPosition({3e5f, 0, 0});
    ground.UpdateTransforms();
    corners[1].position = {-6e5f, 0, 0};
    part->SetGeometry(corners, {0, 1, 2});
    EXPECT_FALSE(world.BuildGroundGrid(CPRef(part)));
    EXPECT_TRUE(render.GetShadowGround().vertices.empty());
    EXPECT_TRUE(world.GetGroundTriangles().empty());

    // Anything but a mesh part leaves no ground.
    world.BuildGroundGrid(CPRef(&ground));
    EXPECT_TRUE(world.GetGroundTriangles().empty());
    EXPECT_EQ(world.GetCellsX(), 10);
}

TEST_F(PPhysicWorldTest, AttachGivesBodiesByMass)
{
    CPGameObject crate("crate"), post("post"), bare("bare");
    auto* crateData = new CPPhysicData(&crate);
    crateData->SetBoxMass(1, 1, 1, 5);
    crateData->AddBoxGeometry({}, {0, 0, 0, 1}, 1, 2, 3, 5);
    crateData->AddBoxGeometry({}, {0, 0, 0, 1}, 1, 1, 1, 5);
    crateData->geometries.back().kind = 7; // neither box nor cylinder
    crate.SetPhysicData(CPRef(crateData));
    auto* postData = new CPPhysicData(&post);
    postData->SetBoxMass(1, 1, 1, -1);
    postData->AddCylinderGeometry({}, {0, 0, 0, 1}, 0.6f, 0.4f, -1);
    post.SetPhysicData(CPRef(postData));
    post.SetPosition({3, 4, 5});
    post.SetRotation({0, 0, 0, 0}); // a zero turn is taken as none

    world.AttachObject(CPRef(&crate), 0, 0);
    world.AttachObject(CPRef(&post), 1, 0);
    world.AttachObject(CPRef(&bare), 1, 0);

    ASSERT_NE(crateData->rigidBody, nullptr);
    EXPECT_EQ(crateData->animatedBody, nullptr);
    EXPECT_EQ(crateData->active, 0);
    EXPECT_EQ(ObjectOfBody(crateData->rigidBody), &crate);
    // Box edges go over as (a, c, b); an unknown kind gets a geometry without a shape.
    const Vector3 edges = crateData->geometries[0].geometry->GetBoxSize();
    EXPECT_EQ(edges.y, 3.0f);
    EXPECT_EQ(edges.z, 2.0f);
    EXPECT_EQ(crateData->geometries[1].geometry->GetKind(), kit::Geometry::Kind::None);

    ASSERT_NE(postData->animatedBody, nullptr);
    EXPECT_EQ(postData->rigidBody, nullptr);
    EXPECT_FLOAT_EQ(postData->animatedBody->GetPos().z, 5.0f);
    EXPECT_FLOAT_EQ(postData->animatedBody->GetRotation().w, 1.0f);
    EXPECT_FLOAT_EQ(postData->geometries[0].geometry->GetCylinderDiameter(), 0.6f);
    EXPECT_FLOAT_EQ(postData->geometries[0].geometry->GetCylinderHeight(), 0.4f);

    // Attaching again makes no second body.
    kit::RigidBody* first = crateData->rigidBody;
    world.AttachObject(CPRef(&crate), 0, 0);
    EXPECT_EQ(crateData->rigidBody, first);
    world.Destroy();
}

TEST_F(PPhysicWorldTest, ReleasedBodiesAreParkedDeeperEachTime)
{
    std::vector<std::unique_ptr<CPGameObject>> objects;
    std::vector<CPPhysicData*> data;
    for (int i = 0; i < 3; ++i)
    {
        objects.push_back(std::make_unique<CPGameObject>("crate"));
        auto* d = new CPPhysicData(objects.back().get());
        d->SetBoxMass(1, 1, 1, 1);
        d->AddBoxGeometry({}, {0, 0, 0, 1}, 1, 1, 1, 1);
        objects.back()->SetPhysicData(CPRef(d));
        world.AttachObject(CPRef(objects.back().get()), 1, 0);
        data.push_back(d);
    }
    const float expected[] = {-1000.0f, -1500.0f, -2000.0f};
    for (int i = 0; i < 3; ++i)
    {
        kit::RigidBody* body = data[size_t(i)]->rigidBody;
        data[size_t(i)]->RemoveBody(); // through the releaser the world installed
        EXPECT_EQ(data[size_t(i)]->rigidBody, nullptr);
        EXPECT_FLOAT_EQ(body->GetPos().z, expected[i]);
        EXPECT_FALSE(body->Active());
    }
    EXPECT_FLOAT_EQ(world.GetParkDepth(), -2500.0f);
    EXPECT_EQ(world.GetReleasedBodies().size(), 3u);

    // A second release finds no body and changes nothing.
    data[0]->RemoveBody();
    EXPECT_FLOAT_EQ(world.GetParkDepth(), -2500.0f);
    world.Destroy();
}

TEST_F(PPhysicWorldTest, GroundQueryListsTheCellsAroundTheBody)
{
    CPGameObject crate("crate");
    auto* data = new CPPhysicData(&crate);
    data->SetBoxMass(1, 1, 1, 1);
    data->AddBoxGeometry({}, {0, 0, 0, 1}, 1, 1, 1, 1);
    crate.SetPhysicData(CPRef(data));
    world.AttachObject(CPRef(&crate), 1, 0);

    // A box inside one cell: the triangles of the 3 x 3 cells around it, cell by cell.
    kit::GroundQueryResult result;
    world.QueryGround({1.2f, 1.2f, 0}, {1.8f, 1.8f, 1}, *data->rigidBody, result);
    const CPCellIndex centre = world.CellOf({1.5f, 1.5f, 0});
    std::vector<int32_t> expected = world.GetCell(centre).triangles;
    for (int32_t i = centre.i - 1; i <= centre.i + 1; ++i)
        for (int32_t j = centre.j - 1; j <= centre.j + 1; ++j)
            if (!(CPCellIndex{i, j} == centre))
                for (int32_t t : world.GetCell({i, j}).triangles)
                    expected.push_back(t);
    EXPECT_EQ(std::vector<int32_t>(result.candidates, result.candidates + result.candidateCount),
              expected);
    EXPECT_EQ(data->groundCandidateCount, result.candidateCount);
    EXPECT_EQ(result.triangleCount, int32_t(world.GetGroundTriangles().size()));
    EXPECT_EQ(result.vertexCount, int32_t(world.GetGroundVertices().size()));

    // A body over the whole ground needs more cells than 45 and more triangles than the
    // buffer holds: the list ends with the last cell that fits.
    world.QueryGround({-60, -60, 0}, {60, 60, 1}, *data->rigidBody, result);
    EXPECT_LT(result.candidateCount, CPPhysicData::kGroundCandidateCapacity);
    EXPECT_GT(result.candidateCount, CPPhysicData::kGroundCandidateCapacity - 20);
    world.Destroy();
}
TEST_F(PPhysicWorldTest, ALevelTornDownAndBuiltAgainLeavesNothingBehind)
{
    const size_t liveSounds = GetLiveSounds().size();
    for (int level = 0; level < 2; ++level)
    {
        world.Create();
        CPPlayer* player = BuildCar({0, 0, 1.2f});
        CPPlayer* opponent = BuildCar({10, 0, 1.2f});
        Attach(player, 1);
        Attach(opponent, 0);
        EXPECT_EQ(GetLiveSounds().size(), liveSounds + 3);
        Step(10);

        world.Destroy();
        EXPECT_EQ(world.GetSimulator(), nullptr);
        EXPECT_TRUE(world.GetCars().empty());
        EXPECT_EQ(GetLiveSounds().size(), liveSounds);
        for (CPPlayer* car : {player, opponent})
        {
            EXPECT_EQ(car->GetCarObject(), nullptr);
            EXPECT_EQ(DataOf(car)->rigidBody, nullptr);
            EXPECT_EQ(DataOf(car)->controller, nullptr);
            EXPECT_EQ(DataOf(car)->geometries[0].geometry, nullptr);
        }
        EXPECT_FALSE(world.IsActive(player));
        // Stepping a torn-down world does nothing.
        FrameStep = 0.1f;
        world.Update();
        world.BuildGroundGrid(ground.vertices.data(), int32_t(ground.vertices.size()),
                              ground.indices.data(), int32_t(ground.indices.size()),
                              plat::Matrix::Identity());
    }
}

TEST_F(PPhysicWorldTest, ACarOutlivesNeitherItsParticipantNorItsBody)
{
    CPPlayer* player = BuildCar({0, 0, 1.2f});
    Attach(player, 1);
    EXPECT_EQ(world.GetCars().size(), 1u);
    // Taken out of the race: the body is parked and the car's steps find none.
    DataOf(player)->RemoveBody();
    CPCar* car = player->GetCarObject();
    car->ControlStep(nullptr, 1.0f / 60.0f);
    DataOf(player)->SetupBody();
    Step(5);
    players.clear();
    EXPECT_TRUE(world.GetCars().empty());
}

TEST_F(PPhysicWorldTest, TheProcessStepsInFixedSteps)
{
    CPPlayer* player = BuildCar({0, 0, 3.0f});
    Attach(player);
    kit::RigidBody* body = DataOf(player)->rigidBody;
    FrameStep = 1.0f / 120.0f;
    world.Update();
    EXPECT_FLOAT_EQ(body->GetPos().z, 3.0f); // half a step waits
    world.Update();
    EXPECT_LT(body->GetPos().z, 3.0f);
    // A very slow frame is cut to a few steps.
    FrameStep = 10.0f;
    const float before = body->GetPos().z;
    world.Update();
    EXPECT_GT(body->GetPos().z, before - 2.0f);
}
} // namespace
