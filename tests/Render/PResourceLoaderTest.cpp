/*
 * Loads small description files from a test folder and checks the object trees that come out:
 * meshes, sprites, lights, clips, part animations, level-of-detail links, effects and flame
 * materials. A test typically writes its meshes and descriptions first, calls Load, then walks the
 * returned root by part name. The fixture installs its own loader, animation cache, particle
 * manager and command dispatcher as the current ones before a test and takes them away afterwards.
 * Roots handed out by Load are remembered and deleted in TearDown, so a test must not delete them
 * itself. Binary files are built in memory by the writer helpers, which lets tests cut or falsify
 * their bytes.
 */
#include "Render/PAnimatedObject.h"
#include "Render/PAnimationCache.h"
#include "Render/PDrawPass.h"
#include "Render/PLight.h"
#include "Render/PMaterial.h"
#include "Render/PParticleManager.h"
#include "Render/PParticleSystem.h"
#include "Render/PPartAnimation.h"
#include "Render/PRenderObject.h"
#include "Render/PResourceLoader.h"
#include "Render/PSprite.h"
#include "core/PCommandDispatcher.h"
#include "core/PCommandReceiver.h"
#include "core/PErrorLog.h"
#include "core/PFileWriter.h"
#include "core/PGameObject.h"
#include "core/PTime.h"
#include "game/PPhysicData.h"
#include "tests/Render/ClipData.h"
#include "tests/Render/SceneFixture.h"
#include "writers/PMeshWriter.h"
#include "writers/PPartAnimationWriter.h"

#include <cmath>
#include <filesystem>
#include <limits>

namespace
{
// The fields get different values so that a reader mixing two of them up is caught. Vertex(7, 1,
// 2), for example, has uv0 (7, 1) and uv1 (2, 1), and its two colours differ.
CPVertex Vertex(float x, float y, float z)
{
    CPVertex v;
    v.position = {x, y, z};
    v.normal = {0, 0, 1};
    v.diffuse = 0x11223344;
    v.specular = 0x55667788;
    v.uv0 = {x, y};
    v.uv1 = {z, 1};
    return v;
}

// Builds a one-triangle node with a body of mass 10. The x offset tells nodes, or two versions of
// one file, apart: Node("box", 1) has its first vertex at x = 1 and Node("box", 5) at x = 5.
CPMeshNodeData Node(const std::string& name, float x = 0.0f)
{
    CPMeshNodeData node;
    node.name = name;
    node.vertices = {Vertex(x, 0, 0), Vertex(x + 1, 0, 0), Vertex(x, 1, 2)};
    node.indices = {0, 1, 2};
    node.body.mass = 10.0f;
    node.body.width = 1.0f;
    node.body.height = 1.0f;
    node.body.depth = 1.0f;
    return node;
}

// Load relies on this giving null when the loader hands back an empty reference, so a failed load
// can be compared with nullptr.
CPGameObject* Object(const CPRef& ref)
{
    return ref.As<CPGameObject>();
}

// The loader and its helpers are members, so their addresses stay valid for the whole test while
// they are installed as the current ones.
struct LoaderTest : RenderTest
{
    void SetUp() override
    {
        RenderTest::SetUp();
        SetAnimationCache(&cache);
        SetParticleManager(&particles);
        SetCommandDispatcher(&dispatcher);
        SetResourceLoader(&loader);
        dispatcher.RegisterName("jeep", receiver);
    }
    // The order matters: trees go first, while the loader, dispatcher and managers are still
    // installed, then the receiver that scripted parts may refer to. The installed pointers are
    // cleared in reverse order of SetUp, and the base fixture is torn down last.
    void TearDown() override
    {
        for (CPGameObject* root : roots)
            DeleteObjectTree(root);
        roots.clear();
        delete receiver;
        SetResourceLoader(nullptr);
        SetCommandDispatcher(nullptr);
        SetParticleManager(nullptr);
        SetAnimationCache(nullptr);
        RenderTest::TearDown();
    }

    // The base is added to a material type given in a section, and most tests leave it at 0. A
    // null result is returned but not stored, so roots never holds null.
    CPGameObject* Load(const std::string& name, int32_t base = 0)
    {
        CPGameObject* root = Object(loader.LoadDescription(name, base));
        if (root)
            roots.push_back(root);
        return root;
    }

    // Copies the writer's buffer by its begin and end, so zero bytes inside a binary file are
    // kept.
    void WriteFile(const std::string& relative, const CPFileWriter& file)
    {
        const std::vector<uint8_t>& bytes = file.GetBuffer();
        Write(relative, std::string(bytes.begin(), bytes.end()));
    }
    // The name passed to the writer does not matter here, because the bytes are taken from its
    // buffer instead of being saved under that name.
    std::string P3d(const std::vector<CPMeshNodeData>& nodes)
    {
        CPFileWriter file("unused");
        meshwriter::WriteP3d(file, nodes);
        return std::string(file.GetBuffer().begin(), file.GetBuffer().end());
    }

    CPAnimationCache cache;
    CPParticleManager particles;
    CPCommandDispatcher dispatcher;
    CPResourceLoader loader;
    // Owned by the fixture through this raw pointer and deleted in TearDown. The dispatcher knows
    // it as "jeep", the name used by the script lines in the descriptions.
    CPCommandReceiver* receiver = new CPCommandReceiver;
    // Top-level results to delete in TearDown. Objects reached through a root's level-of-detail
    // list are not added here.
    std::vector<CPGameObject*> roots;
};
} // namespace

