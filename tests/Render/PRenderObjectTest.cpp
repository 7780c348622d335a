/*
 * Checks what a mesh part writes into the vertex and index buffers, and how it takes damage. A
 * fill turns source vertices into world vertices, runs the vertex effects on the way out and adds
 * the base vertex to the indices. The world vertices are kept between fills, so much of the
 * testing is about when they must be recomputed. Static parts write only for the static copy. The
 * deformation tests build zones of nearby vertices across a small car and then hit one of them.
 */
#include "SceneFixture.h"

#include "Render/PStaticGeometry.h"
#include "Render/PVertexFade.h"
#include "core/PTime.h"
#include "platform/random/Random.h"

#include <algorithm>
#include <functional>

namespace
{
// Counts its applications and adds 1 to u of what it is given.
struct CountingEffect : IPVertexEffect
{
    // The counter belongs to the test and is shared with clones, so it must outlive every effect
    // that points to it.
    explicit CountingEffect(int* applied) : applied(applied) {}
    void Update(float) override {}
    void Apply(CPVertex* destination, const CPVertex* source, int32_t count) override
    {
        ++*applied;
        // Reads from source and writes to destination, so the sum stays right only if each fill
        // starts from unchanged world vertices.
        for (int32_t i = 0; i < count; ++i)
        {
            destination[i] = source[i];
            destination[i].uv0.x += 1.0f;
        }
    }
    std::unique_ptr<IPVertexEffect> Clone() const override
    {
        return std::make_unique<CountingEffect>(applied);
    }
    int* applied;
};

// Buffers larger than one quad needs. An index that still reads 0xBEEF was not written.
struct Filled
{
    std::vector<CPVertex> vertices = std::vector<CPVertex>(8);
    std::vector<uint16_t> indices = std::vector<uint16_t>(8, 0xBEEF);
};
} // namespace

using RenderObjectTest = SceneTest;

TEST_F(RenderObjectTest, FillHandsOutWorldVerticesAndBasedIndices)
{
    CPGameObject* object = Mesh("quad", Material(1), Square(1.0f), kSquareIndices, {5, 0, 0});
    Filled out;
    PartOf(object)->FillGeometry(out.vertices.data(), out.indices.data(), 65530, 1);
    // Vertex 1 lies at x = 1 in the mesh and the owner stands at x = 5.
    EXPECT_EQ(out.vertices[1].position.x, 6.0f);
    EXPECT_EQ(out.vertices[1].uv0.x, 1.0f);
    // 16-bit arithmetic: 65530 + 10 would be 4; here 65530 + {0..3}.
    EXPECT_EQ(std::vector<uint16_t>(out.indices.begin(), out.indices.begin() + 7),
              (std::vector<uint16_t>{65530, 65531, 65532, 65530, 65532, 65533, 0xBEEF}));

    // A single index of 10 on a base of 65530 gives 65540, which wraps to 65540 - 65536 = 4 in 16
    // bits.
    CPGameObject* wraps = Mesh("wraps", Material(1), Square(1.0f), {10});
    PartOf(wraps)->FillGeometry(out.vertices.data(), out.indices.data(), 65530, 1);
    EXPECT_EQ(out.indices[0], 4);
}

TEST_F(RenderObjectTest, WorldVerticesAreRecomputedOnlyAfterTheOwnerMoved)
{
    CPGameObject* object = Mesh("quad", Material(1));
    CPRenderObject* part = PartOf(object);
    Filled out;
    part->FillGeometry(out.vertices.data(), out.indices.data(), 0, 1);
    // The fill has used up the owner's "matrix updated" mark, and the next fill relies on that
    // mark to decide whether to recompute.
    EXPECT_FALSE(object->IsMatrixUpdated());

    // Changed behind the owner's back: not seen until the owner's matrix changes.
    part->GetSourceVertices()[0].position.x = 100.0f;
    part->FillGeometry(out.vertices.data(), out.indices.data(), 0, 1);
    EXPECT_EQ(out.vertices[0].position.x, 0.0f);

    object->SetPosition({1.0f, 0.0f, 0.0f});
    object->UpdateTransforms();
    part->FillGeometry(out.vertices.data(), out.indices.data(), 0, 1);
    // The recompute starts from the source vertices, so the earlier edit shows now too: 100 + 1 =
    // 101.
    EXPECT_EQ(out.vertices[0].position.x, 101.0f);
}

