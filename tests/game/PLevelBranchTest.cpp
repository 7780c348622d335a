#include "game/PLevelBranch.h"

#include "Render/PIVBlock.h"
#include "Render/PPerspectiveCamera.h"
#include "core/PRayQuery.h"
#include "tests/Render/SceneFixture.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

namespace
{
using Names = std::vector<std::string>;

class LevelBranchTest : public SceneTest
{
  protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        first = Material(1);
        second = Material(2);
        LookDownAt({0, 0, 0}, 1.5f);
        CurrentCamera = &camera;
    }
    void TearDown() override
    {
        CurrentCamera = nullptr;
        SceneTest::TearDown();
    }

    void LookDownAt(plat::Vector3 target, float fieldOfView)
    {
        camera.eye = target + plat::Vector3{0, 0, 150};
        camera.target = target;
        camera.up = {0, 1, 0};
        camera.fieldOfView = fieldOfView;
        camera.nearPlane = 1.0f;
        camera.farPlane = 1000.0f;
        camera.viewDirty = camera.projectionDirty = true;
        camera.Update();
    }

    CPGameObject* At(const std::string& name, plat::Vector3 position, CPMaterial* material)
    {
        return Mesh(name, material, Square(1.0f), kSquareIndices, position);
    }

    // An object drawn and picked as a box of half size `half` around its position.
    CPGameObject* Solid(const std::string& name, plat::Vector3 position, float half)
    {
        CPGameObject* object = At(name, position, first);
        const CPBoundingBox box(plat::Vector3{}, plat::Vector3{half, half, half});
        object->CopyNodeTransform(box);
        object->GetCollisionBoxes().push_back(box);
        object->SetPosition(position);
        object->UpdateTransforms();
        return object;
    }

    // A further level of detail, owned by the object it belongs to.
    void AddDetail(CPGameObject& owner, const std::string& name, int32_t distance)
    {
        auto* detail = new CPGameObject(name);
        auto* part = new CPRenderObject(detail);
        part->SetGeometry(Square(1.0f), kSquareIndices);
        part->SetMaterial(first);
        detail->SetDrawable(part, CPGameObject::kMeshNode);
        detail->UpdateTransforms();
        owner.AddLod(detail, distance);
    }

    std::unique_ptr<CPLevelBranch> Tree(const std::vector<CPGameObject*>& placed)
    {
        auto root = std::make_unique<CPLevelBranch>();
        root->SetObjects(std::vector<CPRef>(placed.begin(), placed.end()));
        root->Subdivide(0);
        return root;
    }

    using Node = CPLevelBranch::Node;

    static void ForEachLeaf(const CPLevelBranch& tree, const std::function<void(const Node&)>& visit)
    {
        for (size_t i = 0; i < tree.GetNodes().size(); ++i)
            if (tree.IsLeaf(i))
                visit(tree.GetNodes()[i]);
    }

    static std::vector<std::string> NamesOf(const std::vector<CPRef>& objects)
    {
        std::vector<std::string> names;
        for (const CPRef& object : objects)
            names.push_back(object.As<CPGameObject>()->GetName());
        return names;
    }
    static std::vector<std::string> NamesOf(std::span<CPGameObject* const> objects)
    {
        std::vector<std::string> names;
        for (const CPGameObject* object : objects)
            names.push_back(object->GetName());
        return names;
    }

    // Names of the objects the walk hands to the render list, sorted.
    std::vector<std::string> Drawn(CPLevelBranch& root)
    {
        root.Render(camera);
        std::vector<std::string> names;
        for (const auto& batch : list->GetFrameBatches())
            for (const CPRef& part : batch.batch.As<CPIVBlock>()->GetParts())
                names.push_back(part.As<CPRenderObject>()->GetOwner()->GetName());
        list->ClearFrame();
        std::sort(names.begin(), names.end());
        return names;
    }

    CPPerspectiveCamera camera;
    CPMaterial* first = nullptr;
    CPMaterial* second = nullptr;
};
} // namespace