TEST_F(LoaderTest, ADescriptionOfEveryKindBuildsTheTree)
{
    CPMeshNodeData body = Node("Body");
    body.position = {1, 2, 3};
    // The square root of one half is the sine and cosine of 45 degrees, so (0, 0, -h, h) is a unit
    // quaternion for a quarter turn about z. If the writer or the reader missed its sign change, z
    // would come back as +h.
    const float h = std::sqrt(0.5f);
    body.rotation = {0, 0, -h, h};
    CPMeshPrimitive crate;
    crate.kind = 0;
    // Three different sizes reveal the axis order. The collision box is expected to have half
    // extents (1, 3, 2), which is half the width, half the depth and half the height.
    crate.width = 2;
    crate.height = 4;
    crate.depth = 6;
    crate.position = {1, 2, 3};
    crate.rotation = {0, 0, 0, 1};
    crate.mass = 5;
    body.primitives = {crate};
    body.children = {Node("wheel", 5)};
    Write("Data/Meshes/jeep.p3d", P3d({body}));
    Write("Data/Meshes/jeep_far.rdf", "mesh = jeep.p3d\n");
    // The flame check depends on this file being there, not on its contents. The name comes from
    // the first texture: Paint.tga leads to paint_fire.tga.
    Write("Data/Textures/paint_fire.tga", "not read");
    CPFileWriter door("unused");
    // The track is called Wheel, while the description attaches the animation in the [body]
    // section. It must therefore be handed down to the part whose lower-cased name matches the
    // track.
    partanimationwriter::Write(door, {{"Wheel", {{1, plat::MatrixTranslation(0, 0, 0)},
                                                 {1, plat::MatrixTranslation(2, 0, 0)},
                                                 {1, plat::MatrixTranslation(4, 0, 0)}}}});
    WriteFile("Data/Animations/spin.pan", door);
    // Lines before the first bracket apply to the description as a whole, and a bracketed section
    // then sets up the part it names. The numbers are chosen to be recognisable afterwards: 0.5 is
    // the sprite's size, 0.25 the particle interval, and the light's closing 0.1 and 20 come back
    // as attenuation1 and range.
    Write("Data/Meshes/jeep.rdf", R"(mesh = jeep.p3d
// a comment line is dropped: sprite = ghost,0,0,0,1
sprite = Lamp, 0, 0, 2, 0.5, wheel, 0, 1, 0, 0.5
light = Glow, body, x, 0, 0, 1, 1, 0.5, 0.25, 0.1, 20
psystem = Smoke, body, 0, 0, 3, 0.25, puff
lod = jeep_far.rdf, 150
lod = null, 300
linekeypoint = 1, 2, 3
linecolor = ff00ff00
type = 99
[body]
effectfile = car.fx
texturefile1 = Paint.tga
texturefile2 = dirt.tga
type = 3
param = armour
flametype = 2
script = jeep
animation = idle, spin.pan
[wheel]
visible = 0
shadow = 0
collision = 0
[lamp]
texturefile1 = lamp.tga
)");

    // With a base of 20, the 3 from [body] must come out as material type 23. Had the top-level 99
    // been used, the result would be 119.
    CPGameObject* root = Load("jeep.rdf", 20);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), "body") << "one node: the node is the root";
    EXPECT_EQ(root->GetResourceName(), "jeep.rdf");
    EXPECT_EQ(root->GetDrawableKind(), CPGameObject::kMeshNode);
    EXPECT_NEAR(root->GetRotation().z, -h, 1e-6f) << "the opposite turn in the file comes back";
    EXPECT_EQ(root->GetPosition(), (plat::Vector3{1, 2, 3}));
    auto* physics = root->GetPhysicData().As<CPPhysicData>();
    ASSERT_NE(physics, nullptr);
    ASSERT_EQ(physics->geometries.size(), 1u);
    ASSERT_EQ(root->GetCollisionBoxes().size(), 1u);
    EXPECT_EQ(root->GetCollisionBoxes()[0].halfExtents, (plat::Vector3{1, 3, 2}));

    auto* mesh = root->GetDrawable().As<CPRenderObject>();
    ASSERT_NE(mesh, nullptr);
    auto* material = mesh->GetMaterial().As<CPMaterial>();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetType(), 23) << "section type plus the base; a top-level type is ignored";
    EXPECT_EQ(root->GetParam(), "armour");
    EXPECT_EQ(root->GetFlameType(), 2);
    EXPECT_TRUE(root->GetFlameMaterial().IsValid()) << "paint_fire.tga exists";
    EXPECT_EQ(root->GetCommandReceiver().Get(), receiver);
    EXPECT_FALSE(root->IsStatic());
    EXPECT_EQ(root->GetLineKeyPoints().size(), 1u);
    // The linecolor text is read as hexadecimal digits without a prefix.
    EXPECT_EQ(root->GetLineColour(), 0xFF00FF00u);

    CPGameObject* wheel = Object(root->FindChild("wheel"));
    ASSERT_NE(wheel, nullptr);
    EXPECT_FALSE(wheel->IsVisible());
    EXPECT_FALSE(wheel->CastsShadow());
    EXPECT_FALSE(wheel->IsCollidable());
    auto* spin = wheel->GetCurrentAnimation().As<CPPartAnimation>();
    ASSERT_NE(spin, nullptr) << "the body's animation reaches its descendant of the track's name";
    EXPECT_EQ(spin->GetPart(), wheel);
    EXPECT_TRUE(spin->IsLooping());

    // Searched for under the wheel instead of the root, which proves the parent named in the
    // sprite line was used.
    CPGameObject* lamp = Object(wheel->FindChild("lamp"));
    ASSERT_NE(lamp, nullptr) << "the sprite hangs under its parent";
    EXPECT_EQ(lamp->GetDrawableKind(), CPGameObject::kSprite);
    auto* sprite = lamp->GetDrawable().As<CPSprite>();
    EXPECT_EQ(sprite->GetSize(), 0.5f);
    EXPECT_TRUE(sprite->GetMaterial().IsValid());
    EXPECT_FALSE(root->FindChild("ghost").IsValid());

    CPGameObject* glow = Object(root->FindChild("glow"));
    ASSERT_NE(glow, nullptr);
    const plat::Light light = *glow->GetDrawable().As<CPLight>()->GetLight();
    EXPECT_EQ(light.type, plat::LightType::Point);
    EXPECT_EQ(light.range, 20.0f);
    EXPECT_EQ(light.attenuation1, 0.1f);
    EXPECT_EQ(light.diffuse.g, 0.5f);

    CPGameObject* smoke = Object(root->FindChild("smoke"));
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->GetDrawable().As<CPParticleSystem>()->GetInterval(), 0.25f);

    // Entry 0 is the object itself, followed by one entry per lod line in file order, so two lines
    // give three entries. The word null still makes an entry with its distance, but with no object
    // in it.
    ASSERT_EQ(root->GetLods().size(), 3u);
    EXPECT_EQ(root->GetLods()[0].object.Get(), root);
    auto* far = Object(root->GetLods()[1].object);
    ASSERT_NE(far, nullptr);
    // jeep_far.rdf names the same mesh file, so its root carries the same node name as the near
    // one while being a separate load.
    EXPECT_EQ(far->GetName(), "body");
    EXPECT_EQ(root->GetLods()[1].distance, 150);
    EXPECT_FALSE(root->GetLods()[2].object.IsValid());
    EXPECT_EQ(root->GetLods()[2].distance, 300);
}