TEST_F(RenderObjectTest, StaticObjectsWriteNothingExceptForTheStaticCopy)
{
    CPGameObject* object = Mesh("quad", Material(1), Square(1.0f), kSquareIndices, {0, 0, 3});
    CPRenderObject* part = PartOf(object);
    part->MakeStatic("Quad.rdf");
    Filled out;
    part->FillGeometry(out.vertices.data(), out.indices.data(), 4, IPRenderable::kFillFrame);
    // The owner stands at z = 3, so a z of 0 means that the vertex was not written.
    EXPECT_EQ(out.vertices[0].position.z, 0.0f);
    EXPECT_EQ(out.indices[0], 0xBEEF);

    part->FillGeometry(out.vertices.data(), out.indices.data(), 4, IPRenderable::kFillStaticCopy);
    EXPECT_EQ(out.vertices[0].position.z, 3.0f);
    // The last index of the quad is 3, plus the base vertex 4.
    EXPECT_EQ(out.indices[5], 7);
}

// A static part's world copy is kept between frames; every way its matrix or vertices change
// must show in the next copy.
TEST_F(RenderObjectTest, TheStaticCopyFollowsEveryChangeOfMatrixOrVertices)
{
    struct Change
    {
        const char* what;
        std::function<void(CPGameObject&, CPRenderObject&)> apply;
        float expectedX; // of vertex 1, which starts at x = 1 under an owner at x = 5
    };
    // The expected values are owner x plus local x of vertex 1. Unchanged it is 5 + 1 = 6, an
    // edited source gives 5 + 2 = 7, a translation by 3 gives 5 + 1 + 3 = 9, and a square of size
    // 4 gives 5 + 4 = 9. World vertices written by hand are thrown away and computed again, which
    // gives 6.
    const std::vector<Change> changes = {
        {"nothing", [](CPGameObject&, CPRenderObject&) {}, 6.0f},
        {"the owner moved",
         [](CPGameObject& owner, CPRenderObject&)
         {
             owner.SetPosition({7.0f, 0.0f, 0.0f});
             owner.UpdateTransforms();
         },
         8.0f},
        {"a source vertex edited",
         [](CPGameObject&, CPRenderObject& part) { part.GetSourceVertices()[1].position.x = 2.0f; },
         7.0f},
        {"the vertices transformed",
         [](CPGameObject&, CPRenderObject& part)
         { part.TransformVertices(plat::MatrixTranslation(3.0f, 0.0f, 0.0f)); },
         9.0f},
        {"new geometry",
         [](CPGameObject&, CPRenderObject& part)
         { part.SetGeometry(Square(4.0f), kSquareIndices); },
         9.0f},
        {"the world vertices written",
         [](CPGameObject&, CPRenderObject& part) { part.GetWorldVertices()[1].position.x = 0.0f; },
         6.0f},
    };
    for (const Change& change : changes)
    {
        CPGameObject* object = Mesh("quad", Material(1), Square(1.0f), kSquareIndices, {5, 0, 0});
        CPRenderObject* part = PartOf(object);
        part->MakeStatic("Quad.rdf");
        Filled out;
        // This first copy fills the kept world vertices; without it the change would have nothing
        // stale to expose.
        part->FillGeometry(out.vertices.data(), out.indices.data(), 0,
                           IPRenderable::kFillStaticCopy);
        change.apply(*object, *part);
        // Fresh buffers, so that values left from the first copy cannot satisfy the checks.
        out = Filled();
        part->FillGeometry(out.vertices.data(), out.indices.data(), 0,
                           IPRenderable::kFillStaticCopy);
        EXPECT_EQ(out.vertices[1].position.x, change.expectedX) << change.what;
        EXPECT_EQ(out.vertices[1].uv0.x, 1.0f) << change.what;
    }
}