TEST_F(LevelBranchTest, SplitsAtTheMiddleOfTheCentresHighSideFirst)
{
    auto root = Tree({At("low", {0, 0, 0}, first), At("high", {10, 0, 0}, first)});
    ASSERT_EQ(root->GetNodes().size(), 3u);
    EXPECT_EQ(NamesOf(root->GetObjects(root->GetNodes()[1])), Names{"high"});
    EXPECT_EQ(NamesOf(root->GetObjects(root->GetNodes()[root->SecondChild(0)])), Names{"low"});
    EXPECT_TRUE(root->IsLeaf(1));
    EXPECT_NEAR(root->GetBox().min.x, -0.001f, 1e-4f);
    EXPECT_NEAR(root->GetBox().max.x, 10.001f, 1e-4f);
}

TEST_F(LevelBranchTest, ObjectsThatCannotBeSplitShareOneLeaf)
{
    auto root = Tree({At("a", {3, 4, 5}, first), At("b", {3, 4, 5}, second)});
    EXPECT_EQ(root->GetNodes().size(), 1u);
    EXPECT_EQ(NamesOf(root->GetObjects()), (Names{"a", "b"}));
    EXPECT_EQ(NamesOf(root->GetStaticObjects()), (Names{"a", "b"}));
    EXPECT_TRUE(root->GetDynamicObjects().empty());
}

