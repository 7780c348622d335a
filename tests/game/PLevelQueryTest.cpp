/*
 * Puts boxes at known places in a level's car slots, object lists, grid and spatial tree, then
 * checks what the ray, car, sphere and collision-box queries return. The fixture builds a fresh
 * level for each test, and its helpers create the boxes, subdivide the tree and turn query results
 * into names that a table can hold. The player car is shared by most of the queries: the object
 * lists and the grid are searched near it, while the tree is reached wherever the query lies. The
 * remaining tests fix how positions map to grid cells, when a heading counts as backwards, and
 * what the queries answer once the level has been stopped.
 */
#include "game/PLevel.h"

#include "core/PRayQuery.h"
#include "game/PLevelBranch.h"
#include "game/PSpline.h"
#include "tests/Render/SceneFixture.h"
#include "tests/game/PathFixture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using Names = std::vector<std::string>;

// A level with hand-placed boxes: a player car, computer cars, placed and further objects and
// a spatial tree, over the render test's managers.
class LevelQueryTest : public SceneTest
{
  protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        level = std::make_unique<CPLevel>();
        material = Material(1);
    }
    void TearDown() override
    {
        // The level refers to objects that the base fixture made, so it goes first, while those
        // objects still exist.
        level.reset();
        SceneTest::TearDown();
    }

    // An object drawn and picked as a box of half size `half` around `position`.
    CPGameObject* Solid(const std::string& name, plat::Vector3 position, float half = 1.0f)
    {
        CPGameObject* object = Mesh(name, material, Square(1.0f), kSquareIndices, position);
        const CPBoundingBox box(plat::Vector3{}, plat::Vector3{half, half, half});
        // The box is centred on the object's own origin and given both to the node and to the
        // collision list, so the same shape serves drawing and picking. UpdateTransforms comes
        // last because the position must be set before the world placement can follow it.
        object->CopyNodeTransform(box);
        object->GetCollisionBoxes().push_back(box);
        object->SetPosition(position);
        object->UpdateTransforms();
        return object;
    }

    // Replaces the level's tree. The objects are handed over first and then divided from depth 0,
    // so an object created after this call is not in the tree.
    void BuildTree(const std::vector<CPGameObject*>& objects)
    {
        level->branchTree = std::make_unique<CPLevelBranch>();
        level->branchTree->SetObjects(std::vector<CPRef>(objects.begin(), objects.end()));
        level->branchTree->Subdivide(0);
    }

    // `direction` is expected to have length 1, so that `length` is a distance in world units:
    // from x = 20 along {1, 0, 0} with length 5 the segment ends at x = 25.
    static CPRayQuery Segment(plat::Vector3 start, plat::Vector3 direction, float length)
    {
        CPRayQuery query;
        query.start = start;
        query.direction = direction;
        query.distance = length;
        return query;
    }

    // A query without a hit gives the empty string, so a table can write "" for a miss and compare
    // hits and misses in the same way.
    static std::string HitName(const CPRayQuery& query)
    {
        const auto* object = query.hitObject.As<CPGameObject>();
        return object ? object->GetName() : "";
    }

    // Sorting makes the comparison independent of the order in which the sources were searched.
    // Duplicates are kept, so an object reported twice fails the test.
    static Names Sorted(const std::vector<CPRef>& found)
    {
        Names names;
        for (const CPRef& object : found)
            names.push_back(object.As<CPGameObject>()->GetName());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::unique_ptr<CPLevel> level;
    CPMaterial* material = nullptr;
};
} // namespace

// The boxes have half size 1, so a ray from the left meets the player car at x = -1 and the placed
// object at x = 4. TracePlayerRay passes through the player car and reports the object behind it,
// while TraceRay reports the car itself. The nearest hit wins, whichever source it comes from.
TEST_F(LevelQueryTest, RaysMeetTheTreeThePlayerCarAndTheListsNearIt)
{
    CPGameObject* player = Solid("player", {0, 0, 0});
    level->playerCar = player;
    level->placedObjects = {Solid("placed", {5, 0, 0})};
    level->queryObjects = {Solid("further", {-5, 0, 0})};
    BuildTree({Solid("tree", {40, 0, 0})});

    struct Case
    {
        const char* what;
        plat::Vector3 start, direction;
        float length;
        const char* playerRayHit; // TracePlayerRay
        const char* rayHit;       // TraceRay
        // On a miss this is the far end of the segment, so the end point is usable whether or not
        // something was hit.
        float end;                // x of the end point written by TraceRay
    };
    const Case cases[] = {
        {"through the player car from the left",
         {-3, 0, 0},
         {1, 0, 0},
         100,
         "placed",
         "player",
         -1},
        {"from behind the further object", {-20, 0, 0}, {1, 0, 0}, 100, "further", "further", -6},
        {"out to the tree only", {20, 0, 0}, {1, 0, 0}, 100, "tree", "tree", 39},
        {"short of everything", {20, 0, 0}, {1, 0, 0}, 5, "", "", 25},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CPRayQuery playerRay = Segment(c.start, c.direction, c.length);
        EXPECT_EQ(level->TracePlayerRay(playerRay), *c.playerRayHit != '\0');
        EXPECT_EQ(HitName(playerRay), c.playerRayHit);

        // A trace writes its result into the query, so the second trace gets a new one.
        CPRayQuery ray = Segment(c.start, c.direction, c.length);
        EXPECT_EQ(level->TraceRay(ray), *c.rayHit != '\0');
        EXPECT_EQ(HitName(ray), c.rayHit);
        EXPECT_NEAR(ray.hitPoint.x, c.end, 1e-3f);
    }
}

