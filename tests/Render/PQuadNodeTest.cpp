#include "SceneFixture.h"

#include "Render/PIVBlock.h"
#include "Render/PPerspectiveCamera.h"
#include "Render/PQuadNode.h"
#include "platform/memory/PhysicalMemory.h"

class QuadTreeTest : public SceneTest
{
  protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        material = Material(1);
        // Looking straight down on the whole level from high above.
        camera.eye = {0.0f, 0.0f, 150.0f};
        camera.target = {0.0f, 0.0f, 0.0f};
        camera.up = {0.0f, 1.0f, 0.0f};
        camera.fieldOfView = 1.5f;
        camera.nearPlane = 1.0f;
        camera.farPlane = 1000.0f;
        camera.viewDirty = camera.projectionDirty = true;
        camera.Update();
        cfg::distance = 1000;
    }

    CPGameObject* At(const std::string& name, plat::Vector3 position)
    {
        return Mesh(name, material, Square(1.0f), kSquareIndices, position);
    }

    // A root over -50 .. 50 in x and y, built from the objects.
    std::unique_ptr<CPQuadNode> Tree(const std::vector<CPGameObject*>& placed, int32_t levels)
    {
        cfg::quadlevels = levels;
        auto root = std::make_unique<CPQuadNode>();
        root->SetBounds({0.0f, 0.0f, 0.0f}, {50.0f, 50.0f, 100.0f});
        std::vector<CPRef> refs(placed.begin(), placed.end());
        root->Build(refs, 0);
        return root;
    }

    // Names of the objects the walk hands to the render list.
    std::vector<std::string> Collected(CPQuadNode& root)
    {
        root.Collect(camera);
        std::vector<std::string> names;
        if (const CPIVBlock* batch = list->FindFrameBatch(material))
            for (const CPRef& part : batch->GetParts())
                names.push_back(part.As<CPRenderObject>()->GetOwner()->GetName());
        list->ClearFrame();
        return names;
    }

    static const CPQuadNode* Leaf(const CPQuadNode& node, std::initializer_list<int> path)
    {
        const CPQuadNode* at = &node;
        for (int q : path)
            at = at ? at->GetChild(q) : nullptr;
        return at;
    }

    CPMaterial* material = nullptr;
    CPPerspectiveCamera camera;
};

TEST_F(QuadTreeTest, LevelsSplitIntoFourPerLevel)
{
    struct Case
    {
        int32_t levels;
        int32_t depth;
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{-3, 0}, Case{8, 8}})
    {
        SCOPED_TRACE(c.levels);
        const auto root = Tree({}, c.levels);
        int32_t depth = 0;
        for (const CPQuadNode* node = root.get(); node->GetChild(0); node = node->GetChild(0))
            ++depth;
        EXPECT_EQ(depth, c.depth);
        for (int q = 0; q < 4 && c.depth > 0; ++q)
            EXPECT_NE(root->GetChild(q), nullptr);
    }
}

// A depth is refused only when its nodes, (4^(d+1) - 1) / 3 of them, would not fit.
TEST(QuadTreeDepth, OnlyADepthWhoseNodesDoNotFitIsRefused)
{
    auto nodesOf = [](int32_t depth) { return ((uint64_t(1) << (2 * depth + 2)) - 1) / 3; };
    struct Case
    {
        uint64_t bytes;
        int32_t depth;
    };
    const uint64_t node = CPQuadNode::kBytesPerNode;
    for (const Case c : {Case{0, 0}, Case{nodesOf(1) * node - 1, 0}, Case{nodesOf(1) * node, 1},
                         Case{nodesOf(12) * node, 12}, Case{nodesOf(13) * node - 1, 12}})
    {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(CPQuadNode::DeepestDepthFitting(c.bytes), c.depth);
    }

    cfg::quadlevels = 1000;
    EXPECT_EQ(CPQuadNode::LeafDepth(),
              CPQuadNode::DeepestDepthFitting(plat::PhysicalMemoryBytes()));
    cfg::quadlevels = 0;
}

TEST_F(QuadTreeTest, ObjectsGoToTheQuadrantThatHoldsThemAndNoneIsLost)
{
    CPGameObject* a = At("a", {-10.0f, -10.0f, 0.0f});
    CPGameObject* b = At("b", {10.0f, 10.0f, 0.0f});
    CPGameObject* c = At("c", {10.0f, -10.0f, 0.0f});
    CPGameObject* d = At("d", {-10.0f, 10.0f, 0.0f});
    CPGameObject* a2 = At("a2", {-20.0f, -20.0f, 0.0f});
    CPGameObject* centre = At("centre", {0.0f, 0.0f, 0.0f});
    CPGameObject* onLine = At("on line", {10.0f, 0.0f, 0.0f});
    CPGameObject* high = At("high", {5.0f, 5.0f, 100.0f});
    CPGameObject* away = At("away", {80.0f, 0.0f, 0.0f});
    const auto root = Tree({a, b, c, d, a2, centre, onLine, high, away}, 1);

    struct Case
    {
        int quadrant;
        std::vector<const CPGameObject*> held;
    };
    // On a dividing line: the first quadrant in the order A, B, C, D that holds it on its
    // edge. At z = 100 the object is on B's top face.
    const Case cases[] = {{0, {a, a2, centre}}, {1, {b, onLine, high}}, {2, {c}}, {3, {d}}};
    for (const Case& q : cases)
    {
        SCOPED_TRACE(q.quadrant);
        std::vector<const CPGameObject*> held;
        for (const CPRef& object : root->GetChild(q.quadrant)->GetObjects())
            held.push_back(object.As<CPGameObject>());
        EXPECT_EQ(held, q.held);
    }
    ASSERT_EQ(root->GetOutsideObjects().size(), 1u);
    EXPECT_EQ(root->GetOutsideObjects()[0].Get(), away);

    // Every object reaches the render list while the camera sees it all.
    const std::vector<std::string> names = Collected(*root);
    EXPECT_EQ(names.size(), 9u);
    EXPECT_EQ(render->submittedObjects, 9);
}

