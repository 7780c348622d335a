/*
 * Builds a small race level in code and writes it out as the files a game folder holds. Write
 * turns the radius into a number of straight pieces, then saves the level file, the meshes, the
 * descriptions and the car. The ring is centred on the origin and its places are given as a radius
 * and an angle, with RoadHeight as the common source of height, so road, paths and objects agree.
 * Meshes and the level are first serialised into a CPFileWriter's buffer, and SaveBytes puts that
 * buffer on disk.
 */
#include "writers/PDemoLevelWriter.h"

#include "core/PFileWriter.h"
#include "game/PLevel.h"
#include "writers/PLevelWriter.h"
#include "writers/PMeshWriter.h"

#include <cmath>
#include <fstream>

namespace demolevel
{
namespace
{
constexpr float kPi = 3.14159265f;
// Arc length along the centre line for one line of the path. Write divides the circumference by it
// and RadiusForLines multiplies by it, so the two stay each other's inverse.
constexpr float kLineSpacing = 10.5f;
// Road and paths are cut into this many straight pieces per line of the centre path.
constexpr int32_t kPiecesPerLine = 1;

// The car description: physics parameters and the three chase-camera views.
constexpr const char* kCarXml = R"(<physics debug="false">
  <geometry><wheels count="4" x="0.1" y="0" length="1.5" radius="0.5" fixed="none"/></geometry>
  <params>
    <wheels spring1="140" spring2="150" damping="15"/>
    <speed max_front_speed="35" max_rear_speed="12" angle="45"/>
    <friction front="100" back="240" slide="0.9"/>
    <acceleration front="20" back="10" brake="90" accel_front="1.5" accel_back="2"
                  speed_front="3" speed_back="4"/>
    <inertion yaw="0.2" pitch="0.1"/>
  </params>
</physics>
<camera distance="8" height="2.5" angle="15" angle_div="40" distance_div="30" blur="0"
        fov="60" min="20" max="40"/>
<camera2 distance="5" height="1.5" angle="10" angle_div="30" distance_div="20" blur="0.1"
         fov="70"/>
<camera3 distance="14" height="6" blur="0.2"/>
<render><shadow name="car_shadow.tga"/></render>
)";

// Parent folders come first because an ofstream does not create them. An existing file is
// replaced, and binary mode keeps the bytes as given where text mode may translate line ends.
void SaveBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void SaveText(const std::filesystem::path& path, const std::string& text)
{
    SaveBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// The normal points up whichever face the vertex belongs to, the colour is opaque white, and both
// texture coordinate sets get the same values.
CPVertex Vertex(const plat::Vector3& p, float u, float v)
{
    CPVertex vertex;
    vertex.position = p;
    vertex.normal = {0.0f, 0.0f, 1.0f};
    vertex.diffuse = 0xFFFFFFFF;
    vertex.uv0 = {u, v};
    vertex.uv1 = {u, v};
    return vertex;
}

// An axis box of the given half sizes standing on z = 0.
CPMeshNodeData Box(const std::string& name, float hx, float hy, float hz)
{
    CPMeshNodeData node;
    node.name = name;
    // The bits of i choose the corner: bit 0 the x side, bit 1 the y side, bit 2 bottom or top.
    // Corner 5 (binary 101) is {hx, -hy, 2 * hz}. The face table below depends on this numbering.
    for (int i = 0; i < 8; ++i)
        node.vertices.push_back(Vertex({(i & 1) ? hx : -hx, (i & 2) ? hy : -hy, (i & 4) ? 2 * hz : 0},
                                       float(i & 1), float((i >> 1) & 1)));
    const uint16_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                  {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    // Each face lists its corners in order round the edge and is split along the diagonal from its
    // first corner: {0, 1, 3, 2} becomes triangles 0, 1, 3 and 0, 3, 2.
    for (const auto& f : faces)
        node.indices.insert(node.indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
    // The centre is raised by hz because the shape stands on z = 0: with hz = 0.5 the box reaches
    // from 0 to 1.
    node.boxes.push_back({{0.0f, 0.0f, hz}, {hx, hy, hz}});
    return node;
}

void SavePlainMesh(const std::filesystem::path& meshes, const std::string& file,
                   const CPMeshNodeData& node)
{
    // The writer serves as a memory buffer here. Its own file name plays no part, since the bytes
    // are taken from GetBuffer and saved by SaveBytes.
    CPFileWriter writer("unused");
    meshwriter::WritePlain(writer, {node});
    SaveBytes(meshes / file, writer.GetBuffer());
}

// The ring road: a strip of quads between the inner and outer edge.
CPMeshNodeData Road(const CPDemoLevel& level, int32_t pieces)
{
    CPMeshNodeData node;
    node.name = "road";
    const float inner = level.radius - level.roadWidth * 0.5f;
    const float outer = level.radius + level.roadWidth * 0.5f;
    // One cross-section more than there are pieces. The last lies on top of the first, but has its
    // own vertices so that v can run on to `pieces` instead of falling back to 0 within the
    // closing quad.
    for (int32_t i = 0; i <= pieces; ++i)
    {
        const float a = 2.0f * kPi * float(i) / float(pieces);
        const float z = RoadHeight(level, a);
        node.vertices.push_back(Vertex({inner * std::cos(a), inner * std::sin(a), z}, 0, float(i)));
        node.vertices.push_back(Vertex({outer * std::cos(a), outer * std::sin(a), z}, 1, float(i)));
    }
    for (int32_t i = 0; i < pieces; ++i)
    {
        // Cross-section i owns vertices 2i (inner) and 2i + 1 (outer). The highest index is 2 *
        // pieces + 1, which must fit in 16 bits, so the ring can have at most 32767 pieces.
        const uint16_t a = uint16_t(2 * i);
        // Piece 1 has a = 2 and gives triangles 2, 3, 5 and 2, 5, 4: two vertices from its own
        // cross-section and two from the next.
        node.indices.insert(node.indices.end(),
                            {a, uint16_t(a + 1), uint16_t(a + 3), a, uint16_t(a + 3), uint16_t(a + 2)});
    }
    return node;
}

// Makes a car part from a shape: the vertices and indices stay, the boxes go, as the p3d layout
// has no place for them, and a 2 x 1 x 4 body is set and repeated as the part's one primitive.
CPMeshNodeData CarNode(const std::string& name, const CPMeshNodeData& shape, float mass)
{
    CPMeshNodeData node = shape;
    node.name = name;
    node.boxes.clear();
    node.body.kind = 0;
    node.body.width = 2.0f;
    node.body.height = 1.0f;
    node.body.depth = 4.0f;
    node.body.mass = mass;
    node.body.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    CPMeshPrimitive box = node.body;
    node.primitives = {box};
    return node;
}

void SaveCar(const std::filesystem::path& meshes)
{
    CPMeshNodeData body = CarNode("body", Box("body", 1.0f, 2.0f, 0.5f), 10.0f);
    // Wheel places lie inside the body's 2 by 4 footprint. The car's forward is -y, so w0 and w1
    // are the front pair.
    const plat::Vector3 corners[4] = {
        {-0.8f, -1.5f, 0}, {0.8f, -1.5f, 0}, {-0.8f, 1.5f, 0}, {0.8f, 1.5f, 0}};
    for (int i = 0; i < 4; ++i)
    {
        CPMeshNodeData wheel = CarNode("w" + std::to_string(i), Box("w", 0.2f, 0.4f, 0.4f), 0.0f);
        // CarNode has given the wheel a primitive too; dropping it leaves the root as the one part
        // with an entry in its primitive list.
        wheel.primitives.clear();
        wheel.position = corners[i];
        wheel.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
        body.children.push_back(wheel);
    }
    body.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    CPFileWriter writer("unused");
    meshwriter::WriteP3d(writer, {body});
    SaveBytes(meshes / "car.p3d", writer.GetBuffer());
}

// Height depends on the angle alone, so a point left or right of the centre line is level with the
// road's cross-section there.
plat::Vector3 OnRing(const CPDemoLevel& level, float radius, float angle)
{
    return {radius * std::cos(angle), radius * std::sin(angle), RoadHeight(level, angle)};
}

CPPathRecord Path(const CPDemoLevel& level, const std::string& name, float radius, int32_t pieces)
{
    CPPathRecord path;
    path.name = name;
    path.closed = true;
    // Segment i runs from joint i to joint i + 1, and the last one ends at 2 pi, back at the
    // start, which is what `closed` promises. With the same `pieces` as Road, the joints fall on
    // the road's cross-sections.
    for (int32_t i = 0; i < pieces; ++i)
    {
        const float a = 2.0f * kPi * float(i) / float(pieces);
        const float b = 2.0f * kPi * float(i + 1) / float(pieces);
        path.segments.push_back(
            splinewriter::Straight(OnRing(level, radius, a), OnRing(level, radius, b)));
    }
    return path;
}

// Facing along the ring (counter-clockwise): the car's forward is its local -y.
plat::Quaternion Heading(float angle)
{
    const float turn = angle + kPi; // -y turned by pi faces +y at angle 0
    // A rotation about z, which takes half the angle. At angle 0 the turn is pi and the result is
    // about {0, 0, 1, 0}, a half turn.
    return {0.0f, 0.0f, std::sin(turn * 0.5f), std::cos(turn * 0.5f)};
}

CPLevelEntry Entry(const std::string& name, const plat::Vector3& p,
                   const plat::Quaternion& q = {0, 0, 0, 1})
{
    CPLevelEntry entry;
    entry.name = name;
    entry.position = p;
    entry.rotation = q;
    return entry;
}

std::vector<CPLevelEntry> Entries(const CPDemoLevel& level)
{
    std::vector<CPLevelEntry> entries;
    const float lane = level.roadWidth * 0.25f;
    // Just past the start line at angle 0: 0.02 radians is 1.6 units at radius 80.
    entries.push_back(Entry("player", OnRing(level, level.radius, 0.02f), Heading(0.02f)));
    // The angle that covers 8 units of the centre line, so the gap between rows of cars does not
    // change with the ring's size.
    const float step = 8.0f / level.radius;
    for (int32_t i = 0; i < level.computerCars; ++i)
    {
        // Integer division puts the cars in rows of two, and the negative angle puts them behind
        // the line. Three cars give enemy1 on the inner and enemy2 on the outer lane one step
        // back, and enemy3 on the inner lane two steps back.
        const float a = -step * float(i / 2 + 1);
        const float r = level.radius + ((i % 2) ? lane : -lane);
        entries.push_back(Entry("enemy" + std::to_string(i + 1), OnRing(level, r, a), Heading(a)));
    }
    entries.push_back(Entry("stolb_start_left", OnRing(level, level.radius - level.roadWidth * 0.5f, 0)));
    entries.push_back(Entry("stolb_start_right", OnRing(level, level.radius + level.roadWidth * 0.5f, 0)));
    for (int32_t i = 0; i < level.checkpoints; ++i)
    {
        // Dividing by one more than the count keeps checkpoints off the start line: two of them
        // stand at 120 and 240 degrees.
        const float a = 2.0f * kPi * float(i + 1) / float(level.checkpoints + 1);
        entries.push_back(Entry("checkpoint" + std::to_string(i + 1) + ",6",
                                OnRing(level, level.radius, a), Heading(a)));
        entries.push_back(Entry("chk" + std::to_string(i + 1) + "_gate",
                                OnRing(level, level.radius, a), Heading(a)));
    }
    entries.push_back(Entry("arrow_blue", OnRing(level, level.radius, kPi), Heading(kPi)));
    entries.push_back(Entry("src_north", OnRing(level, level.radius + 20.0f, kPi * 0.5f)));
    for (int32_t i = 0; i < level.sceneryObjects; ++i)
    {
        const float a = 2.0f * kPi * float(i) / float(std::max(level.sceneryObjects, 1));
        // Measured from the centre line, so objects start well off the road: at width 16 the
        // nearest is 20 units out, 12 beyond the edge. The remainder spreads them over seven
        // distances, up to 18 units further.
        const float r = level.radius + level.roadWidth + 4.0f + float(i % 7) * 3.0f;
        CPLevelEntry tree = Entry("tree" + std::to_string(i + 1), OnRing(level, r, a));
        // The x scale cycles through 1, 1.25 and 1.5, so objects sharing one mesh differ in width.
        tree.scale = {1.0f + float(i % 3) * 0.25f, 1.0f, 1.0f};
        entries.push_back(tree);
    }
    return entries;
}

// Writes the same text under both names the model goes by. All models share car.p3d and car.xml,
// so the model name affects the file names alone. The [body] section bears the name SaveCar gives
// the car's root node.
void SaveCarDescriptions(const std::filesystem::path& meshes, const std::string& model,
                         const std::string& script)
{
    std::string rdf = "mesh = car.p3d\ndescription = car.xml\n";
    if (!script.empty())
        rdf += "[body]\nscript = " + script + "\n";
    SaveText(meshes / (model + ".rdf"), rdf);
    SaveText(meshes / (model + "_enemy.rdf"), rdf);
}
} // namespace

// The factor must stay a whole number: three full waves end at the height they began, so the ring
// closes without a step. Heights run from -hillHeight to hillHeight, with 0 at the start line.
float RoadHeight(const CPDemoLevel& level, float angle)
{
    return level.hillHeight * std::sin(3.0f * angle);
}

// 48 lines give 48 * 10.5 / 6.283, a radius of about 80.2. Write rounds down and never goes below
// 8 lines, so the count it reaches can differ.
float RadiusForLines(int32_t lines)
{
    return float(lines) * kLineSpacing / (2.0f * kPi);
}

void Write(const std::filesystem::path& folder, const CPDemoLevel& level)
{
    const std::filesystem::path meshes = folder / "Data" / "Meshes";
    // Radius 80 has a circumference of about 502.7, which gives 47 lines. Very small rings are
    // held at 8 so that the road keeps a round shape.
    const int32_t lines = std::max(8, int32_t(2.0f * kPi * level.radius / kLineSpacing));
    const int32_t pieces = lines * kPiecesPerLine;

    CPLevelFileData file;
    file.entries = Entries(level);
    file.paths = {Path(level, "c_path", level.radius, pieces),
                  Path(level, "left", level.radius - level.roadWidth * 0.25f, pieces),
                  Path(level, "right", level.radius + level.roadWidth * 0.25f, pieces)};
    CPFileWriter writer("unused");
    levelwriter::Write(writer, file);
    SaveBytes(folder / "Data" / "Levels" / (level.name + ".lvl"), writer.GetBuffer());

    // The engine's own function supplies the number, so the road description's name follows the
    // engine's reading of the level name.
    const int32_t number = CPLevel::LevelNumberOf(level.name);
    SavePlainMesh(meshes, "road.msh", Road(level, pieces));
    SaveText(meshes / ("road_phys" + std::to_string(number) + ".rdf"), "mesh = road.msh\n");
    SavePlainMesh(meshes, "scene.msh", Box("scene", 2.0f, 2.0f, 0.5f));
    SaveText(meshes / (level.name + ".rdf"), "mesh = scene.msh\n");
    // A half height of 0 flattens the box into a plate at z = 0; the shadow mesh below uses the
    // same trick.
    SavePlainMesh(meshes, "land.msh", Box("land", 1.0f, 1.0f, 0.0f));
    SaveText(meshes / "land.rdf", "mesh = land.msh\n");
    SavePlainMesh(meshes, "marker.msh", Box("marker", 0.5f, 0.5f, 1.5f));
    for (const char* marker : {"arrow_blue.rdf", "tree.rdf", "gate.rdf"})
        SaveText(meshes / marker, "mesh = marker.msh\n");
    // A checkpoint spans the road, so that every car passing it drives through its box.
    SavePlainMesh(meshes, "checkpoint.msh", Box("checkpoint", level.roadWidth * 0.5f, 1.0f, 1.5f));
    SaveText(meshes / "checkpoint.rdf", "mesh = checkpoint.msh\n");
    SavePlainMesh(meshes, "shadow.msh", Box("shadow", 1.2f, 2.4f, 0.0f));
    SaveText(meshes / "shadow.rdf", "mesh = shadow.msh\n");

    SaveCar(meshes);
    SaveText(folder / "Data" / "Descriptions" / "car.xml", kCarXml);
    SaveCarDescriptions(meshes, level.playerModel, level.carScript);
    // Computer cars get numbered models under both base names: "jeep" with three cars gives jeep1
    // to jeep3, each with its "_enemy" twin. Should both bases be equal, the same files are
    // written again with the same text.
    for (const std::string& base :
         {CPLevel::OpponentModelBase(level.name, false, level.playerModel), level.playerModel})
        for (int32_t i = 1; i <= level.computerCars; ++i)
            SaveCarDescriptions(meshes, base + std::to_string(i), level.carScript);
}
} // namespace demolevel
