// The resource loader's mesh-file readers: p3d, plain and animated mesh files, node by
// node, into game-object trees.
#include "Render/PResourceLoader.h"

#include "Render/PAnimatedObject.h"
#include "Render/PAnimationCache.h"
#include "Render/PMeshData.h"
#include "Render/PRenderObject.h"
#include "core/PErrorLog.h"
#include "core/PFileReader.h"
#include "core/PGameObject.h"
#include "core/PPointBounds.h"
#include "core/PStringUtil.h"
#include "game/PPhysicData.h"

#include <algorithm>

namespace
{
// Turns mesh files into trees of game objects, depth first: a node's own data comes first, then
// its child count, then the children. The node readers recurse on one shared cursor, so each must
// consume its record exactly or the next node starts at the wrong byte. A reader that fails
// deletes its partly built object and returns null, so one bad child brings down the tree being
// built. A node's description section is applied once its children are attached. For animated
// models, one file builds the tree and later files only add clips to its nodes.
constexpr int32_t kNameBytes = 260;
// Matches what ReadPrimitive consumes: kind 4, three sizes 12, position 12, rotation 16, diameter
// and mass 8, which makes 52. Change both together, as the count checks and skips rely on it.
constexpr int32_t kPrimitiveBytes = 52;
constexpr int32_t kPlainBoxBytes = 96;
// The smallest node records, so a child count can be checked before it is trusted.
constexpr int32_t kMinP3dNode = 4 + kNameBytes + 12 + 16 + kPrimitiveBytes + 16;
constexpr int32_t kMinPlainNode = 4 + kNameBytes + 16;
// Comes to 260 + 28 + 104 + 16 = 408. There is no leading integer as in the mesh nodes, because an
// animated node starts with its name.
constexpr int32_t kMinAnimatedNode = kNameBytes + 28 + 2 * kPrimitiveBytes + 8 + 8;
// Deeper trees are corrupt: no model nests that far, and the readers recurse.
constexpr int32_t kMaxNodeDepth = 128;

// Consumes the whole 260-byte field whatever the name's length, and ends the name at the first
// zero byte, or at 260 characters when there is none. It reports no failure itself, so callers
// test ReadPastEnd before they use the name.
std::string ReadName(CPFileReader& reader)
{
    char field[kNameBytes] = {};
    reader.Read(field, kNameBytes);
    const char* end = std::find(field, field + kNameBytes, '\0');
    std::string name(static_cast<const char*>(field), end);
    ToLower(name);
    return name;
}

struct Primitive
{
    int32_t kind = 0;
    float width = 0.0f;
    float height = 0.0f;
    float depth = 0.0f;
    plat::Vector3 position;
    plat::Quaternion rotation; // as stored
    float diameter = 0.0f;
    float mass = 0.0f;
};

plat::Vector3 ReadVector(CPFileReader& reader)
{
    const float x = reader.ReadFloat();
    const float y = reader.ReadFloat();
    const float z = reader.ReadFloat();
    return {x, y, z};
}

plat::Quaternion ReadQuaternion(CPFileReader& reader)
{
    const float x = reader.ReadFloat();
    const float y = reader.ReadFloat();
    const float z = reader.ReadFloat();
    const float w = reader.ReadFloat();
    return {x, y, z, w};
}

// The conjugate, which for a unit quaternion is the reverse rotation. Node rotations, box matrices
// and cylinders take this form; AddBoxGeometry gets the rotation as stored.
plat::Quaternion Opposite(const plat::Quaternion& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}

Primitive ReadPrimitive(CPFileReader& reader)
{
    Primitive p;
    p.kind = reader.ReadInt();
    p.width = reader.ReadFloat();
    p.height = reader.ReadFloat();
    p.depth = reader.ReadFloat();
    p.position = ReadVector(reader);
    p.rotation = ReadQuaternion(reader);
    p.diameter = reader.ReadFloat();
    p.mass = reader.ReadFloat();
    return p;
}

// A box primitive's box: its height stands along z and its base on the position.
CPBoundingBox PrimitiveBox(const Primitive& p)
{
    CPBoundingBox box({}, {p.width / 2, p.depth / 2, p.height / 2});
    // The rotation is applied before the translation, so the box turns about its own centre. The
    // lift is half the height: a primitive at z 5 with height 2 gets its centre at z 6 and, when
    // not rotated, spans z 5 to 7.
    box.localMatrix =
        plat::MatrixRotationQuaternion(Opposite(p.rotation)) *
        plat::MatrixTranslation(p.position.x, p.position.y, p.position.z + p.height / 2);
    return box;
}

// Reads a primitive count and the records into the physics data (when there is one)
// and the collision boxes.
bool ReadPrimitives(CPFileReader& reader, CPGameObject& object, CPPhysicData* physics)
{
    const int32_t count = reader.ReadInt();
    if (reader.ReadPastEnd() || !meshdata::Fits(reader, count, kPrimitiveBytes))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        const Primitive p = ReadPrimitive(reader);
        // Kind 0 gives a collision box even without physics data, while kind 1 gives physics
        // geometry only and never a collision box. A record of another kind is read and dropped,
        // which keeps the cursor on the next record.
        if (p.kind == 0)
        {
            if (physics)
                physics->AddBoxGeometry({p.position.x, p.position.y, p.position.z + p.height / 2},
                                        p.rotation, p.width, p.height, p.depth, p.mass);
            object.GetCollisionBoxes().push_back(PrimitiveBox(p));
        }
        else if (p.kind == 1 && physics)
            physics->AddCylinderGeometry(p.position, Opposite(p.rotation), p.diameter, p.height,
                                         p.mass);
    }
    return true;
}

