/*
 * Draws whole frames through the draw pass and checks the calls and geometry recorded by the
 * device. Meshes are filed in the render list and grouped into batches by material; the pass then
 * copies them into a ring of buffers, or uses the static list's buffer or shared geometry, and
 * issues indexed draws. Shadows follow under a matrix filed in the same queue slot as the scene
 * camera. Each frame uses up what was filed, so objects must be added again before the next
 * DrawFrame. The device log keeps growing, which is why tests clear it before counting the calls
 * of a later frame.
 */
#include "SceneFixture.h"

#include "Render/PDrawPass.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PStaticGeometry.h"
#include "platform/gfx/Buffer.h"

#include <algorithm>

namespace
{
// The pointers lead into the device's own log, so they are good only until it is cleared or grows.
// Tests fetch them again after each ClearLog.
std::vector<const plat::DeviceCall*> CallsOf(const plat::Device& device, plat::CallKind kind)
{
    std::vector<const plat::DeviceCall*> found;
    for (const plat::DeviceCall& call : device.Calls())
        if (call.kind == kind)
            found.push_back(&call);
    return found;
}
} // namespace

class DrawPassTest : public SceneTest
{
  protected:
    // The log is cleared last, so calls made while the scene is set up do not count in the tests.
    // Draw data is captured because the tests look at vertices and indices as well as at the
    // calls.
    void SetUp() override
    {
        SceneTest::SetUp();
        Aim(camera, {0.0f, -10.0f, 5.0f});
        render->AddToRenderQueue(19, &camera);
        device.CaptureDrawData(true);
        device.ClearLog();
    }

    static void Aim(CPPerspectiveCamera& view, const plat::Vector3& eye)
    {
        view.eye = eye;
        view.up = {0.0f, 0.0f, 1.0f};
        view.fieldOfView = 1.0f;
        view.nearPlane = 0.1f;
        view.farPlane = 100.0f;
        // The fields above are written directly, so both matrices are marked stale before Update.
        view.viewDirty = view.projectionDirty = true;
        view.Update();
    }

    // Members: the render queue holds them until the fixture's render manager goes.
    CPPerspectiveCamera camera;
    CPPerspectiveCamera mirror;
};

// Two materials interleaved as a, b, a must give two batches: the first holds a1 and a2 with 4
// triangles, the second b1 with 2.
TEST_F(DrawPassTest, EachBatchIsOneIndexedDrawOfItsPartsFromTheRing)
{
    CPMaterial* a = Material(1);
    CPMaterial* b = Material(2);
    list->AddObject(Mesh("a1", a, Square(1.0f), kSquareIndices, {0, 0, 0}));
    list->AddObject(Mesh("b1", b, Square(1.0f), kSquareIndices, {5, 0, 0}));
    list->AddObject(Mesh("a2", a, Square(1.0f), kSquareIndices, {10, 0, 0}));

    CPDrawPass pass(*render);
    const CPDrawStats stats = pass.DrawFrame();
    EXPECT_EQ(stats.batches, 2);
    EXPECT_EQ(stats.draws, 2);
    EXPECT_EQ(stats.triangles, 6);
    EXPECT_EQ(stats.vertices, 12);

    const auto& draws = device.Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_TRUE(draws[0].indexed);
    EXPECT_EQ(draws[0].primitiveCount, 4u);
    EXPECT_EQ(draws[0].stride, 48u);
    // DrawnVertex goes through the indices. A square has 6, so entry 6 is the first of a2: its
    // corner 0, at 10 + 0.
    EXPECT_EQ(DrawnVertex(draws[0], 6).position.x, 10.0f) << "a2 follows a1 in the batch";
    // Entry 1 is corner 1 of b1, at 5 + 1 = 6.
    EXPECT_EQ(DrawnVertex(draws[1], 1).position.x, 6.0f);

    // The scene camera's transforms, then stream and indices before each draw.
    EXPECT_EQ(device.GetTransform(plat::TransformKind::View), camera.view);
    const auto streams = CallsOf(device, plat::CallKind::StreamSource);
    ASSERT_EQ(streams.size(), 2u);
    // Each batch moves on to the next buffer pair of the ring, here 0 and then 1.
    EXPECT_EQ(streams[0]->object, ring->GetVertexBuffer(0));
    EXPECT_EQ(streams[1]->object, ring->GetVertexBuffer(1));
    EXPECT_EQ(device.GetPresentCount(), 1u);

    // The pass empties the frame: the next one draws nothing.
    EXPECT_TRUE(list->GetFrameBatches().empty());
    EXPECT_EQ(pass.DrawFrame().draws, 0);
}