TEST_F(LevelBranchTest, SplitAxisIsTheOneWithFewestMaterialsEarlierOnATie)
{
    struct Case
    {
        const char* what;
        CPMaterial* at00;
        CPMaterial* at10;
        CPMaterial* at01;
        CPMaterial* at11;
        Names firstChild;
    };
    // Across x both halves hold both materials; across y each half holds one: y wins.
    // With three objects both axes leave one material on one side and two on the other.
    const Case cases[] = {
        {"fewer across y", first, first, second, second, {"01", "11"}},
        {"a tie keeps x", first, second, second, nullptr, {"10"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<CPGameObject*> placed = {At("00", {0, 0, 0}, c.at00),
                                             At("10", {10, 0, 0}, c.at10),
                                             At("01", {0, 10, 0}, c.at01)};
        if (c.at11)
            placed.push_back(At("11", {10, 10, 0}, c.at11));
        auto root = Tree(placed);
        ASSERT_FALSE(root->IsLeaf(0));
        // A split node's objects lie in the order of its own leaves.
        Names side = NamesOf(root->GetObjects(root->GetNodes()[1]));
        std::sort(side.begin(), side.end());
        EXPECT_EQ(side, c.firstChild);
    }
}

// A static mesh counts its own material and, while it casts a shadow, its shadow material
// (key 0 without one); the flame material never counts.
TEST_F(LevelBranchTest, MaterialKeysTakeTheLinkedMaterialOfShadowCasters)
{
    CPMaterial* shadow = Material(3);
    CPMaterial* flame = Material(4);
    const struct
    {
        const char* what;
        bool casts;
        CPMaterial* linked;
        size_t keys;
    } cases[] = {
        {"shadow material the mesh's own", true, first, 1},
        {"another shadow material", true, shadow, 2},
        {"caster without one", true, nullptr, 2},
        {"no shadow", false, shadow, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CPGameObject* object = At("o", {0, 0, 0}, first);
        object->SetShadowMaterial(c.linked);
        object->SetFlameMaterial(flame);
        object->SetLinkedMaterialFlagTree(c.casts);
        auto root = Tree({object});
        EXPECT_EQ(root->GetMaterialCount(), c.keys);
    }
}

// Objects at one place share a leaf, in the order they were given: picks and draws of equal
// standing go to the earlier one.
TEST_F(LevelBranchTest, EveryObjectLiesInExactlyOneLeafWithinItsBoxInTheOrderGiven)
{
    std::vector<CPGameObject*> placed;
    for (int i = 0; i < 150; ++i)
        placed.push_back(At("o" + std::to_string(i),
                            {float(i * 37 % 101) - 50, float(i * 53 % 89) - 40, float(i % 7)},
                            i % 3 ? first : second));
    for (int i = 0; i < 150; i += 11)
        placed.push_back(At("twin" + std::to_string(i), placed[size_t(i)]->GetPosition(), first));
    std::map<const CPGameObject*, size_t> givenAt;
    for (size_t i = 0; i < placed.size(); ++i)
        givenAt[placed[i]] = i;
    auto root = Tree(placed);
    std::map<std::string, int> seen;
    size_t sharedLeaves = 0;
    ForEachLeaf(*root,
                [&](const Node& leaf)
                {
                    const auto objects = root->GetObjects(leaf);
                    sharedLeaves += objects.size() > 1;
                    for (size_t k = 0; k < objects.size(); ++k)
                    {
                        ++seen[objects[k]->GetName()];
                        const plat::Vector3& c = objects[k]->GetWorldBounds().centre;
                        EXPECT_TRUE(c.x >= leaf.box.min.x && c.x <= leaf.box.max.x);
                        if (k > 0)
                        {
                            EXPECT_LT(givenAt[objects[k - 1]], givenAt[objects[k]]);
                        }
                    }
                });
    EXPECT_EQ(seen.size(), placed.size());
    EXPECT_GT(sharedLeaves, 10u);
    for (const auto& [name, count] : seen)
        EXPECT_EQ(count, 1) << name;
}

TEST_F(LevelBranchTest, RecursionStopsAtTheDepthLimit)
{
    // Each split takes only the farthest object off: without a limit one level per object.
    std::vector<CPGameObject*> placed;
    for (int i = 0; i < 120; ++i)
        placed.push_back(At("o" + std::to_string(i), {std::ldexp(1.0f, i - 60), 0, 0}, first));
    auto root = Tree(placed);
    uint32_t deepest = 0;
    size_t total = 0;
    ForEachLeaf(*root,
                [&](const Node& leaf)
                {
                    deepest = std::max(deepest, leaf.depth);
                    total += leaf.count;
                });
    EXPECT_EQ(deepest, uint32_t(CPLevelBranch::kMaxDepth));
    EXPECT_EQ(total, placed.size());
}

TEST_F(LevelBranchTest, StaticGeometryIsCopiedOnceForTheWholeTree)
{
    cfg::staticLevel = 1;
    MakeStaticList();
    std::vector<CPGameObject*> placed;
    for (int i = 0; i < 8; ++i)
    {
        placed.push_back(At("s" + std::to_string(i), {float(i * 10), float(i % 2), 0}, first));
        PartOf(placed.back())->MakeStatic("s" + std::to_string(i) + ".rdf");
    }
    ASSERT_TRUE(staticList->LockBuffer());
    auto root = Tree(placed);
    ASSERT_TRUE(staticList->UnlockBuffer());
    ASSERT_FALSE(root->IsLeaf(0));
    EXPECT_EQ(staticRing->GetPlacements().size(), placed.size());
    EXPECT_EQ(staticRing->GetVerticesWritten(), 4 * static_cast<int32_t>(placed.size()));
}

// The first frames that draw a static part find its world-space copy ready, for the part and
// for each of its levels of detail.
TEST_F(LevelBranchTest, StaticPartsEnterTheFirstFrameWithWorldCopiesOfTheirPlace)
{
    CPGameObject* house = At("house", {10, 20, 0}, first);
    house->AddLod(house, 0);
    AddDetail(*house, "house50", 50);
    auto* detail = house->GetLods()[1].object.As<CPGameObject>();
    detail->SetPosition({-5, 7, 1});
    detail->UpdateTransforms();
    CPGameObject* moving = At("moving", {30, 0, 0}, first);
    PartOf(house)->MakeStatic("house.rdf");
    PartOf(detail)->MakeStatic("house50.rdf");

    Tree({house, moving});
    for (const CPGameObject* object : {house, detail})
    {
        SCOPED_TRACE(object->GetName());
        const CPRenderObject* part = PartOf(object);
        ASSERT_EQ(part->GetWorldVertices().size(), part->GetSourceVertices().size());
        for (size_t k = 0; k < part->GetSourceVertices().size(); ++k)
        {
            const plat::Vector3 expected = plat::Vec3TransformCoord(
                part->GetSourceVertices()[k].position, object->GetWorldMatrix());
            EXPECT_EQ(std::memcmp(&part->GetWorldVertices()[k].position, &expected,
                                  sizeof expected),
                      0);
        }
    }
    // A dynamic part's vertices are placed by its own frames, not by the tree.
    EXPECT_EQ(PartOf(moving)->GetWorldVertices()[0].position.x,
              PartOf(moving)->GetSourceVertices()[0].position.x);
}

TEST_F(LevelBranchTest, ViewCullsWholeNodes)
{
    std::vector<CPGameObject*> placed;
    for (int x = -400; x <= 400; x += 100)
        placed.push_back(At(std::to_string(x), {float(x), 0, 0}, first));
    auto root = Tree(placed);
    cfg::distance = 1000;
    // A narrow view over x = 300 sees only that object's leaf.
    LookDownAt({300, 0, 0}, 0.2f);
    EXPECT_EQ(Drawn(*root), Names{"300"});
    EXPECT_EQ(render->submittedObjects, 1);

    // The tree is not rebuilt: an object moved into view stays in its leaf out of view.
    placed[0]->SetPosition({300, 5, 0});
    placed[0]->UpdateTransforms();
    EXPECT_EQ(Drawn(*root), Names{"300"});
}

// Below nodes wholly in view the walk tests no more boxes and takes whole runs of its draw
// order; it must still hand over exactly what testing every node's box finds, in the same
// order: each leaf's dynamic objects, then its static ones.
TEST_F(LevelBranchTest, NodesWhollyInViewHandOverWhatTestingEveryBoxFinds)
{
    std::vector<CPGameObject*> placed;
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y)
            placed.push_back(At(std::to_string(x * 10 + y), {x * 20.0f, y * 20.0f, 0}, first));
    // Dynamic objects among them, each sharing a position (and so a leaf) with a static one
    // placed before it: the leaf hands the later dynamic one over first.
    for (int i = 0; i < 100; i += 7)
    {
        placed.push_back(At("twin" + std::to_string(i), placed[size_t(i)]->GetPosition(), first));
        placed.back()->SetStaticTree(false);
    }
    auto root = Tree(placed);
    cfg::distance = 1000;

    std::vector<std::string> expected;
    std::function<void(size_t)> visit = [&](size_t index)
    {
        const Node& node = root->GetNodes()[index];
        if (!camera.BoxInFrustum(node.box.min, node.box.max))
            return;
        if (!root->IsLeaf(index))
        {
            visit(index + 1);
            visit(root->SecondChild(index));
            return;
        }
        for (const bool isStatic : {false, true})
            for (const CPGameObject* object : root->GetObjects(node))
                if (object->IsStatic() == isStatic)
                    expected.push_back(object->GetName());
    };
    const auto handedOver = [&]
    {
        root->Render(camera);
        std::vector<std::string> drawn;
        for (const auto& batch : list->GetFrameBatches())
            for (const CPRef& part : batch.batch.As<CPIVBlock>()->GetParts())
                drawn.push_back(part.As<CPRenderObject>()->GetOwner()->GetName());
        list->ClearFrame();
        return drawn;
    };

    // A corner of the grid partly in view, the whole grid, and then the first view again:
    // the draw order made by the first frame serves the later ones.
    struct View
    {
        plat::Vector3 target;
        float fieldOfView;
        bool seesAll;
    };
    const View views[] = {
        {{60, 60, 0}, 1.2f, false}, {{90, 90, 0}, 2.0f, true}, {{60, 60, 0}, 1.2f, false}};
    for (const View& view : views)
    {
        SCOPED_TRACE(view.fieldOfView);
        LookDownAt(view.target, view.fieldOfView);
        expected.clear();
        visit(0);
        ASSERT_GT(expected.size(), 10u);
        EXPECT_EQ(expected.size() == placed.size(), view.seesAll);
        render->submittedObjects = 0;
        EXPECT_EQ(handedOver(), expected);
        EXPECT_EQ(render->submittedObjects, int32_t(expected.size()));
    }
}

// Giving a node new objects replaces its split: nothing of the old set is drawn or counted.
TEST_F(LevelBranchTest, NewObjectsReplaceTheOldTree)
{
    std::vector<CPGameObject*> before;
    for (int x = -40; x <= 40; x += 20)
        before.push_back(At("old" + std::to_string(x), {float(x), 0, 0}, first));
    auto root = Tree(before);
    cfg::distance = 1000;
    ASSERT_EQ(Drawn(*root).size(), before.size());

    for (const bool split : {true, false})
    {
        SCOPED_TRACE(split);
        root->SetObjects({At("new0", {0, 10, 0}, second), At("new1", {10, 10, 0}, second)});
        if (split)
            root->Subdivide(0);
        render->submittedObjects = 0;
        EXPECT_EQ(Drawn(*root), (Names{"new0", "new1"}));
        EXPECT_EQ(render->submittedObjects, 2);
        EXPECT_EQ(root->GetStaticObjects().size(), 2u);
        EXPECT_EQ(root->GetMaterialCount(), 2u); // the new material and the shared key 0
        EXPECT_EQ(!root->IsLeaf(0), split);
    }
}

TEST_F(LevelBranchTest, LevelOfDetailFollowsTheDistanceFromTheMainView)
{
    CPGameObject* house = At("house", {0, 0, 0}, first);
    house->AddLod(house, 0);
    AddDetail(*house, "house50", 50);
    AddDetail(*house, "house100", 100);
    CPGameObject* rock = At("rock", {0, 1, 0}, first);
    auto root = Tree({house, rock});

    struct Case
    {
        int32_t setting;
        float distance;
        Names drawn;
    };
    const Case cases[] = {
        {200, 30, {"house", "rock"}},
        {200, 70, {"house50", "rock"}},
        {200, 150, {"house100", "rock"}},
        {200, 250, {"rock"}},
        // A large setting squares past 32 bits.
        {100000, 60000, {"house100", "rock"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        cfg::distance = c.setting;
        // The walk's own view sees everything; distance is measured from the main view.
        CPPerspectiveCamera main;
        main.eye = {c.distance, 0, 0};
        CurrentCamera = &main;
        EXPECT_EQ(Drawn(*root), c.drawn);
    }
}

TEST_F(LevelBranchTest, SegmentAndSphereQueriesReachTheHandPlacedBoxes)
{
    std::vector<CPGameObject*> placed;
    for (int i = 0; i < 6; ++i)
        placed.push_back(Solid("box" + std::to_string(i), {float(i * 20), 0, 0}, 2));
    placed.push_back(Solid("aside", {40, 30, 0}, 2));
    auto root = Tree(placed);

    struct SegmentCase
    {
        plat::Vector3 start, direction;
        float length;
        const char* hit;
        float distance;
    };
    const SegmentCase segments[] = {
        {{-10, 0, 0}, {1, 0, 0}, 200, "box0", 8},     {{100, 0, 0.5f}, {-1, 0, 0}, 200, "box4", 18},
        {{40, 50, 0}, {0, -1, 0}, 100, "aside", 18},  {{40, 50, 0}, {0, -1, 0}, 10, nullptr, 10},
        {{10, -10, 0}, {0, 1, 0}, 100, nullptr, 100},
    };
    for (const SegmentCase& c : segments)
    {
        CPRayQuery query;
        query.start = c.start;
        query.direction = c.direction;
        query.distance = c.length;
        EXPECT_EQ(root->TraceSegment(query), c.hit != nullptr);
        if (c.hit)
        {
            EXPECT_EQ(query.hitObject.As<CPGameObject>()->GetName(), c.hit);
        }
        EXPECT_NEAR(query.distance, c.distance, 1e-3f);
    }

    struct SphereCase
    {
        plat::Vector3 centre;
        float radius;
        Names found;
    };
    const SphereCase spheres[] = {
        {{40, 15, 0}, 13.5f, {"aside", "box2"}},
        {{50, 0, 0}, 9, {"box2", "box3"}},
        {{50, 0, 0}, 7.9f, {}},
        {{0, 0, 0}, 1000, {"aside", "box0", "box1", "box2", "box3", "box4", "box5"}},
    };
    for (const SphereCase& c : spheres)
    {
        std::vector<CPRef> found;
        root->QuerySphere(c.centre, c.radius, found);
        Names names = NamesOf(found);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.found);
    }
}

TEST_F(LevelBranchTest, DeactivatesOnlyItsDynamicObjects)
{
    CPGameObject* still = At("still", {0, 0, 0}, first);
    CPGameObject* moving = At("moving", {10, 0, 0}, first);
    moving->SetStaticTree(false);
    still->Activate(5000);
    moving->Activate(5000);
    auto root = Tree({still, moving});
    EXPECT_EQ(NamesOf(root->GetDynamicObjects()), Names{"moving"});
    root->DeactivateDynamicObjects();
    EXPECT_TRUE(still->IsActive());
    EXPECT_FALSE(moving->IsActive());
}
