/*
 * Checks the renderer's store of static meshes, where objects asking for the same name share one
 * record. A record holds the device buffers as well as plain copies of the vertices and indices.
 * Releasing the store drops the buffers and forgets the names, but a record lives on while an
 * object holds it.
 */
#include "SceneFixture.h"

#include "Render/PStaticGeometry.h"
#include "platform/gfx/Buffer.h"

using StaticGeometryTest = SceneTest;

TEST_F(StaticGeometryTest, OneRecordPerNameInAnyCaseFilledFromTheFirstRequest)
{
    const std::vector<CPVertex> square = Square(2.0f);
    // The seventh index is left over on purpose, as it completes no triangle.
    const std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3, 1};
    const auto first = render->GetStaticGeometry("Rock.rdf", square.data(), indices.data(), 4, 7);
    ASSERT_NE(first, nullptr);
    // The null data and the counts of 99 show that a name already known is answered from the
    // store, without looking at the other arguments.
    const auto again = render->GetStaticGeometry("ROCK.RDF", nullptr, nullptr, 99, 99);
    EXPECT_EQ(again, first);

    EXPECT_EQ(first->vertexCount, 4);
    EXPECT_EQ(first->triangleCount, 2) << "7 indices make two whole triangles";
    ASSERT_NE(first->vertexBuffer, nullptr);
    EXPECT_EQ(first->vertexBuffer->GetPool(), plat::Pool::Managed);
    EXPECT_EQ(first->vertexBuffer->GetLength(), 4u * 48u);
    const auto* copied = reinterpret_cast<const CPVertex*>(first->vertexBuffer->Data().data());
    EXPECT_EQ(copied[2].position.x, 2.0f);
    // All seven 16-bit indices are kept, 2 bytes each, though only six are drawn as triangles.
    EXPECT_EQ(first->indexBuffer->GetLength(), 14u);
    EXPECT_EQ(first->indices, indices);
}

TEST_F(StaticGeometryTest, EmptyMeshesMakeNoBuffers)
{
    const std::vector<CPVertex> square = Square(1.0f);
    const size_t resources = device.LiveResourceCount();
    EXPECT_EQ(render->GetStaticGeometry("group", nullptr, nullptr, 0, 0), nullptr);
    // A negative count is treated like an empty mesh and must not reach the size of a buffer.
    EXPECT_EQ(render->GetStaticGeometry("negative", square.data(), nullptr, -4, 0), nullptr);
    EXPECT_EQ(device.LiveResourceCount(), resources);
    // A refused request leaves no record behind, so the name is still free.
    EXPECT_EQ(render->GetStaticGeometryCount(), 0u);

    // Vertices without indices: a vertex buffer and no empty index buffer.
    const auto points = render->GetStaticGeometry("points", square.data(), nullptr, 4, 0);
    ASSERT_NE(points, nullptr);
    EXPECT_NE(points->vertexBuffer, nullptr);
    EXPECT_EQ(points->indexBuffer, nullptr);

    // A mesh node without vertices stays dynamic.
    CPGameObject* empty = Mesh("empty", Material(1), {}, {});
    PartOf(empty)->MakeStatic("empty.rdf");
    EXPECT_FALSE(PartOf(empty)->IsStatic());
    EXPECT_EQ(PartOf(empty)->GetStaticGeometry(), nullptr);
}

TEST_F(StaticGeometryTest, ReleasingKeepsTheRecordsThatObjectsStillHold)
{
    CPGameObject* rock = Mesh("rock", Material(1));
    PartOf(rock)->MakeStatic("rock.rdf");
    const StaticGeometry* held = PartOf(rock)->GetStaticGeometry().get();
    // Counted once the rock is static, so that the two resources lost below are its vertex and
    // index buffers.
    const size_t resources = device.LiveResourceCount();

    render->ReleaseStaticGeometry();
    EXPECT_EQ(render->GetStaticGeometryCount(), 0u);
    EXPECT_EQ(device.LiveResourceCount(), resources - 2);
    // The object keeps the very same record, now without buffers but with its plain copies intact.
    ASSERT_EQ(PartOf(rock)->GetStaticGeometry().get(), held);
    EXPECT_EQ(held->vertexBuffer, nullptr);
    EXPECT_EQ(held->indexBuffer, nullptr);
    EXPECT_EQ(held->vertices.size(), 4u);

    // A new request makes a new record; drawing the old one is skipped, not crashed.
    const auto renewed =
        render->GetStaticGeometry("rock.rdf", held->vertices.data(), held->indices.data(), 4, 6);
    // The store has forgotten the name, so the request is filled afresh from the old record's
    // copies instead of bringing that record back.
    EXPECT_NE(renewed.get(), held);
    list->AddObject(rock);
}