// Writes the same two nodes in both mesh formats and expects the same geometry from either. The
// formats differ in what they give besides: the .msh node comes back with its collision box but
// without physics data, although its body has a mass.
TEST_F(LoaderTest, MeshFormatsReadBackVertexForVertex)
{
    CPMeshNodeData a = Node("a");
    CPMeshNodeData b = Node("B", 7);
    // A centre and half extents, not two corners: (1, 1, 1) with (2, 2, 2) spans from 1 - 2 = -1
    // to 1 + 2 = 3 on each axis.
    b.boxes = {{{1, 1, 1}, {2, 2, 2}}};
    // This colour replaces the diffuse colour stored in the file. The vertices are written with
    // 0x11223344 and must read back as 0xFFFFFFFF, while specular keeps its stored value.
    loader.vertexColour = 0xFFFFFFFF;
    for (const bool p3d : {true, false})
    {
        CPFileWriter file("unused");
        // An extra named matrix goes along with the nodes. It must not turn into a part, which is
        // why the group is checked to have exactly two children.
        std::vector<CPNamedMatrix> trailer{{"Hinge", plat::MatrixTranslation(1, 2, 3)}};
        if (p3d)
            meshwriter::WriteP3d(file, {a, b}, &trailer);
        else
            meshwriter::WritePlain(file, {a, b}, &trailer);
        // The upper-case extension checks that the format is recognised whatever the case of the
        // file name.
        const std::string name = p3d ? "two.P3D" : "two.msh";
        WriteFile("Data/Meshes/" + name, file);
        // The same description is overwritten in the second round, so the test also needs the
        // loader to read it again between loads.
        Write("Data/Meshes/two.rdf", "mesh = " + name + "\n");
        CPGameObject* root = Load("two.rdf");
        ASSERT_NE(root, nullptr) << name;
        EXPECT_EQ(root->GetName(), "two.rdf") << "two nodes: a group named after the description";
        EXPECT_EQ(root->GetDrawableKind(), CPGameObject::kGroup);
        ASSERT_EQ(root->GetChildren().size(), 2u);
        auto* second = Object(root->GetChildren()[1]);
        EXPECT_EQ(second->GetName(), "b") << "names are lower-cased";
        const auto& vertices = second->GetDrawable().As<CPRenderObject>()->GetSourceVertices();
        ASSERT_EQ(vertices.size(), b.vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            EXPECT_EQ(vertices[i].position, b.vertices[i].position);
            EXPECT_EQ(vertices[i].normal, b.vertices[i].normal);
            EXPECT_EQ(vertices[i].specular, b.vertices[i].specular);
            EXPECT_EQ(vertices[i].uv0.x, b.vertices[i].uv0.x);
            EXPECT_EQ(vertices[i].uv1.x, b.vertices[i].uv1.x);
            EXPECT_EQ(vertices[i].diffuse, 0xFFFFFFFFu) << "the loader's colour";
        }
        EXPECT_EQ(second->GetDrawable().As<CPRenderObject>()->GetIndices(), b.indices);
        if (!p3d)
        {
            ASSERT_EQ(second->GetCollisionBoxes().size(), 1u);
            EXPECT_FALSE(second->GetPhysicData().IsValid());
            // The box corners are read after the transforms have been updated, since min and max
            // are compared as placed bounds.
            second->UpdateTransforms();
            EXPECT_EQ(second->GetCollisionBoxes()[0].min, (plat::Vector3{-1, -1, -1}));
            EXPECT_EQ(second->GetCollisionBoxes()[0].max, (plat::Vector3{3, 3, 3}));
        }
    }
}

