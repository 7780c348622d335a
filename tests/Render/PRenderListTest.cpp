/*
 * Checks how a render list gathers one frame's work. Parts of the objects it is given go into one
 * batch per material, lights go on to the render manager's table, and static meshes can be
 * appended to a separate static buffer. The tests build objects with the scene fixture, add them
 * one by one or as a subtree, then read the batches back. ClearFrame ends a frame: the batches are
 * emptied but stay cached by material, so the same block turns up again in the next frame.
 */
#include "SceneFixture.h"

#include "Render/PIVBlock.h"
#include "Render/PIVertexBuffer.h"

using RenderListTest = SceneTest;

TEST_F(RenderListTest, PartsAreBatchedByMaterialInFirstUseOrder)
{
    CPMaterial* a = Material(1);
    CPMaterial* b = Material(2);
    const std::vector<CPGameObject*> objects = {Mesh("a1", a), Mesh("b1", b), Mesh("a2", a),
                                                Mesh("b2", b, Square(1.0f), {0, 1, 2})};
    for (CPGameObject* object : objects)
        list->AddObject(object);

    ASSERT_EQ(list->GetFrameBatches().size(), 2u);
    // Material a comes first because a1 was added first; a2, added after b1, joins that batch and
    // does not open a third.
    EXPECT_EQ(list->GetFrameBatches()[0].material, a);
    EXPECT_EQ(list->GetFrameBatches()[1].material, b);
    EXPECT_EQ(list->GetCachedBatchCount(), 2u);

    const CPIVBlock* first = list->FindFrameBatch(a);
    const CPIVBlock* second = list->FindFrameBatch(b);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->GetParts().size(), 2u);
    EXPECT_EQ(first->GetParts()[0].Get(), PartOf(objects[0]));
    EXPECT_EQ(first->GetParts()[1].Get(), PartOf(objects[2]));
    // Two quads of 4 vertices and 6 indices each: 2 * 4 = 8 and 2 * 6 = 12.
    EXPECT_EQ(first->GetDynamicVertexCount(), 8);
    EXPECT_EQ(first->GetDynamicIndexCount(), 12);
    // b1 brings the 6 indices of a quad and b2 was built with only {0, 1, 2}, so 6 + 3 = 9.
    EXPECT_EQ(second->GetDynamicIndexCount(), 9);
    EXPECT_EQ(first->GetRing(), ring.get());

    // The next frame reuses the cached batch and starts empty.
    list->ClearFrame();
    EXPECT_TRUE(list->GetFrameBatches().empty());
    list->AddObject(objects[3]);
    // Comparing the pointers shows that the block itself was kept; its counts start again from
    // zero, so only the 4 vertices of b2 are in it.
    EXPECT_EQ(list->FindFrameBatch(b), second);
    EXPECT_EQ(second->GetParts().size(), 1u);
    EXPECT_EQ(second->GetDynamicVertexCount(), 4);
}

TEST_F(RenderListTest, StaticPartsJoinTheBatchWithoutDynamicCounts)
{
    CPMaterial* a = Material(1);
    CPGameObject* moving = Mesh("moving", a);
    CPGameObject* fixed = Mesh("fixed", a);
    PartOf(fixed)->MakeStatic("fixed.rdf");
    ASSERT_TRUE(PartOf(fixed)->IsStatic());

    list->AddObject(moving);
    list->AddObject(fixed);
    const CPIVBlock* batch = list->FindFrameBatch(a);
    EXPECT_EQ(batch->GetParts().size(), 2u);
    // Only the moving quad adds to the count; with the static part counted as well it would be 8.
    EXPECT_EQ(batch->GetDynamicVertexCount(), 4);
}

TEST_F(RenderListTest, OnlyDrawablePartsWithAMaterialReachTheList)
{
    // Each of the three fails for a different reason: no material, no mesh, not visible.
    CPGameObject* bare = Mesh("bare", nullptr);
    CPGameObject* group = Node("group");
    CPGameObject* hidden = Mesh("hidden", Material(1));
    hidden->SetVisible(false);
    for (CPGameObject* object : {bare, group, hidden})
        list->AddObject(object);
    list->AddObject(nullptr);
    EXPECT_TRUE(list->GetFrameBatches().empty());
    // A refused object must not leave an empty batch in the cache either.
    EXPECT_EQ(list->GetCachedBatchCount(), 0u);
}