TEST_F(RenderObjectTest, EffectsChainAndTheFirstReadsTheWorldVertices)
{
    int applied = 0;
    CPGameObject* object = Mesh("quad", Material(1));
    CPRenderObject* part = PartOf(object);
    part->AddVertexEffect(std::make_unique<CountingEffect>(&applied));
    part->AddVertexEffect(std::make_unique<CountingEffect>(&applied));
    Filled out;
    for (int frame = 0; frame < 2; ++frame)
        part->FillGeometry(out.vertices.data(), out.indices.data(), 0, 1);
    // Two effects, each applied once in each of two frames.
    EXPECT_EQ(applied, 4);
    EXPECT_EQ(out.vertices[1].uv0.x, 3.0f) << "1 + 1 + 1, not accumulated over frames";
    // The effects wrote to the output buffer only; the part's own world vertices keep u = 1, and
    // so the next frame starts from the right value.
    EXPECT_EQ(part->GetWorldVertices()[1].uv0.x, 1.0f);
}

TEST_F(RenderObjectTest, CopiesShareStaticGeometryAndCloneTheirEffects)
{
    FrameStep = 1.0f;
    CPGameObject* original = Mesh("tree", Material(1));
    CPRenderObject* part = PartOf(original);
    part->AddVertexEffect(std::make_unique<CPVertexFade>(100.0f));
    Filled out;
    // Runs the fade for one step while the part is still dynamic, since a static part writes
    // nothing in a frame fill.
    part->FillGeometry(out.vertices.data(), out.indices.data(), 0, 1);
    part->MakeStatic("Tree.rdf");

    CPGameObject* other = Node("tree copy");
    // The unique_ptr takes over the clone and deletes it when the test ends.
    std::unique_ptr<CPRenderObject> copy(part->CloneFor(other).As<CPRenderObject>());
    EXPECT_EQ(copy->GetOwner(), other);
    EXPECT_TRUE(copy->IsStatic());
    // A pointer comparison: the static geometry is shared, not duplicated.
    EXPECT_EQ(copy->GetStaticGeometry(), part->GetStaticGeometry());
    EXPECT_EQ(copy->GetMaterial().Get(), part->GetMaterial().Get());
    ASSERT_EQ(copy->GetVertexEffects().size(), 1u);
    // One step of 1 at a rate of 100 brings the alpha from 255 to 155. The clone therefore carries
    // the effect's current state and does not start the fade again.
    EXPECT_EQ(static_cast<const CPVertexFade&>(*copy->GetVertexEffects()[0]).GetAlpha(), 155.0f);
    EXPECT_NE(copy->GetVertexEffects()[0].get(), part->GetVertexEffects()[0].get());
    // The frame step is global, so it is put back for the tests that follow.
    FrameStep = 0.0f;
}

TEST_F(RenderObjectTest, CopyIndicesHandsOutTheRawIndices)
{
    CPGameObject* object = Mesh("quad", Material(1), Square(1.0f), {3, 1, 2});
    std::vector<uint16_t> out(3);
    uint16_t first = 0, last = 0;
    PartOf(object)->CopyIndices(out.data(), 0, first, last);
    EXPECT_EQ(out, (std::vector<uint16_t>{3, 1, 2}));
    // The first and last index in list order, not the lowest and highest, which would be 1 and 3.
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 2);
}

namespace
{
// A car body of one part with two separate corners, a door part near the first corner and a
// wheel beside the second.
struct Car
{
    CPGameObject* body;
    CPGameObject* door;
    CPGameObject* wheel;
};
} // namespace

class DeformTest : public SceneTest
{
  protected:
    // Lays the points out along x so that distance alone decides cluster and zone: 0 and 0.05 fall
    // together, 0.2 is a cluster of its own in the same zone, and 5 is far from them all.
    Car MakeCar()
    {
        CPMaterial* m = Material(1);
        std::vector<CPVertex> body(4);
        body[0].position = {0.0f, 0.0f, 0.0f};
        body[1].position = {0.05f, 0.0f, 0.0f}; // same cluster as 0
        body[2].position = {0.2f, 0.0f, 0.0f};  // own cluster, same zone as 0
        body[3].position = {5.0f, 0.0f, 0.0f};  // a zone of its own
        for (CPVertex& v : body)
            v.normal = {0.0f, 0.0f, 1.0f};
        // The door point is 0.05 from body vertex 0 and the wheel point is 0.05 from body vertex
        // 3. The wheel is thus near enough to join, and its absence from the zones cannot be put
        // down to distance.
        std::vector<CPVertex> door(1), wheel(1);
        door[0].position = {0.0f, 0.05f, 0.0f};
        wheel[0].position = {5.0f, 0.05f, 0.0f};
        Car car{Mesh("body", m, body, {}), Mesh("door", m, door, {}), Mesh("w2d", m, wheel, {})};
        car.body->AddChild(car.door);
        car.body->AddChild(car.wheel);
        // Must come after the children are attached, because the zones also take in vertices of
        // meshes below the body.
        PartOf(car.body)->BuildDeformZones();
        return car;
    }
};