// Three meshes of 30000 vertices make 90000, more than 16-bit indices can reach. Two fit together
// with 60000; the third would end at 89999, so it goes into a second draw of the same batch.
TEST_F(DrawPassTest, ABatchPastSixteenBitIndicesIsSplitInsteadOfWrapping)
{
    CPMaterial* m = Material(1);
    const int32_t size = 30000;
    for (int i = 0; i < 3; ++i)
    {
        std::vector<CPVertex> vertices(size);
        for (CPVertex& v : vertices)
            v.position.x = float(i);
        list->AddObject(Mesh("big", m, vertices, {0, 1, uint16_t(size - 1)}));
    }

    const CPDrawStats stats = CPDrawPass(*render).DrawFrame();
    EXPECT_EQ(stats.batches, 1);
    const auto& draws = device.Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].vertexCount, 60000u);
    EXPECT_EQ(draws[1].vertexCount, 30000u);
    for (size_t i = 0; i < 3; ++i)
    {
        // Each mesh has three indices, so entries 3 to 5 of the first draw belong to the second
        // mesh. The x position carries the mesh number, which shows that no index reaches into a
        // neighbour.
        EXPECT_EQ(DrawnVertex(draws[0], i + 3).position.x, 1.0f);
        EXPECT_EQ(DrawnVertex(draws[1], i).position.x, 2.0f);
    }
    // The second mesh starts at 30000 and its last index is 29999, giving 59999.
    EXPECT_EQ(*std::max_element(draws[0].indices.begin(), draws[0].indices.end()), 59999u);
}

// Static level geometry is copied into the static list's buffer once, and a batch's visible
// parts that lie next to each other there are drawn together: a hidden part splits the run.
TEST_F(DrawPassTest, StaticLevelGeometryIsCopiedOnceAndDrawnInRunsFromOneBuffer)
{
    MakeStaticList();
    CPMaterial* m = Material(1);
    CPGameObject* level = Node("level");
    const char* names[] = {"near", "middle", "far"};
    CPGameObject* parts[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        parts[i] = Mesh(names[i], m, Square(1.0f), kSquareIndices, {float(i + 1), 0, 0});
        level->AddChild(parts[i]);
    }
    // The static buffer holds world positions, so the parts' transforms must be current before the
    // geometry is copied.
    level->UpdateTransforms();
    for (int i = 0; i < 3; ++i)
        PartOf(parts[i])->MakeStatic(std::string(names[i]) + ".rdf");

    // The subtree is added between LockBuffer and UnlockBuffer, once and ahead of the first frame.
    ASSERT_TRUE(staticList->LockBuffer());
    staticList->AddStaticSubtree(level);
    ASSERT_TRUE(staticList->UnlockBuffer());

    CPDrawPass pass(*render);
    // With all three squares visible there is one run of 3 * 4 = 12 vertices, starting at x = 1.
    // Without the middle one there are two runs of 4, starting at x = 1 and x = 3. The third frame
    // shows that the parts join up again.
    const struct
    {
        bool middleVisible;
        std::vector<uint32_t> drawnVertices;
        std::vector<float> firstX;
    } frames[] = {{true, {12}, {1.0f}}, {false, {4, 4}, {1.0f, 3.0f}}, {true, {12}, {1.0f}}};
    for (const auto& frame : frames)
    {
        SCOPED_TRACE(frame.middleVisible);
        parts[1]->SetVisible(frame.middleVisible);
        device.ClearLog();
        // The walk meets the parts in another order than the buffer holds them.
        for (int i : {2, 0, 1})
            list->AddSubtree(parts[i]);
        const CPDrawStats stats = pass.DrawFrame();
        EXPECT_EQ(stats.draws, int64_t(frame.drawnVertices.size()));
        EXPECT_EQ(stats.batches, 1);
        for (const plat::DeviceCall* call : CallsOf(device, plat::CallKind::StreamSource))
            EXPECT_EQ(call->object, staticRing->GetVertexBuffer(0));
        ASSERT_EQ(device.Draws().size(), frame.drawnVertices.size());
        for (size_t d = 0; d < frame.drawnVertices.size(); ++d)
        {
            const plat::DrawRecord& draw = device.Draws()[d];
            EXPECT_EQ(draw.vertexCount, frame.drawnVertices[d]);
            // A square has 4 vertices and 2 triangles, so triangles are half the vertices: 12 give
            // 6.
            EXPECT_EQ(draw.primitiveCount, frame.drawnVertices[d] / 2);
            EXPECT_EQ(DrawnVertex(draw, 0).position.x, frame.firstX[d]) << "world space";
        }
    }
    // Still the single lock from filling the buffer: the three frames wrote nothing to it.
    EXPECT_EQ(staticRing->GetVertexBuffer(0)->GetLockCount(), 1u);
}

