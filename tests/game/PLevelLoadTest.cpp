/*
 * Writes small levels to disk, loads them through the fixture's Load and checks what the level and
 * the engine hold afterwards. Descriptions, settings and game data have to be in place before
 * Load, since the load takes them from there. Several tests then delete or damage one part and
 * check that the level is refused whole, or runs on without that part. The engine's physics,
 * drivers, render list and error log are shared with the level, so some tests also check what a
 * deleted level leaves in them.
 */
#include "LevelFixture.h"

#include "Render/PQuadNode.h"
#include "Render/PRenderObject.h"
#include "core/PErrorLog.h"
#include "core/PShadowMatrix.h"
#include "core/PTime.h"
#include "game/PAIManager.h"
#include "game/PCar.h"
#include "game/PLevelBranch.h"
#include "game/PPlayer.h"
#include "game/PSpline.h"
#include "writers/PMeshWriter.h"

#include <algorithm>
#include <cmath>

namespace
{
// The error log's reports while it lives.
struct Reports
{
    // The sink captures this, so a Reports must stay where it was built: a copy would not receive
    // the texts. It has to exist before the call whose reports are wanted.
    Reports()
    {
        GetErrorLog()->SetSink([this](int32_t, const std::string& text) { texts.push_back(text); });
    }
    // Without this the log would go on calling a lambda that points to a destroyed object.
    ~Reports() { GetErrorLog()->SetSink({}); }
    std::vector<std::string> texts;
};

// The index is not checked, so i must be below level.cars.size().
CPPlayer* CarAt(const CPLevel& level, size_t i)
{
    return level.cars[i].As<CPPlayer>();
}

// Gives NaN when the drawable is not a render object. NaN equals nothing, so the comparison in the
// test fails instead of a null pointer being followed. The mesh must have at least one vertex.
float FirstVertexX(const CPGameObject& object)
{
    auto* mesh = dynamic_cast<CPRenderObject*>(object.GetDrawable().Get());
    return mesh ? mesh->GetSourceVertices().front().position.x : NAN;
}
} // namespace