TEST_F(DeformTest, ZonesGatherNearbyVerticesOfTheBodyButNotOfWheels)
{
    const Car car = MakeCar();
    const std::vector<DeformZone>& zones = PartOf(car.body)->GetDeformZones();
    ASSERT_EQ(zones.size(), 2u);
    // The body is listed twice (itself and as a collected mesh node): its copies share a
    // cluster. First zone: clusters {0, 1, 0', 1', door} and {2, 2'}.
    ASSERT_EQ(zones[0].clusters.size(), 2u);
    EXPECT_EQ(zones[0].clusters[0].size(), 5u);
    EXPECT_EQ(zones[0].clusters[0].back().part, PartOf(car.door));
    // Clusters all starting at one point get the small box around that point.
    EXPECT_EQ(zones[1].box.halfExtents.x, 0.3f);
    EXPECT_EQ(zones[1].box.centre.x, 5.0f);
    for (const DeformZone& zone : zones)
        for (const auto& cluster : zone.clusters)
            for (const CPVertexLink& link : cluster)
                EXPECT_NE(link.part, PartOf(car.wheel));
    // Building the zones sets the vertices it gathers to opaque white; the wheel's vertex keeps
    // its initial 0, a second sign that it was left out.
    EXPECT_EQ(PartOf(car.wheel)->GetSourceVertices()[0].diffuse, 0u);
    EXPECT_EQ(PartOf(car.door)->GetSourceVertices()[0].diffuse, 0xFFFFFFFF);
}

TEST_F(DeformTest, AnImpactTurnsTheNormalsOfTheHitZoneOnly)
{
    const Car car = MakeCar();
    CPRenderObject* body = PartOf(car.body);
    body->UpdateWorldVertices(); // builds the zone boxes in world space
    // The normals are turned by random amounts; a fixed seed makes the run repeatable.
    plat::SeedRandom(7);

    body->Deform({5.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.01f);
    EXPECT_EQ(body->GetSourceVertices()[3].diffuse, 0xFFFFFFFF) << "0.01 is too little";

    // The impact starts one unit below vertex 3 and runs along +y, so it meets the zone box around
    // x = 5 and passes far from the one near x = 0.
    body->Deform({5.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.5f);
    const std::vector<CPVertex>& vertices = body->GetSourceVertices();
    // Only the top byte changes, from 0xFF to 0x96; the colour below it stays white.
    EXPECT_EQ(vertices[3].diffuse, 0x96FFFFFFu);
    EXPECT_NE(vertices[3].normal.z, 1.0f);
    // The normal is turned but must stay of unit length for lighting.
    EXPECT_NEAR(plat::Vec3Length(vertices[3].normal), 1.0f, 1e-5f);
    EXPECT_EQ(vertices[3].position.x, 5.0f);
    EXPECT_EQ(vertices[0].diffuse, 0xFFFFFFFF);
    EXPECT_EQ(vertices[0].normal.z, 1.0f);
    // Exactly 0.5, so the refused hit of 0.01 was not added to the damage.
    EXPECT_EQ(body->GetDeformZones()[1].damage, 0.5f);

    // Past a damage of 1 the zone takes no more hits.
    body->Deform({5.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.6f);
    body->Deform({5.0f, -1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.6f);
    // The first hit finds 0.5, which is not past 1, and raises it to 1.1; the second is refused,
    // otherwise the damage would be 1.7.
    EXPECT_FLOAT_EQ(body->GetDeformZones()[1].damage, 1.1f);
}