// Static parts outside the static list are copied in world space into their batch's ring and
// drawn with it; only one too large for a ring pair draws alone from its shared geometry, under
// its world matrix, which is put back afterwards.
TEST_F(DrawPassTest, StaticPartsOutsideTheStaticListAreDrawnTogetherFromTheRing)
{
    CPMaterial* m = Material(1);
    CPGameObject* trees[2] = {Mesh("tree", m, Square(1.0f), kSquareIndices, {7, 0, 0}),
                              Mesh("tree", m, Square(1.0f), kSquareIndices, {9, 0, 0})};
    for (CPGameObject* tree : trees)
    {
        PartOf(tree)->MakeStatic("tree.rdf");
        list->AddObject(tree);
    }

    CPDrawPass pass(*render);
    EXPECT_EQ(pass.DrawFrame().draws, 1);
    ASSERT_EQ(device.Draws().size(), 1u);
    EXPECT_EQ(device.Draws()[0].vertexCount, 8u);
    EXPECT_EQ(DrawnVertex(device.Draws()[0], 0).position.x, 7.0f) << "world space";
    // Entry 6 is the first index of the second tree, so both trees share one draw although each
    // has its own position.
    EXPECT_EQ(DrawnVertex(device.Draws()[0], 6).position.x, 9.0f);
    auto streams = CallsOf(device, plat::CallKind::StreamSource);
    ASSERT_EQ(streams.size(), 1u);
    // Which pair the ring has reached does not matter here, only that the trees were drawn from
    // the ring.
    EXPECT_TRUE(streams[0]->object == ring->GetVertexBuffer(0) ||
                streams[0]->object == ring->GetVertexBuffer(1));

    // Larger than a ring pair.
    const int32_t size = kMaxIndexedVertices + 1;
    std::vector<CPVertex> vertices(size);
    // The highest index is kMaxIndexedVertices - 1, the last one allowed, so the mesh can be drawn
    // alone although it is one vertex too large for a ring pair.
    CPGameObject* hill = Mesh("hill", m, vertices, {0, 1, uint16_t(size - 2)}, {5, 0, 0});
    PartOf(hill)->MakeStatic("hill.rdf");
    device.ClearLog();
    list->AddObject(hill);
    EXPECT_EQ(pass.DrawFrame().draws, 1);
    streams = CallsOf(device, plat::CallKind::StreamSource);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0]->object, PartOf(hill)->GetStaticGeometry()->vertexBuffer);
    const auto worlds = CallsOf(device, plat::CallKind::Transform);
    // Row 3 of the matrix holds the translation, so an x of 5 there identifies the hill's world
    // matrix.
    EXPECT_NE(std::find_if(worlds.begin(), worlds.end(),
                           [](const plat::DeviceCall* c) { return c->matrix.m[3][0] == 5.0f; }),
              worlds.end());
    EXPECT_EQ(device.GetTransform(plat::TransformKind::World), plat::Matrix::Identity());
}