// The first clip file builds the tree, and a later one adds its clips to parts already there,
// matched by name. A listed file that does not exist is passed over without failing the load.
TEST_F(LoaderTest, AnimatedFilesAddOneClipEachToTheSameTree)
{
    CPMeshNodeData ogre;
    ogre.name = "Ogre";
    // The first argument is the frame count that is read back below: 4 for walk and 6 for run.
    ogre.clip = MakeClip(4, 3);
    CPMeshNodeData arm;
    arm.name = "arm";
    arm.clip = MakeClip(2, 3);
    arm.body.mass = 3.0f;
    CPMeshNodeData ghost; // not in the first file: read past
    ghost.name = "ghost";
    ghost.clip = MakeClip(1, 3);
    // The child is copied into the list, so its clip and mass have to be set before this line.
    ogre.children = {arm};
    CPFileWriter walk("unused");
    meshwriter::WriteAnimated(walk, ogre);
    WriteFile("Data/Meshes/walk.anm", walk);
    // The unknown node stands before arm on purpose: the reader has to consume its data exactly to
    // find arm at the right place.
    ogre.children = {ghost, arm};
    ogre.clip = MakeClip(6, 3);
    CPFileWriter run("unused");
    meshwriter::WriteAnimated(run, ogre);
    WriteFile("Data/Meshes/run.anm", run);
    // The three sprites cover a named parent, no parent and a parent that does not exist. The jump
    // entry points to a file that is never written, so two clips are expected, not three.
    Write("Data/Meshes/ogre.rdf", "mesh = anim;walk,walk.anm;run,run.anm;jump,missing.anm\n"
                                  "sprite = eye, 0, 0, 1, 0.25, arm\n"
                                  "sprite = tail, 0, 0, 1, 0.25\n"
                                  "sprite = lost, 0, 0, 1, 0.25, nowhere\n");

    CPGameObject* root = Load("ogre.rdf");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), "ogre");
    auto* body = root->GetDrawable().As<CPAnimatedObject>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetClipCount(), 2u);
    EXPECT_EQ(body->FindClip("walk")->GetFrameCount(), 4);
    EXPECT_EQ(body->FindClip("run")->GetFrameCount(), 6);
    EXPECT_EQ(body->GetClip(), body->FindClip("walk")) << "the first clip is current";
    // The top node's mass was left unset, unlike arm's 3, so one tree covers both outcomes.
    EXPECT_FALSE(root->GetPhysicData().IsValid()) << "body mass 0: no physics";
    CPGameObject* armObject = Object(root->FindChild("arm"));
    ASSERT_NE(armObject, nullptr);
    EXPECT_TRUE(armObject->GetPhysicData().IsValid());
    EXPECT_EQ(armObject->GetDrawable().As<CPAnimatedObject>()->GetClipCount(), 2u)
        << "the child after an unknown node is still read";
    EXPECT_EQ(root->FindPart("ghost").Get(), nullptr);
    EXPECT_TRUE(armObject->FindChild("eye").IsValid());
    CPGameObject* tail = Object(root->FindChild("tail"));
    ASSERT_NE(tail, nullptr) << "an empty parent name means the root";
    EXPECT_EQ(tail->GetParentPointer(), root);
    EXPECT_FALSE(root->FindChild("lost").IsValid()) << "a parent not found drops the sprite";
    // The cache key joins "ogre" and the clip's file name with an ampersand, and the cache must
    // hand out the very clip the object uses, not a copy.
    EXPECT_EQ(cache.Find("ogre&run.anm"), body->FindClip("run"));
}

TEST_F(LoaderTest, FallbacksAndLevelOfDetailChainsEnd)
{
    Write("Data/Meshes/box.p3d", P3d({Node("box")}));
    // Two kinds of cycle: self.rdf refers to itself directly, and again by way of loop_b.rdf. A
    // link to a description that is still being loaded yields an entry without an object, which
    // ends the recursion.
    Write("Data/Meshes/self.rdf", "mesh = box.p3d\nlod = self.rdf, 10\nlod = loop_b.rdf, 20\n");
    Write("Data/Meshes/loop_b.rdf", "mesh = box.p3d\nlod = self.rdf, 5\n");
    CPGameObject* root = Load("self.rdf");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetLods().size(), 3u);
    EXPECT_FALSE(root->GetLods()[1].object.IsValid()) << "a chain back to itself stops";
    // loop_b.rdf is not yet being loaded when self.rdf asks for it, so this link is followed. Its
    // own link back to self.rdf is the one that is cut.
    auto* b = Object(root->GetLods()[2].object);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->GetLods().size(), 2u);
    EXPECT_FALSE(b->GetLods()[1].object.IsValid());

    EXPECT_EQ(Load("missing.rdf"), nullptr) << "no wrong.rdf either: nothing";
    Write("Data/Meshes/wrong.rdf", "mesh = empty\n");
    CPGameObject* wrong = Load("missing.rdf");
    ASSERT_NE(wrong, nullptr);
    EXPECT_EQ(wrong->GetName(), "empty");
    Write("Data/Meshes/nomesh.rdf", "mesh = gone.p3d\nlod = x.rdf, 3\n");
    EXPECT_EQ(Load("nomesh.rdf"), nullptr) << "a missing mesh leaves no root";
}