TEST_F(LevelTest, AWrittenLevelLoadsEveryPartInOrder)
{
    CPDemoLevel demo; // "level1": three computer cars, two checkpoints, four trees
    demolevel::Write(Here(), demo);
    ASSERT_TRUE(Load("level1"));
    const CPLevel& l = *level;

    EXPECT_EQ(l.levelNumber, 1);
    ASSERT_TRUE(l.camera);
    EXPECT_EQ(l.sunLight.type, plat::LightType::Directional);
    EXPECT_FLOAT_EQ(l.sunLight.direction.z, -1.0f);
    EXPECT_FLOAT_EQ(l.sunLight.range, 10000.0f);
    EXPECT_EQ(l.ambientColour, 0xff7f7f7fu);
    // The load passes the colour on to the shared renderer as well as keeping it in the level.
    EXPECT_EQ(engine->render.ambientColour, 0xff7f7f7fu);
    ASSERT_NE(GetShadowMatrix(), nullptr);
    const plat::Vector3 shadow = plat::Vec3TransformCoord({3, 4, 9}, *GetShadowMatrix());
    EXPECT_NEAR(shadow.x, 3.0f, 1e-5f);
    EXPECT_NEAR(shadow.y, 4.0f, 1e-5f);
    EXPECT_NEAR(shadow.z, 0.5f, 1e-5f) << "every point onto z = 0.5";
    EXPECT_FLOAT_EQ(l.levelWidth, 3000.0f);
    EXPECT_EQ(l.gridWidth, 300);
    EXPECT_EQ(l.gridHeight, 300);

    EXPECT_EQ(l.placedObjects.size(), 7u) << "two checkpoints, a boost zone, four trees";
    for (const auto& cell : l.gridCells)
        EXPECT_TRUE(cell.empty()) << "placed objects are not filed in the grid";
    ASSERT_EQ(l.checkpoints.size(), 2u);
    EXPECT_FLOAT_EQ(l.checkpoints[0].seconds, 15.0f) << "checkpoint1,6: 6 + 9 seconds";
    EXPECT_EQ(l.arrowMarkers.size(), 1u);
    EXPECT_EQ(l.enemySources.count("north"), 1u);
    ASSERT_EQ(l.checkpointList.size(), 2u) << "the \"chk\" markers in file order";
    EXPECT_EQ(l.checkpointList[1].numberText, "2");
    EXPECT_EQ(l.checkpointList[1].number, 2);
    ASSERT_TRUE(l.centerPath && l.leftPath && l.rightPath);
    EXPECT_EQ(l.activeCarLine, l.centerPath->GetFirstLine());

    EXPECT_TRUE(l.levelScene.IsValid());
    ASSERT_TRUE(l.terrain.IsValid());
    auto* land = dynamic_cast<CPRenderObject*>(l.terrain.As<CPGameObject>()->GetDrawable().Get());
    ASSERT_NE(land, nullptr);
    ASSERT_EQ(land->GetSourceVertices().size(), 4u);
    // The ground quad is centred on the origin, so this corner lies at 3000 / 2 = 1500. Its detail
    // coordinate counts the repeats across the whole width: 3000 / 5 = 600.
    EXPECT_FLOAT_EQ(land->GetSourceVertices()[2].position.x, 1500.0f);
    EXPECT_FLOAT_EQ(land->GetSourceVertices()[2].uv1.x, 600.0f) << "detail every 5 units";
    ASSERT_EQ(engine->physics.GetGroundMeshes().size(), 1u);
    // Physics refers to the very mesh that is drawn, not to a copy, so the pointers must be equal.
    EXPECT_EQ(engine->physics.GetGroundMeshes()[0].Get(), land) << "the ground quad's mesh";
    EXPECT_TRUE(l.roadPhysics.IsValid());
    EXPECT_GT(engine->physics.GetGroundTriangles().size(), 0u) << "the road's ground grid";
    EXPECT_NE(engine->physics.GetSimulator(), nullptr);
    EXPECT_NE(l.branchTree, nullptr) << "\"quadlevels\" 0: the branch tree";
    EXPECT_EQ(l.quadTree, nullptr);

    ASSERT_EQ(l.cars.size(), 3u);
    // A computer car's model is the level's base name followed by its place in the list, counted
    // from 1.
    EXPECT_EQ(l.carModelNames, (std::vector<std::string>{"tvr1", "tvr2", "tvr3"}));
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NE(CarAt(l, i)->GetCarObject(), nullptr) << "computer car " << i;
        EXPECT_EQ(CarAt(l, i)->rangeMin, 20);
        EXPECT_TRUE(CarAt(l, i)->shadow.IsValid()) << "computer car " << i;
        // Driver i belongs to car i, and each of these drivers starts on the first line of the
        // centre path.
        EXPECT_EQ(engine->drivers.GetDriver(int32_t(i))->pathLines[AI_Vehicle::kCentreSlot],
                  l.centerPath->GetFirstLine());
    }
    auto* player = l.playerCar.As<CPPlayer>();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(l.activeCar, player);
    EXPECT_EQ(player->participantName, "jeep");
    EXPECT_EQ(player->levelPlayer, 1);
    EXPECT_NE(player->GetCarObject(), nullptr);
    EXPECT_EQ(l.playerCarModelCopy, "jeep");
    auto* carShadow = player->shadow.As<CPGameObject>();
    ASSERT_NE(carShadow, nullptr);
    EXPECT_TRUE(carShadow->IsVisible());
    // The shadow object counts as static while its mesh, checked below, does not: the two flags
    // are set separately and must not be brought into line.
    EXPECT_TRUE(carShadow->IsStatic());
    EXPECT_FALSE(carShadow->GetPhysicData().IsValid());
    auto* shadowMesh = dynamic_cast<CPRenderObject*>(carShadow->GetDrawable().Get());
    ASSERT_NE(shadowMesh, nullptr);
    EXPECT_FALSE(shadowMesh->IsStatic()) << "drawn where the car is each frame";

    EXPECT_FLOAT_EQ(l.cameraSettings[0].distance, 8.0f);
    EXPECT_FLOAT_EQ(l.cameraSettings[0].angle, 15.0f);
    EXPECT_FLOAT_EQ(l.cameraSettings[0].fov, 60.0f);
    EXPECT_FLOAT_EQ(l.cameraSettings[1].distance, 5.0f)
        << "the player's camera2 wins over the cars' camera";
    EXPECT_FLOAT_EQ(l.cameraSettings[1].blur, 0.1f);
    EXPECT_FLOAT_EQ(l.cameraSettings[2].height, 6.0f);
    EXPECT_FLOAT_EQ(l.currentDistance, 8.0f) << "view 0 applied";
    // The distance above comes from view 0, but the pitch does not come from that view's 15
    // degrees. It is 10 degrees, about 0.1745 radians.
    EXPECT_NEAR(l.camera->pitch, 10.0f * 3.1415927f / 180.0f, 1e-5f) << "the last angle read";
    EXPECT_NEAR(l.startLineCentre.x, demo.radius, 1e-3f);
    EXPECT_NEAR(l.startLineVector.x, -demo.roadWidth, 1e-3f);

    // A deleted level leaves nothing of itself in the globals.
    level.reset();
    // From here on l, player, land and the shadow pointers refer to deleted objects, so just the
    // globals may be looked at.
    EXPECT_EQ(GetShadowMatrix(), nullptr);
    EXPECT_TRUE(engine->physics.GetGroundMeshes().empty());
}