// The placed box lies right on the segment in both halves, and only the player car's distance from
// the segment changes. At 50 units the list is not searched and the ray runs to its end at -10 +
// 30 = 20; at 9.5 units the same box is hit.
TEST_F(LevelQueryTest, ListsAreSkippedWhenThePlayerCarIsFarFromTheSegment)
{
    level->playerCar = Solid("player", {0, 50, 0});
    level->placedObjects = {Solid("placed", {5, 0, 0})};
    CPRayQuery query = Segment({-10, 0, 0}, {1, 0, 0}, 30);
    EXPECT_FALSE(level->TraceRay(query));
    EXPECT_NEAR(query.hitPoint.x, 20.0f, 1e-4f);

    level->playerCar = Solid("player2", {0, 9.5f, 0});
    query = Segment({-10, 0, 0}, {1, 0, 0}, 30);
    EXPECT_TRUE(level->TraceRay(query));
    EXPECT_EQ(HitName(query), "placed");
}

// The order of the list decides here, not the distance: "far" at x = 20 stands before "near" at x
// = 10 and is reported. The active car at x = 2 is nearer than both but is tried only after the
// computer cars.
TEST_F(LevelQueryTest, CarTraceStopsAtTheFirstComputerCarHit)
{
    CPGameObject* active = Solid("active", {2, 0, 0});
    level->activeCar = active;
    level->cars = {Solid("miss", {0, 30, 0}), Solid("far", {20, 0, 0}), Solid("near", {10, 0, 0})};
    CPRayQuery query = Segment({0, 0, 0}, {1, 0, 0}, 100);
    EXPECT_TRUE(level->TraceCars(query));
    EXPECT_EQ(HitName(query), "far");

    // With just the missed car left in the list, the trace falls through to the active car.
    level->cars = {level->cars[0]};
    query = Segment({0, 0, 0}, {1, 0, 0}, 100);
    EXPECT_TRUE(level->TraceCars(query));
    EXPECT_EQ(HitName(query), "active");
}

// Each source holds one object near the origin or near x = 300, so the names found tell which
// sources were searched. "far cell" is in the grid but never found, even with radius 1000, because
// grid cells are read around the player car and not around the sphere's centre.
TEST_F(LevelQueryTest, SphereQueryGathersAroundThePlayerCar)
{
    level->levelWidth = level->levelHeight = 3000;
    level->CreateGrid();
    level->playerCar = Solid("player", {0, 0, 0});
    level->placedObjects = {Solid("placed", {4, 0, 0})};
    level->queryObjects = {Solid("further", {300, 0, 0})};
    level->AddToGrid(Solid("cell", {0, 6, 0}));
    level->AddToGrid(Solid("far cell", {300, 6, 0}));
    BuildTree({Solid("tree", {300, -4, 0})});

    struct Case
    {
        plat::Vector3 centre;
        float radius;
        Names found;
    };
    const Case cases[] = {
        // Around the player car: everything near it.
        {{0, 0, 0}, 6, {"cell", "placed", "player"}},
        // Far away: the tree and the further objects, never the grid around the player car.
        {{300, 0, 0}, 6, {"further", "tree"}},
        {{300, 0, 0}, 1000, {"cell", "further", "placed", "player", "tree"}},
    };
    for (const Case& c : cases)
    {
        std::vector<CPRef> found;
        level->QueryGridSphere(c.centre, c.radius, found);
        EXPECT_EQ(Sorted(found), c.found);
    }
}