TEST_F(QuadTreeTest, BoundsShrinkToTheObjectsAndEmptyLeavesKeepTheirQuadrant)
{
    CPGameObject* a = At("a", {-10.0f, -10.0f, 0.0f});
    const auto root = Tree({a}, 1);
    const CPAxisBox* leafA = root->GetChild(0)->GetBounds();
    EXPECT_EQ(leafA->min.x, a->GetWorldBounds().min.x);
    EXPECT_EQ(leafA->max.y, a->GetWorldBounds().max.y);
    const CPAxisBox* leafB = root->GetChild(1)->GetBounds();
    EXPECT_EQ(leafB->min.x, 0.0f);
    EXPECT_EQ(leafB->max.x, 50.0f);
    EXPECT_EQ(root->GetBounds()->min.x, -50.0f);
    EXPECT_EQ(root->GetBounds()->max.z, 100.0f);
}

TEST_F(QuadTreeTest, OnlyVisibleLeavesNearerThanTheDistanceAreCollected)
{
    CPGameObject* left = At("left", {-30.0f, 0.5f, 0.0f});
    CPGameObject* right = At("right", {30.0f, 0.5f, 0.0f});
    CPGameObject* second = At("second", {30.5f, 0.6f, 0.0f});
    const auto root = Tree({left, right, second}, 2);

    // Looking along +x from the middle: the left half is behind the camera.
    camera.eye = {0.0f, 0.0f, 1.0f};
    camera.target = {10.0f, 0.0f, 1.0f};
    camera.up = {0.0f, 0.0f, 1.0f};
    camera.viewDirty = true;
    camera.Update();
    EXPECT_EQ(Collected(*root), (std::vector<std::string>{"right", "second"}));

    // A leaf whose centre lies exactly "distance" away is not drawn.
    const CPQuadNode* leaf = Leaf(*root, {1, 2});
    ASSERT_EQ(leaf->GetObjects().size(), 2u);
    const plat::Vector3 centre = leaf->GetBounds()->centre;
    camera.eye = centre - plat::Vector3{20.0f, 0.0f, 0.0f};
    camera.target = centre;
    camera.viewDirty = true;
    camera.Update();
    ASSERT_EQ(plat::Vec3Length(centre - camera.eye), 20.0f);
    cfg::distance = 20;
    EXPECT_TRUE(Collected(*root).empty());
    cfg::distance = 21;
    EXPECT_EQ(Collected(*root), (std::vector<std::string>{"right", "second"}));
}

TEST_F(QuadTreeTest, ALeafKeepsOnlyGameObjects)
{
    CPQuadNode leaf;
    leaf.SetBounds({}, {50.0f, 50.0f, 100.0f});
    leaf.AddObject(Material(2)); // no game object: nothing the walk could hand over
    leaf.AddObject(CPRef());
    leaf.AddObject(At("rock", {1.0f, 1.0f, 0.0f}));
    ASSERT_EQ(leaf.GetObjects().size(), 1u);
    EXPECT_EQ(Collected(leaf), (std::vector<std::string>{"rock"}));
}

// Below a node wholly in view the walk may skip the view tests, but only where Build made the
// node's bounds hold its children's; children set by hand are still tested.
TEST_F(QuadTreeTest, ChildrenSetByHandAreTestedUnderANodeWhollyInView)
{
    auto leaf = [&](const std::string& name, plat::Vector3 at)
    {
        auto node = std::make_unique<CPQuadNode>();
        node->SetBounds(at, {1.0f, 1.0f, 1.0f});
        node->AddObject(CPRef(At(name, at)));
        return node;
    };
    auto middle = std::make_unique<CPQuadNode>();
    middle->SetBounds({}, {2.0f, 2.0f, 2.0f});
    middle->SetChild(0, leaf("beyond", {500.0f, 0.0f, 0.0f}));
    middle->SetChild(1, leaf("inside", {0.5f, 0.5f, 0.0f}));
    CPQuadNode root;
    root.SetBounds({}, {50.0f, 50.0f, 100.0f});
    root.SetChild(0, std::move(middle));

    EXPECT_EQ(Collected(root), (std::vector<std::string>{"inside"}));
}