TEST_F(LoaderTest, NamesInADescriptionStayInsideTheGameFolder)
{
    // The game folder one below the test's own, where every way out below lands.
    Write("outside/car.rdf", "mesh = box.p3d\n");
    Write("outside/car.p3d", P3d({Node("body")}));
    Write("outside/car.xml", "<car/>");
    Write("game/Data/Meshes/box.p3d", P3d({Node("box")}));
    // From game/Data/Meshes, three steps up lead to the test's own folder, where outside/car.p3d
    // really exists. The null result below is thus due to the refusal and not to an absent file.
    Write("game/Data/Meshes/outmesh.rdf", "mesh = ../../../outside/car.p3d\n");
    Write("game/Data/Meshes/outtext.rdf", "mesh = box.p3d\ndescription = ../../../outside/car.xml\n");
    Write("game/Data/Meshes/wrong.rdf", "mesh = empty\n");
    // Here root is the test folder's path, not an object. Relative names such as Data/Meshes are
    // resolved from game after this.
    std::filesystem::current_path(root / "game");
    std::vector<std::string> reports;
    // The sink refers to the local reports, so it has to be removed before the test returns.
    GetErrorLog()->SetSink([&](int32_t, const std::string& text) { reports.push_back(text); });

    EXPECT_EQ(Load("outmesh.rdf"), nullptr) << "a missing mesh leaves no root";
    CPGameObject* described = Load("outtext.rdf");
    ASSERT_NE(described, nullptr);
    // A refused description text does not fail the load: the object is built and simply lacks the
    // car element.
    EXPECT_EQ(described->GetDescription().FirstChildElement("car"), nullptr);
    CPGameObject* fallback = Load("../../../outside/car.rdf");
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->GetName(), "empty") << "refused like a missing file: wrong.rdf stands in";
    GetErrorLog()->SetSink({});

    const std::vector<std::string> expected = {
        "Refused the file name \"data\\meshes\\../../../outside/car.p3d\": it does not stay "
        "inside the game folder",
        "Could not read the mesh Data\\Meshes\\../../../outside/car.p3d",
        "Refused the file name \"data\\descriptions\\../../../outside/car.xml\": it does not stay "
        "inside the game folder",
        "Could not read the description Data\\Descriptions\\../../../outside/car.xml",
        "Refused the file name \"data\\meshes\\../../../outside/car.rdf\": it does not stay "
        "inside the game folder",
        "Could not read the description Data\\Meshes\\../../../outside/car.rdf",
    };
    EXPECT_EQ(reports, expected);
}

// Batches nest: closing the inner one must not drop what was read, because the outer one is still
// open. File contents and failed lookups are both kept until the outermost batch closes.
TEST_F(LoaderTest, ABatchReadsEachFileOnceUntilTheLastBatchCloses)
{
    // The first vertex's x shows which version of box.p3d was used: 1 for the first written, 5 for
    // the later one.
    const auto firstX = [](const CPGameObject* root)
    { return root->GetDrawable().As<CPRenderObject>()->GetSourceVertices()[0].position.x; };
    Write("Data/Meshes/box.p3d", P3d({Node("box", 1)}));
    Write("Data/Meshes/near.rdf", "mesh = box.p3d\nlod = far.rdf, 10\n");
    Write("Data/Meshes/far.rdf", "mesh = box.p3d\n");
    {
        const CPResourceLoader::Batch outer(&loader);
        {
            const CPResourceLoader::Batch inner(&loader);
            CPGameObject* near = Load("near.rdf");
            ASSERT_NE(near, nullptr);
            ASSERT_EQ(near->GetLods().size(), 2u);
            auto* far = Object(near->GetLods()[1].object);
            ASSERT_NE(far, nullptr) << "a kept mesh read again while it is being read";
            EXPECT_EQ(firstX(far), 1.0f);
            // Asking for the file before it exists makes the batch remember the miss, which is
            // checked again after the file has been written.
            EXPECT_EQ(Load("late.rdf"), nullptr);
        }
        // Both files change on disk between the end of the inner batch and the end of the outer
        // one, the span in which old answers must still hold.
        Write("Data/Meshes/box.p3d", P3d({Node("box", 5)}));
        Write("Data/Meshes/late.rdf", "mesh = box.p3d\n");
        CPGameObject* again = Load("far.rdf");
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(firstX(again), 1.0f) << "the open batch keeps the bytes it read";
        EXPECT_EQ(Load("late.rdf"), nullptr) << "and a file it found missing stays missing";
    }
    CPGameObject* fresh = Load("far.rdf");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(firstX(fresh), 5.0f) << "closed: files are read anew";
    EXPECT_NE(Load("late.rdf"), nullptr);
}

TEST_F(LoaderTest, ReadingStopsAtEmptyBracketsAndShadowTexturesSwapTheEffect)
{
    Write("Data/Meshes/box.p3d", P3d({Node("wheel")}));
    Write("Data/Textures/s/wheel_sh.tga", "x");
    Write("Data/Effects/car_shadow.fx", "x");
    // The shadowtextures line gives a folder, a texture ending and an effect ending. For the part
    // wheel they lead to s/wheel_sh.tga, and car.fx leads to car_shadow.fx. The empty brackets
    // come before the sprite line, so no sprite may appear.
    Write("Data/Meshes/short.rdf", "mesh = box.p3d\nshadowtextures = s, _sh.tga, _shadow.fx\n"
                                   "[wheel]\neffectfile = car.fx\ntexturefile1 = a.tga\n[]\n"
                                   "sprite = late, 0, 0, 0, 1\n");
    CPGameObject* root = Load("short.rdf");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->GetChildren().empty()) << "nothing after [] is read";
    auto* material = root->GetDrawable().As<CPRenderObject>()->GetMaterial().As<CPMaterial>();
    ASSERT_NE(material, nullptr);
    EXPECT_FALSE(loader.shadowTexturesActive) << "cleared at the end of the load";
    // Only the active flag is reset after a load. The suffix keeps the value from the last
    // description, so it says nothing about whether shadow textures are in use.
    EXPECT_EQ(loader.shadowEffectSuffix, "_shadow.fx");
}