// A negative count is checked as 0 and handed back unchanged; the callers' loops then run no
// times, so it means no children. A count too large for the bytes left fails here, before any
// child is read.
bool ReadChildCount(CPFileReader& reader, int32_t minNode, int32_t& count)
{
    count = reader.ReadInt();
    return !reader.ReadPastEnd() && meshdata::Fits(reader, std::max(count, 0), minNode);
}

// The end of an animated node after its clip: its primitives, read past, then its child count.
bool SkipPrimitivesThenCountChildren(CPFileReader& reader, int32_t& count)
{
    const int32_t primitives = reader.ReadInt();
    // The product is widened to 64 bits because a corrupt count could overflow 32: 50,000,000
    // records of 52 bytes are 2,600,000,000, above the int32_t limit of 2,147,483,647.
    return !reader.ReadPastEnd() &&
           meshdata::Skip(reader, int64_t{primitives} * kPrimitiveBytes) &&
           ReadChildCount(reader, kMinAnimatedNode, count);
}

bool IndicesInRange(const std::vector<uint16_t>& indices, size_t vertexCount)
{
    // With 4 vertices, index 3 passes and index 4 fails. An empty index list passes even when
    // there are no vertices.
    return std::all_of(indices.begin(), indices.end(),
                       [vertexCount](uint16_t index) { return index < vertexCount; });
}

// Reads the vertices and indices of a mesh node into a new render object of the object.
// An index past the vertices would make every draw of the node read outside them, and a node
// cut short would leave the rest of the file read from the wrong place: either refuses the
// whole mesh.
CPRenderObject* ReadGeometry(CPFileReader& reader, CPGameObject& object, uint32_t colour,
                             CPPointBounds* bounds)
{
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;
    if (!meshdata::ReadVertices(reader, vertices, colour) ||
        !meshdata::ReadIndices(reader, indices) || !IndicesInRange(indices, vertices.size()))
        return nullptr;
    // The bounds must be gathered before SetGeometry, since the vertices are moved away there.
    // Plain nodes pass null and gather none.
    if (bounds)
        for (const CPVertex& v : vertices)
            bounds->Add(v.position);
    // Created only after every check has passed, so the failing return above has no render object
    // to delete.
    auto* renderObject = new CPRenderObject(&object);
    renderObject->SetGeometry(std::move(vertices), std::move(indices));
    object.SetDrawable(renderObject, CPGameObject::kMeshNode);
    return renderObject;
}

// The named-matrix trailer: read whole, applied to nothing.
void SkipTrailer(CPFileReader& reader)
{
    // A count that cannot fit ends the skipping early. That costs nothing, because ReadMeshFile
    // reads no more from the file after the trailer.
    const int32_t count = reader.ReadInt();
    if (reader.ReadPastEnd() || !meshdata::Fits(reader, count, 4 + 48))
        return;
    for (int32_t i = 0; i < count && !reader.ReadPastEnd(); ++i)
    {
        reader.ReadString();
        meshdata::Skip(reader, 48);
    }
}