TEST_F(RenderListTest, LightsAreCopiedIntoTheManagersTableUpToThirty)
{
    for (int i = 0; i < CPRender::kMaxLights; ++i)
        list->AddObject(Light(float(i)));
    list->AddObject(Light(99.0f));

    EXPECT_EQ(render->GetLightCount(), 30);
    EXPECT_EQ(render->GetLight(0).range, 0.0f);
    // The range serves as a label: the last slot holds 29, so the light with range 99 was dropped
    // and did not overwrite an earlier one.
    EXPECT_EQ(render->GetLight(29).range, 29.0f);
    EXPECT_TRUE(list->GetFrameBatches().empty());
}

TEST_F(RenderListTest, SubtreesFollowVisibilityAndTheStaticOnlyFlag)
{
    CPMaterial* m = Material(1);
    struct Case
    {
        const char* name;
        bool rootVisible;
        bool childVisible;
        bool rootStatic;
        bool staticOnly;
        std::vector<std::string> added;
    };
    // A hidden node cuts off everything below it. With staticOnly a dynamic root does the same,
    // although its children are static.
    const Case cases[] = {
        {"all visible", true, true, true, false, {"root", "child", "grandchild"}},
        {"hidden child", true, false, true, false, {"root"}},
        {"hidden root", false, true, true, false, {}},
        {"dynamic root, static only", true, true, false, true, {}},
        {"static root, static only", true, true, true, true, {"root", "child", "grandchild"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPGameObject* root = Mesh("root", m);
        CPGameObject* child = Mesh("child", m);
        CPGameObject* grandchild = Mesh("grandchild", m);
        root->AddChild(child);
        child->AddChild(grandchild);
        root->SetVisible(c.rootVisible);
        child->SetVisible(c.childVisible);
        root->SetStaticTree(c.rootStatic); // the children stay static
        list->staticOnly = c.staticOnly;

        list->AddSubtree(root);
        std::vector<std::string> added;
        if (const CPIVBlock* batch = list->FindFrameBatch(m))
            for (const CPRef& part : batch->GetParts())
                added.push_back(part.As<CPRenderObject>()->GetOwner()->GetName());
        EXPECT_EQ(added, c.added);
        // The cases share one list and one material, so without this the next case would also find
        // the names of this one.
        list->ClearFrame();
    }
}

// The level load copies every visible static mesh of a subtree into the static list's buffer,
// with or without a material; dynamic and hidden objects stay out, a hidden one's children too.
TEST_F(RenderListTest, StaticSubtreesAppendEveryVisibleStaticMesh)
{
    MakeStaticList();
    CPGameObject* level = Node("level");
    CPGameObject* textured = Mesh("textured", Material(1));
    CPGameObject* bare = Mesh("bare", nullptr);
    CPGameObject* moving = Mesh("moving", Material(1));
    CPGameObject* hidden = Mesh("hidden", Material(1));
    CPGameObject* underHidden = Mesh("under hidden", nullptr);
    hidden->AddChild(underHidden);
    for (CPGameObject* child : {textured, bare, moving, hidden})
        level->AddChild(child);
    level->SetStaticTree(true);
    moving->SetStaticTree(false);
    hidden->SetVisible(false);

    // The append has to happen between LockBuffer and UnlockBuffer.
    ASSERT_TRUE(staticList->LockBuffer());
    staticList->AddStaticSubtree(level);
    ASSERT_TRUE(staticList->UnlockBuffer());

    std::vector<std::string> placed;
    for (const CPPlacement& placement : staticRing->GetPlacements())
        placed.push_back(static_cast<const CPRenderObject*>(placement.part)->GetOwner()->GetName());
    EXPECT_EQ(placed, (std::vector<std::string>{"textured", "bare"}));
    // Two quads of 4 vertices were placed, so the next free vertex is 8.
    EXPECT_EQ(staticRing->GetNextVertex(), 8);
}
