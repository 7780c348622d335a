/*
 * Checks the ring of vertex and index buffer pairs: locking, appending geometry, finding it again
 * and starting over. A pair is locked, parts are added in world space with their indices shifted
 * to where their vertices landed, and unlocking moves the ring to the next pair. Geometry is
 * accepted only while a pair is locked, and only if it fits both the locked room and the range of
 * 16-bit indices. A part can be placed once until Restart forgets all placements.
 */
#include "SceneFixture.h"

#include "platform/gfx/Buffer.h"

using VertexRingTest = SceneTest;

TEST_F(VertexRingTest, UnlockMovesToTheNextPairAndWrapsToTheFirst)
{
    CPIVertexBuffer three(&device, 3, 64, 64);
    std::vector<int32_t> locked;
    for (int i = 0; i < 4; ++i)
    {
        // Counts of 0 lock the whole buffers, and -1 takes the pair whose turn it is.
        ASSERT_TRUE(three.Lock(0, 0, true, -1));
        locked.push_back(three.GetLastLockedPair());
        EXPECT_FALSE(three.Lock(0, 0, true, -1)) << "a second lock while locked";
        ASSERT_TRUE(three.Unlock(true));
        EXPECT_FALSE(three.Unlock(true)) << "an unlock while not locked";
    }
    // Four rounds over three pairs: the fourth lands on pair 0 again. The refused second locks and
    // unlocks do not advance the ring.
    EXPECT_EQ(locked, (std::vector<int32_t>{0, 1, 2, 0}));
    EXPECT_EQ(three.GetVertexBuffer(1)->GetLastLockFlags(),
              plat::kLockNoSysLock | plat::kLockDiscard);
}

TEST_F(VertexRingTest, LocksOutsideTheRingAreRefused)
{
    CPIVertexBuffer two(&device, 2, 64, 96);
    struct Case
    {
        const char* name;
        int32_t vertices, indices, pair;
    };
    // Each case breaks one limit: this ring has pairs 0 and 1, with 64 vertices and 96 indices in
    // each.
    const Case refused[] = {{"pair below -1", 0, 0, -2},
                            {"pair past the last", 0, 0, 2},
                            {"more vertices than a buffer holds", 65, 0, 0},
                            {"more indices than a buffer holds", 0, 97, 0},
                            {"negative count", -1, 0, 0}};
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(two.Lock(c.vertices, c.indices, true, c.pair));
        EXPECT_FALSE(two.IsLocked());
    }
    // The exact limits are still allowed, and a pair can be asked for by number.
    EXPECT_TRUE(two.Lock(64, 96, true, 1));
    EXPECT_EQ(two.GetLastLockedPair(), 1);

    // No pair at all: nothing to lock, and unlocking cannot divide by the pair count.
    CPIVertexBuffer none(&device, 0, 64, 64);
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(none.Lock(0, 0, true, -1));
    EXPECT_FALSE(none.Unlock(true));
}

TEST_F(VertexRingTest, AFailedLockLeavesNothingLockedAndTakesNoGeometry)
{
    CPGameObject* object = Mesh("quad", Material(1));
    CPIVertexBuffer one(&device, 1, 64, 64);

    device.FailNext(plat::GfxOp::LockIndexBuffer);
    EXPECT_FALSE(one.Lock(0, 0, true, -1));
    EXPECT_FALSE(one.IsLocked());
    // When only the index buffer fails, the vertex buffer must not stay locked, or the pair would
    // be half open.
    EXPECT_FALSE(one.GetVertexBuffer(0)->IsLocked());
    EXPECT_FALSE(one.AddGeometry(PartOf(object)));
    EXPECT_EQ(one.GetNextVertex(), 0);

    device.FailNext(plat::GfxOp::LockVertexBuffer);
    EXPECT_FALSE(one.Lock(0, 0, true, -1));
    EXPECT_FALSE(one.GetIndexBuffer(0)->IsLocked());
    // FailNext affects a single call, so this lock shows that the ring still works after both
    // failures.
    EXPECT_TRUE(one.Lock(0, 0, true, -1));
}