// Counts how deep the node readers have recursed while one of them runs.
struct DepthGuard
{
    // The increment works on the caller's counter and the reference binds to that same counter, so
    // the destructor undoes it on every return path. Guards are made after the depth test, so a
    // refused node changes nothing.
    explicit DepthGuard(int32_t& d) : depth(++d) {}
    ~DepthGuard() { --depth; }
    int32_t& depth;
};

// Deletes a tree that is not to be handed out.
CPRef Discard(CPGameObject* object)
{
    DeleteObjectTree(object);
    return CPRef();
}
} // namespace

CPRef CPResourceLoader::ReadMeshFile(const std::string& fileName, bool p3d,
                                     const std::string& descriptionName, SectionMap& sections,
                                     int32_t typeBase)
{
    CPFileReader file("Data\\Meshes\\" + fileName);
    if (LoadFile(file) < 0)
    {
        GetErrorLog()->Write(0, "Could not read the mesh Data\\Meshes\\" + fileName);
        return CPRef();
    }
    file.ReadInt();
    const int32_t count = file.ReadInt();
    // The count is tested against the smallest node of the format being read, before anything is
    // built. A negative count is tested as 0.
    if (file.ReadPastEnd() ||
        !meshdata::Fits(file, std::max(count, 0), p3d ? kMinP3dNode : kMinPlainNode))
    {
        GetErrorLog()->Write(0, "The mesh Data\\Meshes\\" + fileName + " is cut short");
        return CPRef();
    }

    CPGameObject* root = nullptr;
    // A single node becomes the root itself. Any other count gets a group as root, and a count of
    // 0 or less leaves that group empty.
    if (count == 1)
    {
        root = (p3d ? LoadMeshNode(file, sections, typeBase)
                    : LoadMeshNodeOld(file, sections, typeBase))
                   .As<CPGameObject>();
        if (!root)
            return CPRef();
    }
    else
    {
        root = new CPGameObject(descriptionName);
        root->SetDrawable(nullptr, CPGameObject::kGroup);
        // Nodes read before the failing one already hang under the group, so discarding the group
        // is enough.
        if (!AddMeshNodes(root, file, sections, typeBase, p3d, count))
            return Discard(root);
    }
    root->SetResourceName(descriptionName);
    if (!file.IsAtEnd())
    {
        SkipTrailer(file);
        root->UpdateTransforms();
    }
    return root;
}

CPRef CPResourceLoader::ReadAnimatedFiles(const std::vector<ClipFile>& clipFiles,
                                          const std::string& descriptionName, SectionMap& sections,
                                          int32_t typeBase)
{
    CPGameObject* root = nullptr;
    for (const ClipFile& clipFile : clipFiles)
    {
        // Must be set before any node is read, because the node readers build their cache keys
        // from it: node "arm" in file "walk" is looked up as "arm&walk".
        animationFileName = clipFile.fileName;
        CPFileReader file("Data\\Meshes\\" + animationFileName);
        if (LoadFile(file) < 0)
            continue;
        file.ReadInt();
        file.ReadInt();
        if (!root)
        {
            // When this file gives no tree, root stays null and the next file is tried as the one
            // that builds it.
            root = LoadAnimatedNode(file, sections, typeBase, clipFile.clipName).As<CPGameObject>();
            if (!root)
                continue;
            root->SetResourceName(descriptionName);
        }
        else
        {
            // Steps over the root node's name, since AddNodeAnimation expects the cursor just
            // after a name. The file's root clip therefore goes to the tree's root whatever name
            // the file gives it; only the nodes below are matched by name.
            meshdata::Skip(file, kNameBytes);
            // A corrupt further file adds what it could; the tree stays whole.
            AddNodeAnimation(root, file, clipFile.clipName);
        }
        root->UpdateTransforms();
    }
    return root;
}

// Takes over the object: on failure it is deleted here, so callers must not touch it after this
// call.
CPRef CPResourceLoader::ReadMeshChildren(CPGameObject* object, CPFileReader& reader,
                                         SectionMap& sections, int32_t typeBase, bool p3d)
{
    int32_t count = 0;
    if (!ReadChildCount(reader, p3d ? kMinP3dNode : kMinPlainNode, count))
        return Discard(object);
    if (!AddMeshNodes(object, reader, sections, typeBase, p3d, count))
        return Discard(object);
    // Comes last because ApplySection sets the material on the drawable and gives part animations
    // to the objects collected from this part, so geometry and children must already be in place.
    ApplySection(object, PartSection(sections, object->GetName()), typeBase);
    return object;
}

