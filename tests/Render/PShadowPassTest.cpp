/*
 * Checks how shadow casters are collected and joined for drawing. Gather files the casting meshes
 * of an object list in a queue slot, one group for each shadow material. BuildGeometry turns one
 * group into chunks of world-space vertices with 16-bit indices, and Release empties the slot and
 * clears the materials' queued marks.
 */
#include "SceneFixture.h"

#include "Render/PQueueSlot.h"
#include "Render/PShadowPass.h"

class ShadowPassTest : public SceneTest
{
  protected:
    // A mesh at x that casts its shadow with `shadow` (null: no shadow material).
    CPGameObject* Caster(const std::string& name, CPMaterial* shadow, float x,
                         std::vector<CPVertex> vertices = Square(1.0f),
                         std::vector<uint16_t> indices = kSquareIndices)
    {
        CPGameObject* object =
            Mesh(name, look, std::move(vertices), std::move(indices), {x, 0.0f, 2.0f});
        object->SetShadowMaterial(shadow);
        // The order of the Caster calls is the order in the list, and so decides the order of the
        // groups and of the items in them.
        list->AddObject(object);
        return object;
    }

    CPMaterial* look = Material(1);
    CPQueueSlot slot;
};

TEST_F(ShadowPassTest, CastersAreGroupedByShadowMaterialInFilingOrder)
{
    CPMaterial* dark = Material(16);
    CPMaterial* holey = Material(17);
    Caster("a", dark, 0.0f);
    Caster("b", holey, 5.0f);
    Caster("c", dark, 10.0f);
    Caster("plain", nullptr, 15.0f);
    Caster("noshadow", dark, 20.0f)->SetCastsShadow(false);

    // Counts the filed meshes, not the groups: a, b and c. One object has no shadow material, and
    // the other has one but is switched off.
    EXPECT_EQ(CPShadowPass::Gather(slot, *list), 3);
    ASSERT_EQ(slot.groups.size(), 2u);
    EXPECT_EQ(slot.groups.at(0).object.Get(), dark);
    EXPECT_EQ(slot.groups.at(1).object.Get(), holey);
    const CPQueueGroup& first = slot.groups.at(0);
    ASSERT_EQ(first.items.size(), 2u);
    // The third object made is "c". It joins "a" in the first group although "b" was filed between
    // them.
    EXPECT_EQ(first.items.at(1).object.Get(), PartOf(objects[2].get()));
    EXPECT_EQ(first.items.at(1).material.Get(), dark);
    EXPECT_TRUE(dark->queued);

    // Meshes in world space, one after the other, indices based on the mesh's first vertex.
    const std::vector<CPShadowPass::Chunk> chunks = CPShadowPass::BuildGeometry(first);
    ASSERT_EQ(chunks.size(), 1u);
    ASSERT_EQ(chunks[0].vertices.size(), 8u);
    // Vertex 5 is the second corner of "c": (1, 0, 0) moved by (10, 0, 2).
    EXPECT_EQ(chunks[0].vertices[5].position, (plat::Vector3{11.0f, 0.0f, 2.0f}));
    EXPECT_EQ(chunks[0].vertices[6].uv0, (plat::Vector2{1.0f, 1.0f}));
    EXPECT_EQ(chunks[0].indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));

    // A copy of the slot carries its groups; letting them go finishes every item.
    const CPQueueSlot copy = slot;
    EXPECT_EQ(copy.groups.at(0).items.size(), 2u);
    CPShadowPass::Release(slot);
    EXPECT_TRUE(slot.groups.empty());
    EXPECT_FALSE(dark->queued);
    EXPECT_FALSE(holey->queued);
}

TEST_F(ShadowPassTest, GeometrySplitsWhereSixteenBitIndicesEndAndSkipsBrokenMeshes)
{
    CPMaterial* dark = Material(16);
    // One such mesh fits into a chunk, but two need 80000 vertices, more than 16-bit indices can
    // reach.
    const std::vector<CPVertex> large(40000, Square(1.0f)[0]);
    Caster("big1", dark, 0.0f, large, {0, 1, 39999});
    Caster("broken", dark, 0.0f, Square(1.0f), {0, 1, 4}); // names a fifth vertex of four
    Caster("big2", dark, 0.0f, large, {39999, 1, 0});
    // The broken mesh is still counted here, as its indices are not checked until the geometry is
    // built.
    ASSERT_EQ(CPShadowPass::Gather(slot, *list), 3);

    const std::vector<CPShadowPass::Chunk> chunks = CPShadowPass::BuildGeometry(slot.groups.at(0));
    ASSERT_EQ(chunks.size(), 2u);
    // Exactly the first large mesh: the broken one is dropped whole and adds no vertices. The next
    // chunk counts its indices from 0 again.
    EXPECT_EQ(chunks[0].vertices.size(), 40000u);
    EXPECT_EQ(chunks[1].indices, (std::vector<uint16_t>{39999, 1, 0}));
    CPShadowPass::Release(slot);
}
