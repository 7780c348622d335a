/*
 * Checks how CPGameObject links, moves and measures a tree of objects. Setters change an object's
 * own values and mark it dirty; UpdateTransforms then turns them into matrices and bounds,
 * starting from the parent matrix stored by the last parent update, so the tests set first, update
 * next and compare last. Links are tested from both ends, through the child list, the name lookup
 * and the parent pointer, because adding, moving and deleting must keep the three in step. The
 * rest covers marks that spread over a tree, levels of detail, attached bodies and meshes, and
 * loading an XML description.
 */
#include "core/PGameObject.h"
#include "core/PShadowMatrix.h"
#include "tests/core/GameObjectFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace
{
using plat::Vector3;

plat::Quaternion QuarterTurnAboutZ()
{
    // A turn of 90 degrees about z is (0, 0, sin 45, cos 45), and both are sqrt(0.5), about
    // 0.7071. The scalar part comes last.
    const float half = std::sqrt(0.5f);
    return {0.0f, 0.0f, half, half};
}

Vector3 Translation(const plat::Matrix& m)
{
    // Points are row vectors here, so the translation sits in the fourth row, not in the fourth
    // column.
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

void ExpectNear(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

std::vector<std::string> Names(const std::vector<CPRef>& objects)
{
    std::vector<std::string> names;
    for (const CPRef& object : objects)
        names.push_back(object.IsValid() ? object.As<CPGameObject>()->GetName() : "null");
    return names;
}

struct GameObjectTree : testing::Test
{
    // root -> a -> a1, root -> b
    GameObjectTree()
    {
        root->AddChild(a);
        root->AddChild(b);
        a->AddChild(a1);
    }
    // Frees root and what is still linked below it. A node that a test cuts loose has to be
    // deleted by that test.
    ~GameObjectTree() override
    {
        DeleteTree(root);
        MadeByCopies().clear();
    }

    CPGameObject* root = new CPGameObject("root");
    CPGameObject* a = new CPGameObject("a");
    CPGameObject* b = new CPGameObject("b");
    CPGameObject* a1 = new CPGameObject("a1");
};
} // namespace

TEST(CPGameObject, NewObjectDefaults)
{
    CPGameObject object("crate");
    EXPECT_EQ(object.GetTypeName(), "CPGameObject - crate");
    EXPECT_EQ(object.GetByteSize(), 1052);
    EXPECT_TRUE(plat::MatrixIsIdentity(object.GetWorldMatrix()));
    EXPECT_TRUE(plat::MatrixIsIdentity(object.GetLocalMatrix()));
    EXPECT_TRUE(plat::MatrixIsIdentity(object.GetParentMatrix()));
    EXPECT_EQ(object.GetRotation(), (plat::Quaternion{0, 0, 0, 1}));
    EXPECT_TRUE(object.IsVisible());
    EXPECT_TRUE(object.IsStatic());
    EXPECT_TRUE(object.IsCollidable());
    EXPECT_TRUE(object.CastsShadow());
    EXPECT_TRUE(object.IsTransformDirty());
    EXPECT_FALSE(object.IsActive());
    EXPECT_EQ(object.GetFlameType(), -1);
    EXPECT_EQ(object.GetDrawableKind(), CPGameObject::kGroup);
    EXPECT_EQ(object.GetLineColour(), 0xFF4E4E4Eu);
    EXPECT_FALSE(object.GetParent().IsValid());
}

TEST(CPGameObject, RootWorldMatrixIsRotationThenTranslation)
{
    CPGameObject object("root");
    object.SetPosition({1, 2, 3});
    object.SetRotation(QuarterTurnAboutZ());
    EXPECT_FALSE(object.IsMatrixUpdated());
    object.UpdateTransforms();

    const plat::Matrix& world = object.GetWorldMatrix();
    EXPECT_EQ(world, object.GetLocalMatrix());
    ExpectNear(Translation(world), {1, 2, 3});
    // The x axis turns onto y: (1, 0, 0) lands at (1, 3, 3).
    ExpectNear(plat::Vec3TransformCoord({1, 0, 0}, world), {1, 3, 3});
    EXPECT_TRUE(object.IsMatrixUpdated());
    EXPECT_FALSE(object.IsTransformDirty());
}

TEST_F(GameObjectTree, ChildWorldIsLocalTimesParentWorld)
{
    root->SetPosition({10, 0, 0});
    root->SetRotation(QuarterTurnAboutZ());
    a->SetPosition({1, 0, 0});
    root->UpdateTransforms();
    // Local (1, 0, 0) turns onto (0, 1, 0) under the parent's quarter turn and adds the parent's
    // (10, 0, 0). a1 has no offset of its own and lands on the same point.
    ExpectNear(Translation(a->GetWorldMatrix()), {10, 1, 0});
    ExpectNear(Translation(a1->GetWorldMatrix()), {10, 1, 0});

    // A clean parent does not reach its dirty child.
    a->SetPosition({2, 0, 0});
    root->UpdateTransforms();
    ExpectNear(Translation(a->GetWorldMatrix()), {10, 1, 0});

    // Updating only the child uses the parent matrix stored at the last parent update.
    root->SetPosition({50, 0, 0});
    a->UpdateTransforms();
    // Local (2, 0, 0) turns onto (0, 2, 0) and adds 10, not 50: root was moved but not updated, so
    // its new position is not in the stored matrix yet.
    ExpectNear(Translation(a->GetWorldMatrix()), {10, 2, 0});
    ExpectNear(Translation(a1->GetWorldMatrix()), {10, 2, 0});
}

TEST_F(GameObjectTree, BoundsMergeChildrenAndStayEmptyWithoutBoxes)
{
    CPGameObject leaf("leaf");
    leaf.UpdateTransforms();
    const CPAxisBox& empty = leaf.GetCollisionBounds();
    // With min above max, the first box merged in by taking the smaller min and the larger max
    // replaces both ends, so an object without boxes adds nothing to its parent.
    ExpectNear(empty.min, {1000000, 1000000, 1000000});
    ExpectNear(empty.max, {-1000000, -1000000, -1000000});
    EXPECT_FALSE(empty.IntersectsSegment({-5, 0, 0}, {1, 0, 0}, 10)) << "empty bounds meet nothing";

    b->GetCollisionBoxes().emplace_back(Vector3{0, 0, 0}, Vector3{1, 1, 1});
    b->SetPosition({5, 0, 0});
    root->UpdateTransforms();
    ExpectNear(root->GetCollisionBounds().min, {4, -1, -1});
    ExpectNear(root->GetCollisionBounds().max, {6, 1, 1});
    ExpectNear(root->GetCollisionBounds().centre, {5, 0, 0});
    // World bounds hold the root's own (thin) box and the children's.
    EXPECT_NEAR(root->GetWorldBounds().min.x, -0.001f, 1e-6f);
    // b lies at x = 5 and adds its thin box of half size 0.001. Its collision box reaches to 6 but
    // does not count here: the two kinds of bounds are kept apart.
    EXPECT_NEAR(root->GetWorldBounds().max.x, 5.001f, 1e-5f);
}

TEST(CPGameObject, ShadowWidensWorldBoundsOnlyOnceALevelSetTheMatrix)
{
    CPGameObject caster("caster");
    caster.CopyNodeTransform(CPBoundingBox({0, 0, 2}, {1, 1, 1}));
    caster.UpdateTransforms();
    EXPECT_NEAR(caster.GetWorldBounds().min.z, 1.0f, 1e-5f);

    SetShadowMatrix(plat::MatrixTranslation(0, 0, -3));
    // The position is the same as before; the call is there to mark the object dirty, since a
    // clean one would keep its old bounds.
    caster.SetPosition({0, 0, 0});
    caster.UpdateTransforms();
    ClearShadowMatrix();
    // The caster's box covers z from 1 to 3. Moved by -3 it covers -2 to 0; joined, the two give
    // -2 to 3, and so a centre of 0.5.
    EXPECT_NEAR(caster.GetWorldBounds().min.z, -2.0f, 1e-5f);
    EXPECT_NEAR(caster.GetWorldBounds().centre.z, 0.5f, 1e-5f) << "centre recomputed after";

    caster.SetCastsShadowTree(false);
    SetShadowMatrix(plat::MatrixTranslation(0, 0, -3));
    caster.SetPosition({0, 0, 0});
    caster.UpdateTransforms();
    ClearShadowMatrix();
    EXPECT_NEAR(caster.GetWorldBounds().min.z, 1.0f, 1e-5f);
}

TEST(CPGameObject, MovesReachBodyLevelsOfDetailAndMeshContent)
{
    // The car owns its body, mesh and levels of detail and deletes them when it goes.
    auto& body = *new FakeBody;
    auto& mesh = *new FakeDrawable;
    auto& lowDetail = *new CPGameObject("car_lod1");
    CPGameObject car("car");
    // The car is its own first level, so a move passed on to the levels must not come back to the
    // car forever; the empty level at 100 must be stepped over as well.
    car.AddLod(&car, 0);
    car.AddLod(&lowDetail, 50);
    car.AddLod(CPRef(), 100);
    car.SetPhysicData(&body);
    car.SetDrawable(&mesh, CPGameObject::kMeshNode);

    car.SetPosition({3, 4, 5});
    car.SetRotation(QuarterTurnAboutZ());
    // The body and the other level of detail follow at once, inside the setters. The mesh gets its
    // matrix only in UpdateTransforms, which is why it is checked after that call.
    EXPECT_EQ(body.position, (Vector3{3, 4, 5}));
    EXPECT_EQ(body.rotation, QuarterTurnAboutZ());
    EXPECT_EQ(lowDetail.GetPosition(), (Vector3{3, 4, 5}));
    EXPECT_EQ(lowDetail.GetRotation(), QuarterTurnAboutZ());

    car.UpdateTransforms();
    EXPECT_EQ(mesh.lastWorld, car.GetWorldMatrix());
    EXPECT_FALSE(lowDetail.IsTransformDirty());

    auto& lamp = *new FakeDrawable;
    CPGameObject light("light");
    light.SetDrawable(&lamp, CPGameObject::kLight);
    light.UpdateTransforms();
    EXPECT_EQ(lamp.worldSets, 0);
}

// The body and the mesh content are taken afresh each time they change hands: moves reach only
// the current ones, and none once they are gone.
TEST(CPGameObject, MovesReachOnlyTheCurrentBodyAndMeshContent)
{
    // Unlike a replaced mesh, a replaced body is not deleted, and this one is read again further
    // down, so it is kept alive apart from the car.
    auto& firstBody = *Keep(new FakeBody);
    auto& secondBody = *new FakeBody; // owned by the car until deleted below
    auto& firstMesh = *new FakeDrawable;
    auto& secondMesh = *new FakeDrawable;
    CPGameObject car("car");
    car.SetPhysicData(&firstBody);
    car.SetPhysicData(&secondBody);
    car.SetDrawable(&firstMesh, CPGameObject::kMeshNode);
    car.SetDrawable(&secondMesh, CPGameObject::kMeshNode); // deletes the first mesh

    car.SetRotationAndPosition(QuarterTurnAboutZ(), {3, 4, 5});
    car.UpdateTransforms();
    EXPECT_EQ(firstBody.position, Vector3{});
    EXPECT_EQ(secondBody.position, (Vector3{3, 4, 5}));
    EXPECT_EQ(secondBody.rotation, QuarterTurnAboutZ());
    EXPECT_EQ(secondMesh.lastWorld, car.GetWorldMatrix());

    car.DeletePhysicData();
    car.SetDrawable(CPRef(), CPGameObject::kMeshNode);
    EXPECT_FALSE(car.GetPhysicData().IsValid());
    car.SetPosition({6, 7, 8});
    car.UpdateTransforms(); // nothing left to reach: no call into freed content

    // Content without the interfaces is held but never moved.
    auto& plain = *new CPGameObject("plain");
    car.SetPhysicData(&plain);
    car.SetPosition({1, 1, 1});
    EXPECT_EQ(plain.GetPosition(), Vector3{});
    car.DeletePhysicData();
}

TEST_F(GameObjectTree, CollectObjectsIsDepthFirstParentsFirst)
{
    std::vector<CPRef> objects;
    root->CollectObjects(objects);
    EXPECT_EQ(Names(objects), (std::vector<std::string>{"root", "a", "a1", "b"}));
    EXPECT_EQ(a1->GetParent().Get(), a);
}

TEST_F(GameObjectTree, DestroyingAChildUnhooksItEverywhere)
{
    auto* c = new CPGameObject("c");
    root->AddChild(c);
    delete b;
    b = nullptr;
    EXPECT_EQ(Names(root->GetChildren()), (std::vector<std::string>{"a", "c"}));
    EXPECT_FALSE(root->FindChild("b").IsValid()) << "no dangling name entry";

    auto* orphan = a1;
    // Deleting a parent this way leaves its children alive and without a parent. a1 no longer
    // hangs under root, so the fixture will not free it and the test must.
    delete a;
    EXPECT_EQ(orphan->GetParentPointer(), nullptr);
    delete orphan;
}

TEST_F(GameObjectTree, DeletingASubtreeUnhooksOnlyItsRootFromTheRest)
{
    auto* twin = new CPGameObject("b");
    a->AddChild(twin); // a name the outer tree uses as well
    DeleteObjectTree(a);
    a = a1 = nullptr;
    EXPECT_EQ(Names(root->GetChildren()), (std::vector<std::string>{"b"}));
    EXPECT_FALSE(root->FindChild("a").IsValid());
    EXPECT_FALSE(root->FindChild("a1").IsValid());
    // Deleting the subtree also deleted an object named b. Had its name been removed from root's
    // lookup without checking which object it stood for, the outer b could no longer be found.
    EXPECT_EQ(root->FindChild("b").Get(), b);
    EXPECT_EQ(b->GetParentPointer(), root);
}

TEST_F(GameObjectTree, FindChildAndGetPart)
{
    EXPECT_EQ(root->FindChild("a").Get(), a);
    EXPECT_EQ(root->FindChild("a1").Get(), a1) << "found deeper down";
    EXPECT_FALSE(root->FindChild("zz").IsValid());

    EXPECT_EQ(root->GetPart("b").Get(), b);
    EXPECT_FALSE(root->GetPart("a1").IsValid()) << "direct children only";
    // GetPart filed a null entry under "a1"; lookups must see past it.
    EXPECT_EQ(root->FindChild("a1").Get(), a1);

    auto* twin = new CPGameObject("a");
    root->AddChild(twin);
    EXPECT_EQ(root->FindChild("a").Get(), twin) << "a later child of the same name wins";
    EXPECT_EQ(root->GetChildren().size(), 3u);
    // Both objects called a stay in the child list; only the name lookup prefers the later one, so
    // deleting it must bring the earlier one back.
    delete twin;
    EXPECT_EQ(root->FindChild("a").Get(), a) << "the earlier one is filed again";
}

TEST_F(GameObjectTree, AnAncestorIsRefusedAsAChild)
{
    // Each would close a cycle that transforms, activation and searches follow forever.
    for (CPGameObject* ancestor : {a1, a, root})
    {
        a1->AddChild(ancestor);
        EXPECT_TRUE(a1->GetChildren().empty()) << ancestor->GetName();
    }
    // AddChild normally takes a child from its old parent. A refusal has to come before that step,
    // or a would have lost its place under root here.
    EXPECT_EQ(a->GetParentPointer(), root);
    EXPECT_EQ(root->GetParentPointer(), nullptr);

    auto* leaf = new CPGameObject("leaf");
    a1->AddChild(leaf);
    ASSERT_EQ(a1->GetChildren().size(), 1u);
    EXPECT_EQ(leaf->GetParentPointer(), a1);
    root->SetPosition({1, 2, 3});
    root->UpdateTransforms();
    ExpectNear(Translation(leaf->GetWorldMatrix()), {1, 2, 3});
}

TEST_F(GameObjectTree, StaticShadowAndReceiverMarksSpreadAsDefined)
{
    CPGameObject& lod = *new CPGameObject("root_lod"); // owned by root
    root->AddLod(root, 0);
    root->AddLod(&lod, 20);

    root->SetStaticTree(false);
    EXPECT_FALSE(root->IsStatic());
    EXPECT_FALSE(lod.IsStatic());
    EXPECT_TRUE(a->IsStatic()) << "children are not touched";

    root->SetStaticTree(true);
    // Clearing starts below root, which keeps its own mark, whereas SetStaticTree above reached
    // the object and its level of detail but no children.
    root->ClearStaticTree();
    EXPECT_TRUE(root->IsStatic());
    EXPECT_FALSE(a->IsStatic());
    EXPECT_FALSE(a1->IsStatic());

    // Despite the name, the effect checked here is on shadow casting, for the object, its
    // descendants and its levels of detail.
    root->SetLinkedMaterialFlagTree(false);
    for (CPGameObject* object : {root, a, a1, b, &lod})
        EXPECT_FALSE(object->CastsShadow()) << object->GetName();

    // ClearStaticTree unmarked both, so they are marked again; otherwise the later checks for a
    // cleared mark would prove nothing.
    a->SetStaticTree(true);
    a1->SetStaticTree(true);
    a->SetCommandReceiver(CPRef());
    EXPECT_TRUE(a->IsStatic()) << "a null receiver changes nothing";
    FakeDrawable* receiver = Keep(new FakeDrawable);
    a->SetCommandReceiver(receiver);
    EXPECT_FALSE(a->IsStatic());
    EXPECT_FALSE(a1->IsStatic());
    EXPECT_EQ(a->GetCommandReceiver().Get(), receiver);
}

TEST(CPGameObject, LoadDescriptionReadsXmlUnderTheDescriptionsFolder)
{
    namespace fs = std::filesystem;
    // Runs in its own folder and always goes back, also when a check stops the test.
    struct Folder
    {
        Folder() : previous(fs::current_path()), path(fs::temp_directory_path() / "coreb_xml")
        {
            fs::create_directories(path / "Data" / "Descriptions");
            fs::current_path(path);
        }
        ~Folder()
        {
            // The way back comes first because some systems refuse to remove the current folder.
            fs::current_path(previous);
            fs::remove_all(path);
        }
        fs::path previous, path;
    } folder;
    std::ofstream("Data/Descriptions/jeep.xml") << "<car><camera min=\"2\" max=\"9\"/></car>";
    std::ofstream("Data/Descriptions/broken.xml") << "<car><camera";

    CPGameObject jeep("jeep");
    EXPECT_FALSE(jeep.LoadDescription()) << "an empty name names the folder";
    // The case differs from the file's name. Where file names are case-sensitive, loading works
    // only if the name is lowered first.
    jeep.SetDescriptionName("Jeep.XML");
    EXPECT_TRUE(jeep.LoadDescription());
    ASSERT_NE(jeep.GetDescription().RootElement(), nullptr);
    EXPECT_STREQ(jeep.GetDescription().RootElement()->Value(), "car");
    jeep.SetDescriptionName("broken.xml");
    EXPECT_FALSE(jeep.LoadDescription());
    jeep.SetDescriptionName("missing.xml");
    EXPECT_FALSE(jeep.LoadDescription());
}

TEST_F(GameObjectTree, AddChildMovesTheChildFromItsOldParent)
{
    a->AddChild(b);
    EXPECT_EQ(Names(root->GetChildren()), (std::vector<std::string>{"a"}));
    EXPECT_EQ(b->GetParentPointer(), a);
    EXPECT_EQ(Names(a->GetChildren()), (std::vector<std::string>{"a1", "b"}));

    a->AddChild(b); // again under the same parent: still one entry
    EXPECT_EQ(Names(a->GetChildren()), (std::vector<std::string>{"a1", "b"}));

    delete b;
    b = nullptr;
    std::vector<CPRef> walked;
    root->CollectObjects(walked);
    EXPECT_EQ(Names(walked), (std::vector<std::string>{"root", "a", "a1"}));
    EXPECT_FALSE(root->FindChild("b").IsValid());
    EXPECT_FALSE(a->FindChild("b").IsValid());
}

TEST(CPGameObject, RotationAndPositionTogetherMatchSettingThemApart)
{
    CPGameObject apart("apart");
    apart.SetRotation(QuarterTurnAboutZ());
    apart.SetPosition({1, 2, 3});
    apart.UpdateTransforms();

    CPGameObject together("together");
    CPGameObject& lod = *new CPGameObject("together_lod"); // owned by together
    together.AddLod(&together, 0);
    together.AddLod(&lod, 20);
    together.SetRotationAndPosition(QuarterTurnAboutZ(), {1, 2, 3});
    EXPECT_TRUE(together.IsTransformDirty());
    together.UpdateTransforms();

    // The comparison is exact, with no tolerance, so both ways must arrive at the same bits. The
    // level of detail is updated by the same call as its owner.
    EXPECT_EQ(together.GetWorldMatrix(), apart.GetWorldMatrix());
    EXPECT_EQ(lod.GetWorldMatrix(), apart.GetWorldMatrix());
}