// The cells within 10 of the player car, cut to the grid: a car on the border still reaches the
// border cells, a car far enough outside reaches none.
TEST_F(LevelQueryTest, SphereQueryCellsAroundAPlayerCarOnOrOffTheGrid)
{
    // A width of 3000 gives 300 cells of 10 units, starting at -1500. An object at -1495 is
    // therefore in cell 0 and one at 1495 in cell 299, the two border cells.
    level->levelWidth = level->levelHeight = 3000;
    level->CreateGrid();
    for (const auto& [name, at] : std::vector<std::pair<const char*, plat::Vector3>>{
             {"middle", {0, 5, 0}},
             {"west", {-1495, 0, 0}},
             {"east", {1495, 0, 0}},
             {"south", {0, -1495, 0}},
             {"north", {0, 1495, 0}}})
        level->AddToGrid(Solid(name, at));

    struct Case
    {
        plat::Vector3 player;
        Names found;
    };
    const Case cases[] = {
        {{0, 0, 0}, {"middle", "player"}},
        // On each border.
        {{-1500, 0, 0}, {"player", "west"}},
        {{1500, 0, 0}, {"east", "player"}},
        {{0, -1500, 0}, {"player", "south"}},
        {{0, 1500, 0}, {"north", "player"}},
        // 15 outside on the low side: the nearer end still truncates to the border cell.
        {{-1515, 0, 0}, {"player", "west"}},
        // Beyond each side: no cell at all.
        {{-1530, 0, 0}, {"player"}},
        {{1530, 0, 0}, {"player"}},
        {{0, -1530, 0}, {"player"}},
        {{0, 1530, 0}, {"player"}},
        {{0, 1e30f, 0}, {"player"}},
    };
    for (const Case& c : cases)
    {
        level->playerCar = Solid("player", c.player);
        std::vector<CPRef> found;
        // The sphere is large enough to take in any candidate, even the player car at 1e30, so the
        // result depends on the choice of cells alone.
        level->QueryGridSphere({0, 0, 0}, 1e31f, found);
        EXPECT_EQ(Sorted(found), c.found) << c.player.x << ", " << c.player.y;
    }
}

// The cell count along an axis is the extent divided by 10, truncated and held between 1 and
// kMaxGridCells: 25 gives 2. A position is shifted by half the extent before the division, so y =
// 25 in a depth of 3000 falls in row 1525 / 10 = 152. Positions outside go to the nearest border
// cell, and a NaN coordinate goes to cell 0.
TEST_F(LevelQueryTest, GridFilesObjectsInTheirCellsAndClampsTheRest)
{
    struct Case
    {
        float width, depth;
        int32_t columns, rows;
        plat::Vector3 position;
        int32_t ix, iy;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {3000, 3000, 300, 300, {0, 0, 0}, 150, 150},
        {3000, 3000, 300, 300, {-1510, 1499, 0}, 0, 299},
        {3000, 3000, 300, 300, {1e30f, -1e30f, 0}, 299, 0},
        {3000, 3000, 300, 300, {nan, 25, 0}, 0, 152},
        // A level of no extent still has its one cell.
        {0, 0, 1, 1, {7, 7, 0}, 0, 0},
        {nan, -40, 1, 1, {7, 7, 0}, 0, 0},
        {1e20f, 25, CPLevel::kMaxGridCells, 2, {0, 0, 0}, CPLevel::kMaxGridCells - 1, 1},
    };
    for (const Case& c : cases)
    {
        level->levelWidth = c.width;
        level->levelHeight = c.depth;
        level->CreateGrid();
        // These checks stop the test on a wrong size, because the cell lookup below would
        // otherwise index outside the vector.
        ASSERT_EQ(level->gridWidth, c.columns);
        ASSERT_EQ(level->gridHeight, c.rows);
        ASSERT_EQ(level->gridCells.size(), size_t(c.columns) * size_t(c.rows));
        CPGameObject* object = Node("o");
        object->SetPosition(c.position);
        level->AddToGrid(object);
        // Cells are stored column by column, so the index is column times the number of rows plus
        // row: cell (150, 150) of 300 rows is entry 45150.
        const auto& cell = level->gridCells[size_t(c.ix) * size_t(c.rows) + size_t(c.iy)];
        EXPECT_EQ(cell, std::vector<CPGameObject*>{object});
    }
}