bool CPResourceLoader::AddMeshNodes(CPGameObject* parent, CPFileReader& reader,
                                    SectionMap& sections, int32_t typeBase, bool p3d,
                                    int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        CPRef child = p3d ? LoadMeshNode(reader, sections, typeBase)
                          : LoadMeshNodeOld(reader, sections, typeBase);
        // Children added so far stay on the parent, and the caller has to discard the parent to
        // release them.
        if (!child.IsValid())
            return false;
        parent->AddChild(child);
    }
    return true;
}

CPRef CPResourceLoader::LoadMeshNode(CPFileReader& reader, SectionMap& sections, int32_t typeBase)
{
    if (nodeDepth >= kMaxNodeDepth)
        return CPRef();
    const DepthGuard depth(nodeDepth);

    reader.ReadInt();
    const std::string name = ReadName(reader);
    const plat::Vector3 position = ReadVector(reader);
    const plat::Quaternion rotation = ReadQuaternion(reader);
    const Primitive body = ReadPrimitive(reader);
    // Tested before anything is allocated, so a plain null return is enough here. Once the object
    // exists, each failure has to go through Discard.
    if (reader.ReadPastEnd())
        return CPRef();

    auto* object = new CPGameObject(name);
    auto* physics = new CPPhysicData(object);
    // Only the sizes and the mass of the body record are used; its kind, position, rotation and
    // diameter are read to keep the cursor in step.
    physics->SetBoxMass(body.width, body.height, body.depth, body.mass);
    object->SetPhysicData(physics);
    object->SetPosition(position);
    object->SetRotation(Opposite(rotation));

    CPPointBounds bounds;
    if (!ReadGeometry(reader, *object, vertexColour, &bounds))
        return Discard(object);
    // Needs the bounds that ReadGeometry has just filled from the vertices, so it cannot move
    // above that call.
    object->CopyNodeTransform(bounds.ToBox());
    if (!ReadPrimitives(reader, *object, physics))
        return Discard(object);
    return ReadMeshChildren(object, reader, sections, typeBase, true);
}

CPRef CPResourceLoader::LoadMeshNodeOld(CPFileReader& reader, SectionMap& sections,
                                        int32_t typeBase)
{
    if (nodeDepth >= kMaxNodeDepth)
        return CPRef();
    const DepthGuard depth(nodeDepth);

    reader.ReadInt();
    const std::string name = ReadName(reader);
    if (reader.ReadPastEnd())
        return CPRef();
    auto* object = new CPGameObject(name);
    // Plain nodes carry no position, rotation or body record, so no physics data is made and no
    // bounds are asked for.
    if (!ReadGeometry(reader, *object, vertexColour, nullptr))
        return Discard(object);

    const int32_t boxes = reader.ReadInt();
    if (reader.ReadPastEnd() || !meshdata::Fits(reader, boxes, kPlainBoxBytes))
        return Discard(object);
    object->GetCollisionBoxes().reserve(static_cast<size_t>(boxes));
    for (int32_t i = 0; i < boxes; ++i)
    {
        const plat::Vector3 centre = ReadVector(reader);
        reader.ReadInt();
        const plat::Vector3 halfExtents = ReadVector(reader);
        // The centre (12 bytes), the integer (4) and the half extents (12) make 28 of the record's
        // 96 bytes; the other 68 are passed over.
        meshdata::Skip(reader, kPlainBoxBytes - 28);
        object->GetCollisionBoxes().emplace_back(centre, halfExtents);
    }
    return ReadMeshChildren(object, reader, sections, typeBase, false);
}