// A part with a script receiver is filed as static geometry like any other part. Moved by its
// script after loading, it is drawn where it stands, not where it was loaded.
TEST_F(LoaderTest, AScriptedPartIsFiledStaticAndDrawnWhereItIsMoved)
{
    Write("Data/Meshes/door.p3d", P3d({Node("Door")}));
    Write("Data/Meshes/door.rdf", "mesh = door.p3d\n[door]\nscript = jeep\n");
    CPGameObject* door = Load("door.rdf");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->GetCommandReceiver().Get(), receiver);
    EXPECT_FALSE(door->IsStatic());
    auto* mesh = door->GetDrawable().As<CPRenderObject>();
    // The object reports that it is not static while its mesh reports that it is, so the two flags
    // must not be taken for one another.
    EXPECT_TRUE(mesh->IsStatic());
    // The mesh name is the file name followed directly by the part name, with no separator.
    EXPECT_EQ(mesh->GetName(), "door.p3ddoor");

    CPIVertexBuffer ring(&device, 2, kMaxIndexedVertices, 3 * kMaxIndexedVertices);
    CPRenderList list(&ring);
    // The renderer is given the address of a local list, so the pointer is reset at the end of the
    // test, before the list goes out of scope.
    render->SetRenderList(&list);
    device.CaptureDrawData(true);
    CPDrawPass pass(*render);
    // Covers the place where the door was loaded and then a move to either side of it, so geometry
    // fixed at its loaded place would fail from the second round on.
    for (const float x : {0.0f, 10.0f, -4.0f})
    {
        SCOPED_TRACE(x);
        door->SetPosition({x, 0, 0});
        door->UpdateTransforms();
        // Clearing the log makes the count below refer to this frame alone. One draw also shows
        // that the door added in the previous round is not drawn a second time.
        device.ClearLog();
        list.AddObject(door);
        pass.DrawFrame();
        ASSERT_EQ(device.Draws().size(), 1u);
        EXPECT_EQ(DrawnVertex(device.Draws()[0], 0).position, (plat::Vector3{x, 0, 0}));
        // The third vertex is (0, 1, 2) in the mesh, so with the door at x = 10 it must be drawn
        // at (10, 1, 2).
        EXPECT_EQ(DrawnVertex(device.Draws()[0], 2).position, (plat::Vector3{x, 1, 2}));
    }
    render->SetRenderList(nullptr);
}

// The shadow effect is the whole effect description less its last three characters, plus
// the suffix: options after the file name are not kept apart.
TEST_F(LoaderTest, ShadowTexturesSwapTheWholeEffectDescription)
{
    Write("Data/Meshes/box.p3d", P3d({Node("wheel")}));
    Write("Data/Effects/car_shadow.fx", "x");
    // A real file name containing a comma: "car.fx,shared" less its last three characters is
    // "car.fx,sha", and the suffix completes it.
    Write("Data/Effects/car.fx,sha_shadow.fx", "x");
    // The swap needs both the shadow texture and the resulting effect file. The third case lacks
    // the effect and the fourth the texture, and in both the original effect stays.
    const struct
    {
        const char* effect;
        bool shadowTexture;
        const char* expectedEffect;
    } cases[] = {
        {"car.fx", true, "car_shadow.fx"},
        {"car.fx,shared", true, "car.fx,sha_shadow.fx"},
        {"car.fx,pooled", true, "car.fx,pooled"}, // no car.fx,poo_shadow.fx
        {"car.fx", false, "car.fx"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.effect + std::string(c.shadowTexture ? " with" : " without"));
        // Removes the shadow texture left by an earlier case, as the last case depends on its
        // absence.
        std::filesystem::remove_all(root / "Data/Textures");
        if (c.shadowTexture)
            Write("Data/Textures/s/wheel_sh.tga", "x");
        Write("Data/Meshes/shadowed.rdf", "mesh = box.p3d\nshadowtextures = s, _sh.tga, _shadow.fx\n"
                                          "[wheel]\neffectfile = " +
                                              std::string(c.effect) + "\ntexturefile1 = a.tga\n");
        CPGameObject* wheel = Load("shadowed.rdf");
        ASSERT_NE(wheel, nullptr);
        auto* material = wheel->GetDrawable().As<CPRenderObject>()->GetMaterial().As<CPMaterial>();
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->GetEffect(), effects->FindEffect(c.expectedEffect));
        // Texture and effect change together: when the effect is kept, the shadow texture must not
        // be added to the list either.
        const std::vector<std::string> expectedTextures =
            c.expectedEffect == std::string(c.effect) ? std::vector<std::string>{"a.tga"}
                                                      : std::vector<std::string>{"a.tga", "s\\wheel_sh.tga"};
        // Compares pointers, which works because the texture store returns the same block for the
        // same list of names.
        EXPECT_EQ(material->GetTextureBlock(), textures->GetTextureBlock(expectedTextures).Get());
    }
}

TEST_F(LoaderTest, TheFireTextureIsLookedForBesideAnyFirstTextureEvenAnEmptyOne)
{
    Write("Data/Textures/_fire.tga", "x");
    Write("Data/Textures/oil_fire.tga", "x");
    // The bare sprite has no section and so no first texture, and the name looked for is then just
    // _fire.tga. For oil the name is oil_fire.tga.
    Write("Data/Meshes/fires.rdf", "mesh = empty\n"
                                   "sprite = bare, 0, 0, 0, 1\n"
                                   "sprite = oil, 0, 0, 0, 1\n"
                                   "sprite = lamp, 0, 0, 0, 1\n"
                                   "[oil]\ntexturefile1 = oil.tga\n"
                                   "[lamp]\ntexturefile1 = lamp.tga\n");
    CPGameObject* root = Load("fires.rdf");
    ASSERT_NE(root, nullptr);
    const struct
    {
        const char* part;
        bool burns;
    } cases[] = {{"bare", true}, {"oil", true}, {"lamp", false}}; // no lamp_fire.tga
    for (const auto& c : cases)
    {
        CPGameObject* part = Object(root->FindChild(c.part));
        ASSERT_NE(part, nullptr) << c.part;
        auto* flame = part->GetFlameMaterial().As<CPMaterial>();
        EXPECT_EQ(flame != nullptr, c.burns) << c.part;
        if (flame)
            EXPECT_EQ(flame->GetType(), 20) << c.part;
    }
}