TEST_F(VertexRingTest, AppendedGeometryIsPlacedOnceWithItsBaseIndex)
{
    CPMaterial* m = Material(1);
    CPGameObject* first = Mesh("first", m, Square(1.0f));
    CPGameObject* second = Mesh("second", m, Square(2.0f), kSquareIndices, {10.0f, 0.0f, 0.0f});
    CPGameObject* empty = Mesh("empty", m, {}, {});
    CPIVertexBuffer one(&device, 1, 64, 64);
    ASSERT_TRUE(one.Lock(0, 0, true, -1));

    EXPECT_TRUE(one.AddGeometry(PartOf(first)));
    EXPECT_TRUE(one.AddGeometry(PartOf(second)));
    EXPECT_FALSE(one.AddGeometry(PartOf(second))) << "placed twice";
    EXPECT_FALSE(one.AddGeometry(PartOf(empty))) << "no vertices";
    EXPECT_EQ(one.FindPlacement(PartOf(empty)), nullptr);
    ASSERT_NE(one.FindPlacement(PartOf(second)), nullptr);
    // The first square took vertices 0 to 3 and indices 0 to 5, so the second starts at 4 and 6.
    EXPECT_EQ(one.FindPlacement(PartOf(second))->firstVertex, 4);
    EXPECT_EQ(one.FindPlacement(PartOf(second))->firstIndex, 6);
    // Two squares make 8 vertices and 12 indices; the two refused parts moved neither count.
    EXPECT_EQ(one.GetNextVertex(), 8);
    EXPECT_EQ(one.GetIndicesWritten(), 12);
    ASSERT_TRUE(one.Unlock(true));

    const auto* vertices = reinterpret_cast<const CPVertex*>(one.GetVertexBuffer(0)->Data().data());
    const auto* indices = reinterpret_cast<const uint16_t*>(one.GetIndexBuffer(0)->Data().data());
    // Vertex 5 is corner 1 of the second square: 10 + 2 = 12.
    EXPECT_EQ(vertices[5].position.x, 12.0f) << "world space of the second square";
    // The second square's indices 0, 1, 2, 0, 2, 3 are raised by its first vertex, 4.
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 12),
              (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
}

TEST_F(VertexRingTest, GeometryBeyondTheLockedRoomOrSixteenBitIndicesIsRefused)
{
    CPMaterial* m = Material(1);
    CPGameObject* square = Mesh("square", m);
    CPIVertexBuffer small(&device, 1, 6, 64);
    ASSERT_TRUE(small.Lock(0, 0, true, -1));
    EXPECT_TRUE(small.AddGeometry(PartOf(square)));
    // Of 6 vertices 4 are taken, so another square does not fit, although there are indices
    // enough.
    EXPECT_FALSE(small.HasRoom(4, 6)) << "two vertices left";
    EXPECT_FALSE(small.AddGeometry(PartOf(Mesh("more", m))));
    small.Unlock(true);

    // Only the locked part of the buffer counts.
    CPIVertexBuffer partial(&device, 1, 64, 64);
    // Only 3 vertices are locked, so a square with 4 is refused even though the buffer holds 64.
    ASSERT_TRUE(partial.Lock(3, 0, true, -1));
    EXPECT_FALSE(partial.AddGeometry(PartOf(square)));
    partial.Unlock(true);

    // A base index past 65535 would wrap onto the first vertices.
    std::vector<CPVertex> many(kMaxIndexedVertices - 2);
    CPGameObject* big = Mesh("big", m, many, {0, 1, 2});
    // The buffer has 8 vertices more than indices can reach, so it is the index range that refuses
    // the square here, not the room.
    CPIVertexBuffer wide(&device, 1, kMaxIndexedVertices + 8, 64);
    ASSERT_TRUE(wide.Lock(0, 0, true, -1));
    EXPECT_TRUE(wide.AddGeometry(PartOf(big)));
    EXPECT_FALSE(wide.HasRoom(4, 6));
    EXPECT_FALSE(wide.AddGeometry(PartOf(square)));
    // Two more vertices end exactly at kMaxIndexedVertices, which is still allowed.
    EXPECT_TRUE(wide.HasRoom(2, 6));
}

TEST_F(VertexRingTest, EveryPartIsFoundUntilTheRingStartsOverHoweverManyItHolds)
{
    CPMaterial* m = Material(1);
    std::vector<IPRenderable*> parts;
    for (int i = 0; i < 300; ++i)
        parts.push_back(PartOf(Mesh("part" + std::to_string(i), m)));
    // Holds exactly 300 squares, so every placement must follow the one before without a gap.
    CPIVertexBuffer one(&device, 1, 4 * 300, 6 * 300);

    // Placed in order, then again from the last after starting over: each found where it went.
    for (const bool reversed : {false, true})
    {
        SCOPED_TRACE(reversed ? "after starting over, from the last" : "first round");
        one.Restart();
        ASSERT_TRUE(one.Lock(0, 0, true, -1));
        for (int i = 0; i < 300; ++i)
            ASSERT_TRUE(one.AddGeometry(parts[size_t(reversed ? 299 - i : i)]));
        for (int i = 0; i < 300; ++i)
        {
            const CPPlacement* placement = one.FindPlacement(parts[size_t(i)]);
            ASSERT_NE(placement, nullptr);
            // The reversed round puts part 0 at vertex 4 * 299 = 1196 and part 299 at 0, so a
            // placement left over from the first round would show up as wrong.
            EXPECT_EQ(placement->firstVertex, 4 * (reversed ? 299 - i : i));
            EXPECT_EQ(placement->part, parts[size_t(i)]);
        }
        EXPECT_FALSE(one.AddGeometry(parts[150])) << "placed twice";
        ASSERT_TRUE(one.Unlock(true));
    }
    // Restart alone must forget the placements, with no new lock after it.
    one.Restart();
    for (IPRenderable* part : parts)
        EXPECT_EQ(one.FindPlacement(part), nullptr);
    EXPECT_TRUE(one.GetPlacements().empty());
}