CPRef CPResourceLoader::LoadAnimatedNode(CPFileReader& reader, SectionMap& sections,
                                         int32_t typeBase, const std::string& clipName)
{
    CPAnimationCache* cache = GetAnimationCache();
    if (nodeDepth >= kMaxNodeDepth || !cache)
        return CPRef();
    const DepthGuard depth(nodeDepth);

    const std::string name = ReadName(reader);
    meshdata::Skip(reader, 28);
    const Primitive body = ReadPrimitive(reader);
    const Primitive boxRecord = ReadPrimitive(reader);
    if (reader.ReadPastEnd())
        return CPRef();

    auto* object = new CPGameObject(name);
    CPPhysicData* physics = nullptr;
    // A body without positive mass gets no physics data. ReadPrimitives then receives null and
    // still fills the collision boxes.
    if (body.mass > 0.0f)
    {
        physics = new CPPhysicData(object);
        physics->SetBoxMass(body.width, body.height, body.depth, body.mass);
        object->SetPhysicData(physics);
    }
    auto* animated = new CPAnimatedObject;
    animated->SetOwner(object);
    object->SetDrawable(animated, CPGameObject::kAnimatedMesh);

    // The primitives are read from wherever this call leaves the cursor, so it has to end just
    // past the clip's block. The file name in the key keeps clips of equally named nodes in
    // different files apart.
    CPRef clip = cache->GetAnimation(name + "&" + animationFileName, reader, vertexColour);
    if (!clip.IsValid())
        return Discard(object);
    animated->AddAnimation(clipName, clip);
    // The stored box is used only when its record has a positive mass; otherwise the clip's own
    // box stands in.
    object->CopyNodeTransform(boxRecord.mass > 0.0f ? PrimitiveBox(boxRecord)
                                                    : clip.As<CPAnimation>()->GetBox());
    if (!ReadPrimitives(reader, *object, physics))
        return Discard(object);

    int32_t count = 0;
    if (!ReadChildCount(reader, kMinAnimatedNode, count))
        return Discard(object);
    for (int32_t i = 0; i < count; ++i)
    {
        CPRef child = LoadAnimatedNode(reader, sections, typeBase, clipName);
        if (!child.IsValid())
            return Discard(object);
        object->AddChild(child);
    }
    ApplySection(object, PartSection(sections, name), typeBase);
    return object;
}

bool CPResourceLoader::SkipAnimatedNode(CPFileReader& reader)
{
    int32_t count = 0;
    // The tests run left to right in file order, starting just after the node's name: the fixed
    // records, the clip, the primitives, then the child count. Reordering them would misread the
    // file.
    if (!meshdata::Skip(reader, 28 + 2 * kPrimitiveBytes) || !CPAnimation::SkipBlock(reader) ||
        !SkipPrimitivesThenCountChildren(reader, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!meshdata::Skip(reader, kNameBytes) || !SkipAnimatedNode(reader))
            return false;
    return true;
}

bool CPResourceLoader::AddNodeAnimation(CPGameObject* node, CPFileReader& reader,
                                        const std::string& clipName)
{
    CPAnimationCache* cache = GetAnimationCache();
    auto* animated = node ? dynamic_cast<CPAnimatedObject*>(node->GetDrawable().Get()) : nullptr;
    // A node the first file did not make is read past whole, so the rest stays aligned.
    if (!animated || !cache || nodeDepth >= kMaxNodeDepth)
        return nodeDepth < kMaxNodeDepth && SkipAnimatedNode(reader);
    const DepthGuard depth(nodeDepth);

    // The body and box records of a later file are passed over, so the tree keeps the physics and
    // box it got from the file that built it.
    if (!meshdata::Skip(reader, 28 + 2 * kPrimitiveBytes))
        return false;
    CPRef clip =
        cache->GetAnimation(node->GetName() + "&" + animationFileName, reader, vertexColour);
    if (!clip.IsValid())
        return false;
    // Added before the children are read, so a failure further down leaves this clip, and those of
    // nodes already done, in the tree.
    animated->AddAnimation(clipName, clip);
    int32_t count = 0;
    if (!SkipPrimitivesThenCountChildren(reader, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        char field[kNameBytes] = {};
        reader.Read(field, kNameBytes);
        // Looked up as stored: the tree's names were lower-cased by the first file.
        const char* first = field;
        const std::string childName(first, std::find(first, first + kNameBytes, '\0'));
        // A name the tree lacks gives a null node, which sends the call down the skipping path, so
        // its whole subtree is consumed and the next sibling is still read from the right place.
        if (!AddNodeAnimation(node->FindPart(childName).As<CPGameObject>(), reader, clipName))
            return false;
    }
    return true;
}