// Whether a part burns is asked of the texture folder once a load (or a batch), and
// asked again by the next: a file added between loads is seen.
TEST_F(LoaderTest, TextureLookupsAreKeptOnlyWhileALoadOrBatchLasts)
{
    Write("Data/Meshes/torch.rdf", "mesh = empty\n"
                                   "sprite = a, 0, 0, 0, 1\n"
                                   "sprite = b, 0, 0, 0, 1\n"
                                   "[a]\ntexturefile1 = oil.tga\n"
                                   "[b]\ntexturefile1 = oil.tga\n");
    // Every call loads the description again, so each result reflects what is known at that
    // moment. The root inside is the loaded object and hides the fixture's folder path of the same
    // name.
    const auto burns = [this](const char* part)
    {
        CPGameObject* root = Load("torch.rdf");
        CPGameObject* found = root ? Object(root->FindChild(part)) : nullptr;
        return found && found->GetFlameMaterial().IsValid();
    };
    EXPECT_FALSE(burns("a"));
    Write("Data/Textures/oil_fire.tga", "x");
    EXPECT_TRUE(burns("a"));
    EXPECT_TRUE(burns("b"));
    {
        const CPResourceLoader::Batch batch(&loader);
        // This load makes the batch look up oil_fire.tga. Part b names the same texture, so after
        // the removal it gets the answer found here.
        EXPECT_TRUE(burns("a"));
        std::filesystem::remove(root / "Data/Textures/oil_fire.tga");
        EXPECT_TRUE(burns("b")) << "the batch's answer stands while it is open";
    }
    EXPECT_FALSE(burns("b"));
}

// Damages one good file per format in several ways and expects null each time. Loading the
// undamaged bytes at the end shows that the refusals came from the damage and not from the setup.
TEST_F(LoaderTest, CutAndLyingFilesAreRefusedWithNothingLeft)
{
    CPMeshNodeData node = Node("crate");
    node.children = {Node("lid")};
    node.boxes = {{{0, 0, 0}, {1, 1, 1}}};
    CPMeshNodeData animated;
    animated.name = "flag";
    animated.clip = MakeClip(3, 3);
    // The list is built from a copy made before the assignment, so the node gets one child that
    // has no children of its own.
    animated.children = {animated};

    struct Format
    {
        const char* file;
        std::string bytes;
        std::vector<size_t> counts; // offsets of count fields of the first node
    };
    CPFileWriter p3d("unused"), plain("unused"), anim("unused");
    meshwriter::WriteP3d(p3d, {node});
    meshwriter::WritePlain(plain, {node});
    meshwriter::WriteAnimated(anim, animated);
    auto text = [](const CPFileWriter& f)
    { return std::string(f.GetBuffer().begin(), f.GetBuffer().end()); };
    // p3d: node count, vertex count; plain: node count, vertex count; animated: frame
    // count, vertex count of the first frame.
    const Format formats[] = {{"cut.p3d", text(p3d), {4, 8 + 344}},
                              {"cut.msh", text(plain), {4, 8 + 264}},
                              {"cut.anm", text(anim), {8 + 392, 8 + 400}}};
    for (const Format& format : formats)
    {
        const std::string rdf = std::string(format.file) == "cut.anm"
                                    ? "mesh = anim;wave,cut.anm\n"
                                    : std::string("mesh = ") + format.file + "\n";
        Write("Data/Meshes/cut.rdf", rdf);
        // Every cut short of the whole file is refused.
        for (size_t size = 0; size + 1 < format.bytes.size(); size += 37)
        {
            Write(std::string("Data/Meshes/") + format.file, format.bytes.substr(0, size));
            EXPECT_EQ(Load("cut.rdf"), nullptr) << format.file << " cut at " << size;
        }
        // Counts that claim more than the file holds, at each count field of the first node.
        for (size_t at : format.counts)
        {
            std::string lying = format.bytes;
            // Read as a little-endian 32-bit integer these bytes are 2147483647, the largest
            // positive value. Four bytes replace four, so the file's length stays true and the
            // count alone is wrong.
            lying.replace(at, 4, std::string("\xff\xff\xff\x7f", 4));
            Write(std::string("Data/Meshes/") + format.file, lying);
            EXPECT_EQ(Load("cut.rdf"), nullptr) << format.file << " count at " << at;
        }
        Write(std::string("Data/Meshes/") + format.file, format.bytes);
        EXPECT_NE(Load("cut.rdf"), nullptr) << format.file << " whole";
    }

    // An index past the vertices is refused.
    CPMeshNodeData bad = Node("bad");
    // Three vertices allow the indices 0 to 2, so 3 is the smallest index that must be refused.
    bad.indices = {0, 1, 3};
    Write("Data/Meshes/cut.p3d", P3d({bad}));
    Write("Data/Meshes/cut.rdf", "mesh = cut.p3d\n");
    EXPECT_EQ(Load("cut.rdf"), nullptr);
}