TEST_F(LevelTest, LevelNamesChooseNumberAndOpponents)
{
    // The match is exact and case-sensitive: "Level3" and numbers outside 1 to 10 give number 0
    // and an empty base.
    const struct
    {
        const char* name;
        int32_t number;
        const char* base;
    } cases[] = {{"level1", 1, "tvr"},     {"level2", 2, "viper"},   {"level3", 3, "subaru"},
                 {"level4", 4, "celica"},  {"level5", 5, "subaru"},  {"level6", 6, "celica"},
                 {"level7", 7, "lister"},  {"level8", 8, "lister"},  {"level9", 9, "viper"},
                 {"level10", 10, "tvr"},   {"Level3", 0, ""},        {"level11", 0, ""},
                 {"level0", 0, ""},        {"", 0, ""},              {"town", 0, ""}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(CPLevel::LevelNumberOf(c.name), c.number) << c.name;
        EXPECT_EQ(CPLevel::OpponentModelBase(c.name, false, "bmw"), c.base) << c.name;
        // With the flag set, the player's own model is the base whatever the level is called, even
        // for an unknown name.
        EXPECT_EQ(CPLevel::OpponentModelBase(c.name, true, "bmw"), "bmw") << c.name;
    }

    // An unknown name: road and computer cars of number 0 and names 1, 2, ...
    CPDemoLevel demo;
    demo.name = "town";
    demo.computerCars = 2;
    demolevel::Write(Here(), demo);
    ASSERT_TRUE(Load("town"));
    EXPECT_EQ(level->carModelNames, (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(level->roadPhysics.IsValid()) << "road_phys0.rdf";
}

TEST_F(LevelTest, EntriesArePlacedByTheirKind)
{
    // The sine and cosine of 45 degrees: the quaternion (0, 0, h, h) is a quarter turn about the z
    // axis.
    const float h = std::sqrt(0.5f);
    DemoWithEntries("level4",
                    {LevelEntry("player", {1, 2, 3}),
                     LevelEntry("player", {5, 6, 0}, {0, 0, h, h}),
                     LevelEntry("enemy3", {10, 0, 0}, {0, 0, h, h}),
                     LevelEntry("enemy", {20, 0, 0}),
                     LevelEntry("checkpoint2,4.5", {30, 0, 0}),
                     LevelEntry("checkpoint2", {40, 0, 0}),
                     LevelEntry("src_north", {7, 8, 9}),
                     LevelEntry("src1", {1, 1, 1}),
                     LevelEntry("src", {2, 2, 2}),
                     LevelEntry("chk12_tree", {50, 0, 0}, {0, 0, h, h}),
                     LevelEntry("tree7", {60, 0, 0}, {0, 0, h, h}, {2, 2, 2}),
                     LevelEntry("stolb_start_left", {0, 10, 0}),
                     LevelEntry("stolb_start_right", {0, -10, 0})});
    ASSERT_TRUE(Load("level4"));
    const CPLevel& l = *level;

    // The digit in an entry's name plays no part: "enemy3" comes first and becomes celica1, and
    // the bare "enemy" becomes celica2.
    EXPECT_EQ(l.carModelNames, (std::vector<std::string>{"celica1", "celica2"}));
    EXPECT_FLOAT_EQ(CarAt(l, 0)->GetPosition().z, 2.0f) << "lifted by 2";
    EXPECT_FLOAT_EQ(CarAt(l, 0)->GetRotation().z, h) << "a car's rotation as read";
    // Both player entries are read and the later one decides: x is 5, not 1, and z is 0 + 2 = 2,
    // where the first entry would have given 5.
    const CPGameObject& player = *l.playerCar.As<CPGameObject>();
    EXPECT_FLOAT_EQ(player.GetPosition().x, 5.0f) << "the last player entry";
    EXPECT_FLOAT_EQ(player.GetPosition().z, 2.0f);
    EXPECT_NEAR(l.camera->yaw, 0.0f, 1e-3f) << "turned a quarter: facing +x";

    ASSERT_EQ(l.checkpoints.size(), 2u);
    // The number after the comma is added to a base of 9 seconds: 9 + 4.5 = 13.5. The second
    // checkpoint names no number and keeps the 9.
    EXPECT_FLOAT_EQ(l.checkpoints[0].seconds, 13.5f);
    EXPECT_FLOAT_EQ(l.checkpoints[1].seconds, 9.0f);
    EXPECT_FLOAT_EQ(l.enemySources.at("north").z, 9.0f);
    EXPECT_FLOAT_EQ(l.enemySources.at("").x, 2.0f) << "src1 and src: the empty name, last wins";

    // "chk12_tree" splits into the number 12 and the resource "tree". It goes to the marker list
    // and not to placedObjects.
    ASSERT_EQ(l.checkpointList.size(), 1u);
    EXPECT_EQ(l.checkpointList[0].numberText, "12");
    EXPECT_EQ(l.checkpointList[0].number, 12);
    EXPECT_FALSE(l.checkpointList[0].object.As<CPGameObject>()->IsVisible());

    // Of the 13 entries just the two checkpoints and tree7 end up here, in file order, which is
    // why index 2 is the tree.
    ASSERT_EQ(l.placedObjects.size(), 3u);
    const CPGameObject& tree = *l.placedObjects[2];
    EXPECT_FLOAT_EQ(tree.GetRotation().z, -h) << "a scene object's rotation is negated";
    // The scale of 2 is worked into the mesh's own vertices, while the position of 60 does not
    // show in them and stays with the object.
    EXPECT_FLOAT_EQ(FirstVertexX(tree), -1.0f) << "a static object's mesh scaled about its origin";
    EXPECT_FLOAT_EQ(FirstVertexX(*l.placedObjects[0]), -8.0f) << "the checkpoint spans the road";
    EXPECT_TRUE(tree.IsStatic());
    EXPECT_FALSE(tree.CastsShadow());
    // The vector runs from the right post to the left one: 10 - (-10) = 20.
    EXPECT_FLOAT_EQ(l.startLineVector.y, 20.0f);
}

TEST_F(LevelTest, CheckpointNamesParseSafely)
{
    CPDemoLevel demo;
    demolevel::Write(Here(), demo);
    // The level is built but not loaded, so its lists start empty and AddCheckpoint is tested by
    // itself.
    level = std::make_unique<CPLevel>();
    const float h = std::sqrt(0.5f);
    // Without a fallback description a resource that does not load adds nothing.
    for (const char* name : {"chk1_nothing", "chk12_"})
    {
        level->AddCheckpoint(name, {4, 5, 6}, {0, 0, h, h});
        EXPECT_TRUE(level->checkpointList.empty()) << name;
        EXPECT_TRUE(level->loadedTrees.empty()) << name;
    }

    // From here a missing description is replaced by this one. It must not be written before the
    // loop above, which needs such resources to fail.
    WriteText("Data/Meshes/wrong.rdf", "mesh = marker.msh\n");
    // The number text takes the digits and minus signs after "chk", and the number is what parses
    // from its front. "chk12-4_gate" keeps the text "12-4" but gives 12, and "chkxgate" has no
    // such characters and gives an empty text and 0. A name shorter than the prefix makes no
    // record.
    const struct
    {
        const char* name;
        const char* numberText; // null: no record
        int32_t number;
    } cases[] = {{"chk12_gate", "12", 12},   {"chk-3_gate", "-3", -3}, {"chk12-4_gate", "12-4", 12},
                 {"chkxgate", "", 0},        {"chk_gate", "", 0},      {"chk12_", "12", 12},
                 {"chk12", "12", 12},        {"chk", "", 0},           {"chk1_nothing", "1", 1},
                 {"ch", nullptr, 0},         {"", nullptr, 0}};
    for (const auto& c : cases)
    {
        const size_t before = level->checkpointList.size();
        const size_t trees = level->loadedTrees.size();
        level->AddCheckpoint(c.name, {4, 5, 6}, {0, 0, h, h});
        if (!c.numberText)
        {
            // A name that is refused must also leave loadedTrees alone, so nothing may be loaded
            // before the name is checked.
            EXPECT_EQ(level->checkpointList.size(), before) << c.name;
            EXPECT_EQ(level->loadedTrees.size(), trees) << c.name;
            continue;
        }
        ASSERT_EQ(level->checkpointList.size(), before + 1) << c.name;
        const CPCheckpointMarker& marker = level->checkpointList.back();
        EXPECT_EQ(marker.numberText, c.numberText) << c.name;
        EXPECT_EQ(marker.number, c.number) << c.name;
        const auto* object = marker.object.As<CPGameObject>();
        EXPECT_FALSE(object->IsVisible()) << c.name;
        EXPECT_FLOAT_EQ(object->GetPosition().z, 6.0f) << c.name;
        EXPECT_FLOAT_EQ(object->GetRotation().z, -h) << c.name << ": the inverse rotation";
    }

    // Nothing after the separator: ".rdf" is asked for, and its fallback stands in.
    Reports reports;
    level->AddCheckpoint("chk7_", {4, 5, 6}, {0, 0, h, h});
    EXPECT_EQ(level->checkpointList.back().number, 7);
    // The texts are searched, not counted, so other reports made by the same call do no harm.
    EXPECT_NE(std::find(reports.texts.begin(), reports.texts.end(),
                        "Could not read the description Data\\Meshes\\.rdf"),
              reports.texts.end());
}

TEST_F(LevelTest, ModesDropTheirEntries)
{
    DemoWithEntries("level4", {LevelEntry("enemy3", {10, 0, 0}), LevelEntry("checkpoint2,4.5", {30, 0, 0})});
    // The second argument of Load selects single mode and the third time mode.
    ASSERT_TRUE(Load("level4", false, true));
    EXPECT_TRUE(level->cars.empty()) << "time mode: no opponents";
    EXPECT_EQ(level->checkpoints.size(), 1u);
    ASSERT_TRUE(Load("level4", true, false));
    EXPECT_EQ(level->cars.size(), 1u);
    // Single mode takes the player's model as the base and still numbers it, hence "jeep1" and not
    // "celica1".
    EXPECT_EQ(level->carModelNames[0], "jeep1") << "single mode: the player's model";
    EXPECT_TRUE(level->checkpoints.empty()) << "single mode: no checkpoints";
}

TEST_F(LevelTest, SettingsChooseTreeGroundAndDemo)
{
    CPDemoLevel demo;
    demo.computerCars = 1;
    demolevel::Write(Here(), demo);
    // The settings are read during the load, so they have to be changed before it.
    cfg::quadlevels = 2;
    cfg::plane = 0.0f;
    cfg::rolling = 1;
    ASSERT_TRUE(Load("level1"));
    EXPECT_NE(level->quadTree, nullptr);
    EXPECT_EQ(level->branchTree, nullptr);
    EXPECT_FALSE(level->terrain.IsValid()) << "\"plane\" 0: no ground quad";
    ASSERT_EQ(level->cars.size(), 2u) << "the rolling demo drives the player car too";
    // The player's car is not loaded twice: the last element of cars and playerCar refer to one
    // object. Its model name is listed without a number, unlike those of the computer cars.
    EXPECT_EQ(level->cars.back().Get(), level->playerCar.Get());
    EXPECT_EQ(level->carModelNames.back(), "jeep");
}

TEST_F(LevelTest, AnEmptyCarInTheGameDataLoadsTheFallbackCar)
{
    CPDemoLevel demo;
    demo.playerModel = CPLevel::kDefaultCarModel;
    demo.computerCars = 0;
    demolevel::Write(Here(), demo);
    WriteText("Data/Meshes/wrong.rdf", "mesh = marker.msh\n");
    // An empty model name leads to the description ".rdf", which does not exist, so wrong.rdf is
    // used. That text names a mesh and no physics data, and therefore no physical car is made.
    engine->gameData.currentCarModel.clear();
    Reports reports;
    ASSERT_TRUE(Load("level1"));
    EXPECT_EQ(level->playerCarModel, "");
    EXPECT_EQ(level->playerCarModelCopy, "");
    const auto* player = level->playerCar.As<CPPlayer>();
    ASSERT_NE(player, nullptr) << "the fallback description stands in";
    EXPECT_EQ(player->participantName, "");
    EXPECT_EQ(player->GetCarObject(), nullptr) << "without physics data: no physical car";
    EXPECT_NE(std::find(reports.texts.begin(), reports.texts.end(),
                        "Could not read the description Data\\Meshes\\.rdf"),
              reports.texts.end());
}

TEST_F(LevelTest, TimeModeLoadsTheRecordedGhost)
{
    CPDemoLevel demo;
    demo.name = "level2";
    demolevel::Write(Here(), demo);
    ASSERT_TRUE(Load("level2", false, true));
    EXPECT_FALSE(level->ghostCar.IsValid()) << "no ghost model recorded";
    // Records are indexed by level number minus one, so "level2" uses record 1. The ghost's
    // description is the model name plus "_.rdf".
    engine->gameData.levelRecords[1].ghostModel = "jeep";
    WriteText("Data/Meshes/jeep_.rdf", "mesh = car.p3d\n");
    ASSERT_TRUE(Load("level2", false, true));
    EXPECT_TRUE(level->ghostCar.IsValid());
}

TEST_F(LevelTest, AGhostModelFromTheSaveStaysInsideTheGameFolder)
{
    // The game folder one below the test's own, where the name's way out lands.
    std::filesystem::create_directories(Here() / "game");
    std::filesystem::current_path(Here() / "game");
    CPDemoLevel demo;
    demo.name = "level2";
    demolevel::Write(Here(), demo);
    // The file does exist where the name leads, so the ghost can be absent only because the name
    // is refused, not because nothing was there to read.
    WriteText("../outside/x_.rdf", "mesh = car.p3d\n");
    // Three steps up from data\meshes leave the game folder and arrive beside it: one for meshes,
    // one for data and one for game.
    engine->gameData.levelRecords[1].ghostModel = "../../../outside/x";
    Reports reports;
    ASSERT_TRUE(Load("level2", false, true));
    EXPECT_FALSE(level->ghostCar.IsValid()) << "refused like a missing file";
    EXPECT_NE(std::find(reports.texts.begin(), reports.texts.end(),
                        "Refused the file name \"data\\meshes\\../../../outside/x_.rdf\": it "
                        "does not stay inside the game folder"),
              reports.texts.end());
}

TEST_F(LevelTest, CutAndLyingFilesAreRefusedWithNothingBuilt)
{
    CPDemoLevel demo;
    demo.computerCars = 1;
    demolevel::Write(Here(), demo);
    std::ifstream in(Here() / "Data/Levels/level1.lvl", std::ios::binary);
    // The empty braces stand for the end-of-stream iterator, so the whole file is read.
    const std::vector<uint8_t> whole((std::istreambuf_iterator<char>(in)), {});
    // The fixed cuts below go up to 80 bytes and the last ones count back from the end, so the
    // file must be long enough for all of them to be real cuts.
    ASSERT_GT(whole.size(), 200u);

    // The driver records of a load are the manager's; they are made again by each load. A
    // whole load first fills the managers' caches (the paths' material and its texture).
    EXPECT_FALSE(Load("missing")) << "no file";
    ASSERT_TRUE(Load("level1"));
    level.reset();
    // Taken with no level alive but the caches filled, so that objects the managers keep are not
    // mistaken for leftovers of a refused load.
    const size_t before = LiveObjects();
    auto refused = [&](const std::vector<uint8_t>& bytes, const std::string& what)
    {
        WriteBytes("Data/Levels/level1.lvl", bytes);
        EXPECT_FALSE(Load("level1")) << what;
        EXPECT_EQ(level->camera, nullptr) << what;
        EXPECT_TRUE(level->loadedTrees.empty()) << what;
        // The level object itself has to go before the count, or what it owns would be included.
        level.reset();
        EXPECT_EQ(LiveObjects(), before) << what;
    };
    // The cuts fall in different parts: 19 is one byte short of the light count's end, 40 lies
    // within the light record, 80 ends just after the first name's length, and the last loses a
    // single byte of the file.
    for (size_t size : {size_t(0), size_t(10), size_t(19), size_t(40), size_t(80), whole.size() / 2,
                        whole.size() - 30, whole.size() - 1})
        refused(std::vector<uint8_t>(whole.begin(), whole.begin() + size),
                "cut at " + std::to_string(size));

    auto patched = [&](size_t at, int32_t value)
    {
        std::vector<uint8_t> bytes = whole;
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(uint32_t(value) >> (8 * i));
        return bytes;
    };
    const size_t objectCountAt = 16 + 4 + 52;
    refused(patched(16, 0x7fffffff), "light count");
    // An entry needs at least a 4-byte length and 40 bytes of numbers, so this count claims more
    // than 11 GB of entries.
    refused(patched(objectCountAt, 0x10000000), "object count");
    refused(patched(objectCountAt + 4, 0x7ffffff0), "first name length");

    // Loading the unharmed bytes again shows that the refusals came from the file and that the
    // failed loads left nothing that blocks a later one.
    WriteBytes("Data/Levels/level1.lvl", whole);
    EXPECT_TRUE(Load("level1")) << "the whole file";
}

// Negative counts hold no records: each next count follows at once and the level loads, with
// no objects and no paths.
TEST_F(LevelTest, NegativeCountsLoadALevelWithoutTheirRecords)
{
    CPDemoLevel demo;
    // Writes the descriptions and meshes a level needs; its level file is then replaced by the 28
    // bytes built below, four floats and three counts.
    demolevel::Write(Here(), demo);
    CPFileWriter file("unused");
    for (int i = 0; i < 4; ++i)
        file.WriteFloat(0.0f);
    for (const int32_t count : {-1, -3, -1}) // lights, objects, paths
        file.WriteInt(count);
    WriteBytes("Data/Levels/level1.lvl", file.GetBuffer());

    ASSERT_TRUE(Load("level1"));
    EXPECT_NE(level->camera, nullptr);
    EXPECT_TRUE(level->cars.empty());
    EXPECT_TRUE(level->placedObjects.empty());
    EXPECT_EQ(level->centerPath, nullptr);
}

TEST_F(LevelTest, MissingPartsLeaveARunningLevel)
{
    DemoWithEntries("level1", {LevelEntry("player", {0, 0, 0}), LevelEntry("enemy", {5, 0, 0})});
    std::filesystem::remove(Here() / "Data/Meshes/road_phys1.rdf");
    std::filesystem::remove(Here() / "Data/Meshes/land.rdf");
    std::filesystem::remove(Here() / "Data/Meshes/level1.rdf");
    CPLevelFileData noPaths;
    noPaths.entries = {LevelEntry("player", {0, 0, 0}), LevelEntry("enemy", {5, 0, 0})};
    // Replaces the level file once more, now with the same two entries and no paths.
    WriteLevelFile("level1", noPaths);
    ASSERT_TRUE(Load("level1"));
    EXPECT_FALSE(level->roadPhysics.IsValid());
    EXPECT_FALSE(level->terrain.IsValid());
    EXPECT_EQ(level->centerPath, nullptr);
    // Without a centre path there is no first line to follow. The car and its driver are made all
    // the same, and the driver's line stays null.
    EXPECT_EQ(level->activeCarLine, nullptr);
    EXPECT_EQ(level->cars.size(), 1u);
    EXPECT_EQ(engine->drivers.GetDriver(0)->pathLines[AI_Vehicle::kCentreSlot], nullptr);

    // A ground description without a mesh.
    WriteText("Data/Meshes/land.rdf", "mesh = empty\n");
    ASSERT_TRUE(Load("level1"));
    // The ground object depends on its description being found, not on a mesh: "mesh = empty"
    // still gives a valid terrain.
    EXPECT_TRUE(level->terrain.IsValid());
}

TEST_F(LevelTest, PlacedObjectsAreFoundOnceBySphereQueries)
{
    demolevel::Write(Here(), CPDemoLevel{});
    cfg::quadlevels = 1; // no branch tree: the placed list and the grid alone
    ASSERT_TRUE(Load("level1"));
    ASSERT_FALSE(level->placedObjects.empty());
    CPGameObject* tree = level->placedObjects.back();
    auto* player = level->playerCar.As<CPGameObject>();
    ASSERT_NE(player, nullptr);
    player->SetPosition(tree->GetPosition() + plat::Vector3{0, 0, 50});
    player->UpdateTransforms();
    std::vector<CPRef> found;
    level->QueryGridSphere(tree->GetPosition(), 1.0f, found);
    // Other objects may be found too, so the tree alone is counted. 0 would mean that the placed
    // list was passed over, 2 that the tree was reported from both the list and the grid.
    EXPECT_EQ(std::count_if(found.begin(), found.end(),
                            [tree](const CPRef& ref) { return ref.Get() == tree; }),
              1);
}

// A road whose vertices lie far apart would size the ground grid without limit: the road
// is refused for the grid, naming its file, and the level runs on without a ground grid.
TEST_F(LevelTest, ARoadTooLargeForTheGroundGridIsRefusedAndNamed)
{
    demolevel::Write(Here(), CPDemoLevel{});
    CPMeshNodeData road;
    road.name = "road";
    // One triangle that spans 800000 units along x and along y: few vertices are enough, as it is
    // the extent that sizes the grid.
    for (const plat::Vector3& p : {plat::Vector3{-4e5f, -4e5f, 0}, plat::Vector3{4e5f, -4e5f, 0},
                                   plat::Vector3{0, 4e5f, 0}})
    {
        CPVertex v;
        v.position = p;
        road.vertices.push_back(v);
    }
    road.indices = {0, 1, 2};
    CPFileWriter writer("unused");
    meshwriter::WritePlain(writer, {road});
    WriteBytes("Data/Meshes/road.msh", writer.GetBuffer());

    Reports reports;
    ASSERT_TRUE(Load("level1"));
    // The reports also name the sky files that the test folder lacks.
    EXPECT_NE(std::find(reports.texts.begin(), reports.texts.end(),
                        "The road Data\\Meshes\\road_phys1.rdf spans more ground than the "
                        "ground grid can hold"),
              reports.texts.end());
    // The refusal concerns the ground grid alone: the road object stays, while the grid has no
    // cells and no triangles.
    EXPECT_TRUE(level->roadPhysics.IsValid());
    EXPECT_EQ(engine->physics.GetCellsX(), 0);
    EXPECT_TRUE(engine->physics.GetGroundTriangles().empty());
    EXPECT_NE(engine->physics.GetSimulator(), nullptr) << "the level goes on";
    EXPECT_NE(level->playerCar.Get(), nullptr);
}

TEST_F(LevelTest, CarsFromTheFallbackDescriptionAreMadeSafe)
{
    DemoWithEntries("level1", {LevelEntry("player", {0, 0, 0}), LevelEntry("enemy", {5, 0, 0}),
                               LevelEntry("enemy", {9, 0, 0})});
    // A computer car's description is its model name plus "_enemy.rdf" and the player's is the
    // bare model name, so this takes the data from car 0 and the player and leaves car 1 intact.
    std::filesystem::remove(Here() / "Data/Meshes/tvr1_enemy.rdf");
    std::filesystem::remove(Here() / "Data/Meshes/jeep.rdf");
    WriteText("Data/Meshes/wrong.rdf", "mesh = marker.msh\n");
    ASSERT_TRUE(Load("level1"));
    ASSERT_EQ(level->cars.size(), 2u) << "a computer car without physics data is a car all the same";
    EXPECT_EQ(level->carModelNames, (std::vector<std::string>{"tvr1", "tvr2"}));
    // Keys go by position in the list. If the car without a body were dropped, index 1 would no
    // longer belong to tvr2.
    EXPECT_EQ(level->ComputerCarKey(1), "tvr21") << "the car after it keeps its place";
    CPPlayer* bodiless = CarAt(*level, 0);
    EXPECT_EQ(bodiless->GetCarObject(), nullptr);
    EXPECT_NE(CarAt(*level, 1)->GetCarObject(), nullptr);
    auto* player = level->playerCar.As<CPPlayer>();
    ASSERT_NE(player, nullptr) << "the player's car stands in the level";
    EXPECT_EQ(player->GetCarObject(), nullptr) << "without a physical car";
}

TEST_F(LevelTest, AComputerCarWithoutPhysicsDataRacesWithoutABodyWhereItWasPlaced)
{
    DemoWithEntries("level1", {LevelEntry("player", {0, 0, 0}), LevelEntry("enemy", {5, 0, 0}),
                               LevelEntry("enemy", {9, 0, 0})});
    std::filesystem::remove(Here() / "Data/Meshes/tvr1_enemy.rdf");
    WriteText("Data/Meshes/wrong.rdf", "mesh = marker.msh\n");
    ASSERT_TRUE(Load("level1"));
    ASSERT_EQ(level->cars.size(), 2u);
    CPPlayer* bodiless = CarAt(*level, 0);
    CPPlayer* driven = CarAt(*level, 1);
    ASSERT_EQ(bodiless->GetCarObject(), nullptr);
    const plat::Vector3 placed = bodiless->GetPosition();
    // The entry's z of 0 is lifted by 2 even though the car has no body.
    EXPECT_EQ(placed, (plat::Vector3{5, 0, 2}));
    // Copied by value before the level starts, so it still holds the old place when the frames
    // have run.
    const plat::Vector3 start = driven->GetPosition();

    level->Start();
    FrameStep = 1.0f / 60.0f;
    // 30 frames of 1/60 second make half a second, enough for the car with a body to drop from its
    // raised start.
    for (int i = 0; i < 30; ++i)
        engine->tasks.RunFrame();
    EXPECT_EQ(bodiless->GetPosition(), placed) << "no body: it stays where it was placed";
    EXPECT_NE(driven->GetPosition(), start) << "the car after it has its body and falls";
}

TEST_F(LevelTest, APlayerCarWithoutPhysicsDataStandsThroughTheRaceAndTheLevelGoesCleanly)
{
    demolevel::Write(Here(), CPDemoLevel{});
    std::filesystem::remove(Here() / "Data/Meshes/jeep.rdf");
    WriteText("Data/Meshes/wrong.rdf", "mesh = marker.msh\n");
    ASSERT_TRUE(Load("level1"));
    const auto* player = level->playerCar.As<CPPlayer>();
    ASSERT_NE(player, nullptr);
    ASSERT_FALSE(player->GetPhysicData().IsValid()) << "the fallback description stands in";
    const plat::Vector3 placed = player->GetPosition();

    level->Start();
    for (int frame = 0; frame < 30; ++frame)
    {
        FrameStep = 1.0f / 60.0f;
        ++FrameSerial;
        engine->tasks.RunFrame();
    }
    FrameStep = 0.0f;
    EXPECT_EQ(player->GetCarObject(), nullptr) << "no physical car";
    // A car without physics data must not be registered with the physics, so the player's adds
    // nothing to this count.
    EXPECT_EQ(engine->physics.GetCars().size(), level->cars.size()) << "the computer cars' only";
    EXPECT_EQ(player->GetPosition(), placed) << "nothing moves a car without a body";

    // The last frame was never drawn: its batches still hold the level's parts when the
    // level is deleted directly, not through the script's delete.
    ASSERT_FALSE(engine->renderList.GetFrameBatches().empty());
    level.reset();
    EXPECT_TRUE(engine->renderList.GetFrameBatches().empty())
        << "the batches let go of the deleted level's parts";
}

TEST_F(LevelTest, ComputerCarsStayWithinTheRaceSlots)
{
    std::vector<CPLevelEntry> entries{LevelEntry("player", {0, 0, 0})};
    // Five entries more than there are slots. The surplus must be left out while the level still
    // loads.
    for (int i = 0; i < CPLevel::kCarSlots + 5; ++i)
        entries.push_back(LevelEntry("enemy", {float(i) * 6.0f, 20, 0}));
    CPDemoLevel demo;
    demo.computerCars = CPLevel::kCarSlots + 5;
    demolevel::Write(Here(), demo);
    CPLevelFileData data;
    data.entries = entries;
    // Replaces the demo's level file, so the load sees this list of entries.
    WriteLevelFile("level1", data);
    // A count far above the number of slots: the drivers' traffic has to be limited by the slots
    // and not by this number.
    engine->gameData.transportCount = 1000000;
    ASSERT_TRUE(Load("level1"));
    EXPECT_EQ(level->cars.size(), size_t(CPLevel::kCarSlots));
    EXPECT_LE(engine->drivers.GetTraffic().size(), size_t(CPLevel::kCarSlots));
}


TEST_F(LevelTest, TheTransportCountSwitchesTheComputerDrivers)
{
    demolevel::Write(Here(), CPDemoLevel{});
    struct Case
    {
        int32_t transportCount;
        bool enabledBefore;
        uint8_t enabled;
    };
    for (const Case& c : {Case{3, false, 1}, Case{0, true, 0}, Case{1, false, 1}})
    {
        engine->gameData.transportCount = c.transportCount;
        // Each case starts from the opposite of the value it expects, so a load that left the
        // switch alone would fail.
        engine->drivers.enabled = c.enabledBefore ? 1 : 0;
        level.reset();
        ASSERT_TRUE(Load("level1"));
        EXPECT_EQ(engine->drivers.enabled, c.enabled) << "transport count " << c.transportCount;
        // The race mode and the opponent count take the number as it is, whatever the number of
        // computer cars in the level file.
        EXPECT_EQ(engine->drivers.raceMode, c.transportCount);
        EXPECT_EQ(level->opponentCount, c.transportCount);
    }
}

TEST_F(LevelTest, CameraNumbersTheLevelCannotHoldAreRefusedAndNamed)
{
    demolevel::Write(Here(), CPDemoLevel{});
    // 1e39 is above the largest float, about 3.4e38, and 1e20 is above the largest 32-bit integer.
    // The nan and inf are not finite. Height and max are ordinary numbers.
    WriteText("Data/Descriptions/car.xml",
              R"(<camera distance="1e39" height="2.5" angle="nan" fov="inf" min="1e20" max="40"/>
<camera2 distance="5"/>)");
    Reports reports;
    ASSERT_TRUE(Load("level1"));
    const CPCameraSettings& view = level->cameraSettings[0];
    // Each attribute is judged by itself: a refused one keeps its default, and its neighbours in
    // the same element are still taken.
    EXPECT_FLOAT_EQ(view.distance, CPCameraSettings{}.distance);
    EXPECT_FLOAT_EQ(view.height, 2.5f) << "a number within bounds is taken";
    EXPECT_FLOAT_EQ(view.angle, CPCameraSettings{}.angle);
    EXPECT_FLOAT_EQ(view.fov, CPCameraSettings{}.fov);
    ASSERT_FALSE(level->cars.empty());
    // The refused min leaves 0 while max is set to 40, so one bad end of the range does not
    // discard the other.
    EXPECT_EQ(level->cars[0].As<CPPlayer>()->rangeMin, 0);
    EXPECT_EQ(level->cars[0].As<CPPlayer>()->rangeMax, 40);
    // The names are looked up with their quotation marks, so a short one such as min can't match
    // inside another word.
    for (const char* attribute : {"\"distance\"", "\"angle\"", "\"fov\"", "\"min\""})
        EXPECT_TRUE(std::any_of(reports.texts.begin(), reports.texts.end(),
                                [attribute](const std::string& text)
                                {
                                    // Both parts must be in the same text: a report that names the
                                    // attribute without its file does not count.
                                    return text.find(attribute) != std::string::npos &&
                                           text.find("car.xml") != std::string::npos;
                                }))
            << attribute;
}