TEST_F(DrawPassTest, TheSceneIsSeenByTheFirstPerspectiveCameraOfTheQueue)
{
    Aim(mirror, {0.0f, 10.0f, 5.0f});
    render->AddToRenderQueue(120, &mirror);
    render->InitScene(); // the screen camera under 195

    CPDrawPass pass(*render);
    // Slot 19 comes before 120, so the mirror's camera is passed over.
    EXPECT_EQ(pass.SceneCamera(), &camera);
    pass.DrawFrame();
    EXPECT_EQ(device.GetTransform(plat::TransformKind::View), camera.view);
    EXPECT_EQ(render->viewProjection, camera.viewProjection);

    // The level's main view wins while a level runs.
    CurrentCamera = &mirror;
    EXPECT_EQ(pass.SceneCamera(), &mirror);
    // The global must be cleared, because the mirror camera is destroyed with the fixture.
    CurrentCamera = nullptr;
}

// The car has a shadow material and the post has none, so one shadow is drawn after the scene. The
// triangles are 2 for the car, 2 for the post and 2 for the shadow.
TEST_F(DrawPassTest, ShadowsAreDrawnUnderTheMatrixFiledWithTheSceneCamera)
{
    CPMaterial* look = Material(1);
    CPMaterial* dark = Material(16);
    CPGameObject* car = Mesh("car", look, Square(1.0f), kSquareIndices, {3, 0, 2});
    car->SetShadowMaterial(dark);
    list->AddObject(car);
    list->AddObject(Mesh("post", look, Square(1.0f), kSquareIndices, {8, 0, 0})); // no material
    plat::Matrix flatten = plat::Matrix::Identity();
    // With the translation in row 3, a point's new height is z * 0 + 0.5, so the car's height of 2
    // becomes 0.5.
    flatten.m[2][2] = 0.0f;
    flatten.m[3][2] = 0.5f;
    render->SetQueueMatrix(19, flatten);
    render->SetQueueMatrix(17, plat::MatrixTranslation(0, 0, 9)); // no camera: no shadows

    CPDrawPass pass(*render);
    const CPDrawStats stats = pass.DrawFrame();
    EXPECT_EQ(stats.batches, 1);
    EXPECT_EQ(stats.draws, 2);
    EXPECT_EQ(stats.triangles, 6);
    ASSERT_EQ(device.Draws().size(), 2u);
    const plat::DrawRecord& shadow = device.Draws()[1];
    EXPECT_EQ(shadow.vertexCount, 4u);
    // Corner 1 of the car is at 3 + 1 = 4 and keeps its height of 2: the copied vertices are not
    // flattened.
    EXPECT_EQ(DrawnVertex(shadow, 1).position, (plat::Vector3{4, 0, 2})); // world space

    // The device flattens it: the world transform at that draw is the slot's matrix.
    plat::Matrix world = plat::Matrix::Identity();
    // Replays the log, keeping the latest world matrix, so each draw is compared with the matrix
    // in force at that moment. Draw 0 is the scene and draw 1 the shadow.
    for (const plat::DeviceCall& call : device.Calls())
    {
        if (call.kind == plat::CallKind::Transform &&
            call.index == uint32_t(plat::TransformKind::World))
            world = call.matrix;
        if (call.kind == plat::CallKind::Draw)
        {
            EXPECT_EQ(world, call.draw == 1 ? flatten : plat::Matrix::Identity()) << call.draw;
        }
    }
    EXPECT_EQ(device.GetTransform(plat::TransformKind::World), plat::Matrix::Identity());
    EXPECT_TRUE(render->GetRenderQueue().at(19).groups.empty());
    // A flag left set would claim that the material is still filed, although the slot has just
    // been emptied.
    EXPECT_FALSE(dark->queued);

    // The next frame files the casters afresh.
    list->AddObject(car);
    // Only the car was added again: one draw for it and one for its shadow.
    EXPECT_EQ(pass.DrawFrame().draws, 2);
}