TEST_F(LoaderTest, PartAnimationFilesDriveTheirPartsToTheKeyedPoses)
{
    plat::Matrix key = plat::Matrix::Identity();
    // Row 3 of the matrix holds the translation, which is also where the world position is read
    // from below.
    key.m[3][0] = 5;
    key.m[3][1] = 6;
    key.m[3][2] = 7;
    CPFileWriter file("unused");
    // Door and door become the same key once lower-cased. Both have three keys, so they are told
    // apart by timing: the later track takes 0.5 over its first key instead of 1.
    partanimationwriter::Write(
        file, {{"Door", {{1, plat::Matrix::Identity()}, {1, key}, {1, key}}},
               {"lid", {{1, key}}},
               {"door", {{0.5f, plat::Matrix::Identity()}, {0.5f, key}, {1, key}}}});
    WriteFile("Data/Animations/doors.pan", file);

    CPResourceLoader::PartAnimationMap tracks;
    loader.LoadPartAnimation("doors.pan", tracks);
    ASSERT_EQ(tracks.size(), 2u) << "Door is filed as door; the later track replaces it";
    auto* door = tracks["door"].As<CPPartAnimation>();
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->GetKeyCount(), 3u);

    CPGameObject* part = new CPGameObject("door");
    roots.push_back(part);
    door->SetPart(part);
    part->AddAnimation("open", door);
    // The track now belongs with the part it was added to. Taking it out of the map keeps the
    // closing loop from deleting it as well.
    tracks.erase("door");
    door->Start();
    // A step of 0.25 is half of the first key's 0.5, so x is 5 * 0.5 = 2.5 and z is 7 * 0.5 = 3.5.
    // The replaced track, with a first key of 1, would have given x = 1.25.
    FrameStep = 0.25f;
    door->Update();
    EXPECT_NEAR(part->GetWorldMatrix().m[3][0], 2.5f, 1e-5f) << "half way to (5, 6, 7)";
    EXPECT_NEAR(part->GetWorldMatrix().m[3][2], 3.5f, 1e-5f);
    // The frame step is shared beyond this test, so it is put back to 0.
    FrameStep = 0.0f;
    for (auto& [name, track] : tracks)
        DeleteHeld(track);

    CPResourceLoader::PartAnimationMap none;
    loader.LoadPartAnimation("missing.pan", none);
    // One track, a name of length 4, "door", and then a key count of 2147483647 with no keys
    // behind it. The explicit length of 16 is needed because the text contains zero bytes that
    // would otherwise end it.
    Write("Data/Animations/lying.pan", std::string("\x01\0\0\0\x04\0\0\0door\xff\xff\xff\x7f", 16));
    loader.LoadPartAnimation("lying.pan", none);
    EXPECT_TRUE(none.empty());
}

// A key count below 0 reads no keys: that track is filed without any and plays nothing, and
// the next track is read where it stands.
TEST_F(LoaderTest, ANegativeKeyCountGivesAKeylessTrackAndTheNextTrackIsRead)
{
    // Tries the negative count nearest to zero and the lowest one, which has no positive
    // counterpart in 32 bits.
    for (const int32_t count : {-1, std::numeric_limits<int32_t>::min()})
    {
        SCOPED_TRACE(count);
        CPFileWriter file("unused");
        // The head of the file and the first track are written by hand, since a track writer given
        // a list of keys has no way to state a negative count.
        file.WriteInt(2);
        file.WriteString("a");
        file.WriteInt(count);
        partanimationwriter::WriteTrack(file, {"b", {{1, plat::MatrixTranslation(5, 6, 7)}}});
        WriteFile("Data/Animations/negative.pan", file);

        CPResourceLoader::PartAnimationMap tracks;
        loader.LoadPartAnimation("negative.pan", tracks);
        ASSERT_EQ(tracks.size(), 2u);
        const struct
        {
            const char* name;
            size_t keys;
            plat::Vector3 heldAt;
        } played[] = {{"a", 0, {1, 2, 3}}, {"b", 1, {5, 6, 7}}};
        for (const auto& track : played)
        {
            auto* animation = tracks[track.name].As<CPPartAnimation>();
            ASSERT_NE(animation, nullptr) << track.name;
            EXPECT_EQ(animation->GetKeyCount(), track.keys) << track.name;
            // Played as a looping "idle" animation: it holds the part on its key, or where it
            // stood without one, and stops.
            CPGameObject* part = new CPGameObject(track.name);
            roots.push_back(part);
            // The start differs from b's key at (5, 6, 7), so the final position tells whether a
            // key was applied. Updating the transforms matters for a, whose world matrix must
            // already hold (1, 2, 3) because no key will set it.
            part->SetPosition({1, 2, 3});
            part->UpdateTransforms();
            animation->SetPart(part);
            part->AddAnimation("idle", animation);
            // As the part now has the animation, it is removed from the map before the root is
            // deleted in TearDown.
            tracks.erase(track.name);
            animation->Start();
            FrameStep = 0.25f;
            animation->Update();
            FrameStep = 0.0f;
            // A single step of 0.25 ends the playback, even though b's key lasts 1 and idle
            // animations loop: with fewer than two keys there is nothing to move between.
            EXPECT_FALSE(animation->IsRunning()) << track.name;
            const plat::Matrix& world = part->GetWorldMatrix();
            // An exact comparison is possible because no blending takes place: the part is either
            // on its one key or where it stood.
            EXPECT_EQ((plat::Vector3{world.m[3][0], world.m[3][1], world.m[3][2]}), track.heldAt)
                << track.name;
        }
    }
}