// The half sizes 1, 2 and 3 identify the objects in the result. The tree receives the moving
// object first, yet the static one must come out first, and the object that is not collidable is
// left out.
TEST_F(LevelQueryTest, CollisionBoxesOfThePickableTreeObjects)
{
    CPGameObject* still = Solid("still", {0, 0, 0}, 1);
    CPGameObject* moving = Solid("moving", {10, 0, 0}, 2);
    moving->SetStaticTree(false);
    CPGameObject* ghost = Solid("ghost", {20, 0, 0}, 3);
    ghost->SetCollidable(false);
    BuildTree({moving, ghost, still});

    std::vector<CPBoundingBox> boxes;
    level->CollectCollisionBoxes(boxes);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].halfExtents.x, 1.0f) << "static objects first";
    EXPECT_EQ(boxes[1].halfExtents.x, 2.0f);

    // With this setting at 1 the same tree yields no boxes. The vector is emptied first so that
    // the earlier result cannot hide that.
    cfg::quadlevels = 1;
    boxes.clear();
    level->CollectCollisionBoxes(boxes);
    EXPECT_TRUE(boxes.empty());
}

// Only the difference between the two headings counts, taken without whole turns: 7 pi against 0
// is half a turn and so backwards, -pi/2 against 3 pi/2 is a full turn and so forwards. 1.57 is
// just under a quarter turn and still forwards. The reversed flag turns the track heading round,
// and headings that are NaN or infinite answer false.
TEST_F(LevelQueryTest, MovingBackwardsAgainstTheTrackHeading)
{
    struct Case
    {
        float track;
        bool reversed;
        float car;
        bool backwards;
    };
    const float kPi = 3.1415927f;
    const Case cases[] = {
        {0, false, kPi, true},
        {0, false, 1.57f, false},
        {0, true, kPi, false},
        {0, true, 0, true},
        {7 * kPi, false, 0, true},
        {-kPi / 2, false, 3 * kPi / 2, false},
        // Far outside one turn: the angle is brought back in one step.
        {1e30f, false, std::numeric_limits<float>::quiet_NaN(), false},
        {std::numeric_limits<float>::infinity(), false, 0, false},
    };
    for (const Case& c : cases)
    {
        level->trackHeading = c.track;
        level->reversed = c.reversed;
        level->activeCarHeading = c.car;
        EXPECT_EQ(level->IsPlayerMovingBackwards(), c.backwards) << c.track << " " << c.car;
    }
}

// Fills the car slots, placed objects, grid, tree and centre path first, so that an empty answer
// after Stop means the level let go of them and not that there was nothing to find.
TEST_F(LevelQueryTest, EveryQueryIsSafeAfterStop)
{
    level->levelWidth = level->levelHeight = 3000;
    level->CreateGrid();
    CPGameObject* player = Solid("player", {0, 0, 0});
    level->playerCar = player;
    level->activeCar = player;
    level->placedObjects = {Solid("placed", {4, 0, 0})};
    level->cars = {Solid("car", {10, 0, 0})};
    level->AddToGrid(Solid("cell", {0, 6, 0}));
    BuildTree({Solid("tree", {20, 0, 0})});
    PathFiles files;
    level->centerPath = files.Load(PathFiles::Rectangle(0, 0, 105, 63), true);
    // This is a raw pointer into the centre path, so it must be cleared together with the path, as
    // checked below.
    level->activeCarLine = level->centerPath->GetFirstLine();

    // The second round stops a level that is already stopped, after ResumeExtraCars has set
    // raceRunning again, so Stop has to cope with empty members and still clear the flag.
    for (int round = 0; round < 2; ++round)
    {
        level->Stop();
        EXPECT_TRUE(level->stopped);
        EXPECT_FALSE(level->raceRunning);
        EXPECT_FALSE(level->GetCenterPath().IsValid());
        EXPECT_EQ(level->activeCarLine, nullptr);
        EXPECT_EQ(level->activeCar, nullptr);
        EXPECT_TRUE(level->gridCells.empty());

        for (auto trace : {&CPLevel::TracePlayerRay, &CPLevel::TraceRay, &CPLevel::TraceCars})
        {
            CPRayQuery query = Segment({-10, 0, 0}, {1, 0, 0}, 100);
            // Before Stop this segment, from x = -10 to 90, would have crossed the player car, the
            // placed object, the computer car and the tree object.
            EXPECT_FALSE((level.get()->*trace)(query));
        }
        std::vector<CPRef> found;
        level->QueryGridSphere({0, 0, 0}, 1000, found);
        EXPECT_TRUE(found.empty());
        // Without cells there is nowhere to file the object, and the call must leave the grid
        // empty rather than index into it.
        level->AddToGrid(player);
        EXPECT_TRUE(level->gridCells.empty());
        std::vector<CPBoundingBox> boxes;
        level->CollectCollisionBoxes(boxes);
        EXPECT_TRUE(boxes.empty());
        level->ResumeExtraCars();
        EXPECT_TRUE(level->raceRunning);
        EXPECT_FALSE(level->IsPlayerMovingBackwards());
    }
    EXPECT_FALSE(player->IsActive());
}
