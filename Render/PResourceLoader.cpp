#include "Render/PResourceLoader.h"

#include "Render/PAnimatedObject.h"
#include "Render/PAnimationCache.h"
#include "Render/PLight.h"
#include "Render/PMeshData.h"
#include "Render/PParticleSystem.h"
#include "Render/PRenderObject.h"
#include "Render/PSprite.h"
#include "core/PDator.h"
#include "core/PErrorLog.h"
#include "core/PFileReader.h"
#include "core/PGameObject.h"
#include "core/PLexer.h"
#include "core/PPointBounds.h"
#include "core/PSettings.h"
#include "core/PStringUtil.h"
#include "core/PTokenizer.h"
#include "game/PPhysicData.h"

#include <algorithm>
#include <charconv>

namespace
{
CPResourceLoader* resourceLoader = nullptr;

constexpr int32_t kNameBytes = 260;
constexpr int32_t kPrimitiveBytes = 52;
constexpr int32_t kPlainBoxBytes = 96;
// The smallest node records, so a child count can be checked before it is trusted.
constexpr int32_t kMinP3dNode = 4 + kNameBytes + 12 + 16 + kPrimitiveBytes + 16;
constexpr int32_t kMinPlainNode = 4 + kNameBytes + 16;
constexpr int32_t kMinAnimatedNode = kNameBytes + 28 + 2 * kPrimitiveBytes + 8 + 8;
// Deeper trees are corrupt: no model nests that far, and the readers recurse.
constexpr int32_t kMaxNodeDepth = 128;
constexpr size_t kMaxDescriptionDepth = 16;
const char* const kFallback = "wrong.rdf";

std::vector<std::string> Split(const std::string& text, const char* delimiter)
{
    std::vector<std::string> fields;
    CPTokenizer tokens(text, delimiter, true);
    std::string field;
    while (tokens.NextToken(field))
        fields.push_back(field);
    return fields;
}

std::string Field(const std::vector<std::string>& fields, size_t index)
{
    return index < fields.size() ? fields[index] : std::string();
}

float Number(const std::vector<std::string>& fields, size_t index)
{
    return ParseFloat(Field(fields, index));
}

std::string Lower(std::string text)
{
    ToLower(text);
    return text;
}

std::string ReadName(CPFileReader& reader)
{
    char field[kNameBytes] = {};
    reader.Read(field, kNameBytes);
    const char* end = std::find(field, field + kNameBytes, '\0');
    return Lower(std::string(static_cast<const char*>(field), end));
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
    box.localMatrix = plat::MatrixRotationQuaternion(Opposite(p.rotation)) *
                      plat::MatrixTranslation(p.position.x, p.position.y,
                                              p.position.z + p.height / 2);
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

bool ReadChildCount(CPFileReader& reader, int32_t minNode, int32_t& count)
{
    count = reader.ReadInt();
    return !reader.ReadPastEnd() && meshdata::Fits(reader, std::max(count, 0), minNode);
}

bool IndicesInRange(const std::vector<uint16_t>& indices, size_t vertexCount)
{
    return std::all_of(indices.begin(), indices.end(),
                       [vertexCount](uint16_t index) { return index < vertexCount; });
}

// Reads the vertices and indices of a mesh node into a new render object of the object.
CPRenderObject* ReadGeometry(CPFileReader& reader, CPGameObject& object, uint32_t colour,
                             CPPointBounds* bounds)
{
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;
    if (!meshdata::ReadVertices(reader, vertices, colour) ||
        !meshdata::ReadIndices(reader, indices) || !IndicesInRange(indices, vertices.size()))
        return nullptr;
    if (bounds)
        for (const CPVertex& v : vertices)
            bounds->Add(v.position);
    auto* renderObject = new CPRenderObject(&object);
    renderObject->SetGeometry(std::move(vertices), std::move(indices));
    object.SetDrawable(renderObject, CPGameObject::kMeshNode);
    return renderObject;
}

// The named-matrix trailer: read whole, applied to nothing.
void SkipTrailer(CPFileReader& reader)
{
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

// A part's section; a part the description names no section for gets the empty one.
const CPResourceLoader::Section& PartSection(const CPResourceLoader::SectionMap& sections,
                                             const std::string& part)
{
    static const CPResourceLoader::Section kNoSection;
    const auto found = sections.find(part);
    return found == sections.end() ? kNoSection : found->second;
}

uint32_t ParseHex(const std::string& text)
{
    uint32_t value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X'))
        first += 2;
    std::from_chars(first, last, value, 16);
    return value;
}
} // namespace

CPResourceLoader* GetResourceLoader()
{
    return resourceLoader;
}

void SetResourceLoader(CPResourceLoader* loader)
{
    resourceLoader = loader;
}

// A file read while a batch is open, with what its load answered.
struct CPResourceLoader::KeptFile
{
    CPFileReader reader;
    int32_t result = 0;
};

CPResourceLoader::CPResourceLoader() = default;
CPResourceLoader::~CPResourceLoader() = default;

CPResourceLoader::Batch::Batch(CPResourceLoader* batchLoader) : loader(batchLoader)
{
    if (loader)
        ++loader->openBatches;
}

CPResourceLoader::Batch::~Batch()
{
    if (loader && --loader->openBatches == 0)
        loader->keptFiles.clear();
}

int32_t CPResourceLoader::LoadFile(CPFileReader& file)
{
    if (openBatches == 0)
        return file.Load();
    auto found = keptFiles.find(file.GetFileName());
    if (found == keptFiles.end())
    {
        CPFileReader reader(file.GetFileName());
        const int32_t result = reader.Load();
        found = keptFiles.emplace(file.GetFileName(), KeptFile{std::move(reader), result}).first;
    }
    return file.LoadFrom(found->second.reader, found->second.result);
}

// What one description file holds once it is read.
struct CPResourceLoader::Description
{
    std::string name;
    int32_t typeBase = 0;
    std::string model;
    SectionMap sections;
    std::vector<std::string> sprites, lods, lights, lineKeyPoints, particleSystems;
    std::string lineColour, description, shadowTextures;
};

CPRef CPResourceLoader::LoadDescription(const std::string& name, int32_t typeBase)
{
    const std::string key = Lower(name);
    // A chain of levels of detail that leads back to a description being loaded would
    // load without end.
    if (loading.size() >= kMaxDescriptionDepth ||
        std::find(loading.begin(), loading.end(), key) != loading.end())
        return CPRef();

    CPFileReader file("Data\\Meshes\\" + name);
    if (LoadFile(file) < 0)
    {
        GetErrorLog()->Write(0, "Could not read the description Data\\Meshes\\" + name);
        SetShadowTexturesActive(false);
        if (key == kFallback)
            return CPRef();
        return LoadDescription(kFallback, typeBase);
    }
    loading.push_back(key);
    CPRef root = LoadReadDescription(name, typeBase, file);
    loading.pop_back();
    SetShadowTexturesActive(false);
    return root;
}

CPRef CPResourceLoader::LoadReadDescription(const std::string& name, int32_t typeBase,
                                            CPFileReader& file)
{
    Description d;
    d.name = name;
    d.typeBase = typeBase;

    CPLexer lexer(file.GetData(), file.GetLength());
    if (lexer.NextLine())
    {
        // The first line is taken as it stands, also when it looks like a section.
        std::string first(lexer.GetLine());
        if (!lexer.IsValueLine())
            first = "[" + first + "]";
        d.model = Field(Split(first, "="), 1);
    }

    Section* current = nullptr;
    while (lexer.NextLine())
    {
        if (!lexer.IsValueLine())
        {
            current = &d.sections[Lower(std::string(lexer.GetLine()))];
            continue;
        }
        const std::vector<std::string> fields = Split(std::string(lexer.GetLine()), "=");
        const std::string key = Lower(Field(fields, 0));
        std::string value = Lower(Field(fields, 1));
        if (key == "sprite")
            d.sprites.push_back(value);
        else if (key == "lod")
            d.lods.push_back(value);
        else if (key == "light")
            d.lights.push_back(value);
        else if (key == "linekeypoint")
            d.lineKeyPoints.push_back(value);
        else if (key == "psystem")
            d.particleSystems.push_back(value);
        else if (key == "linecolor")
            d.lineColour = value;
        else if (key == "description")
            d.description = value;
        else if (key == "shadowtextures")
            d.shadowTextures = value;
        else if (current)
            (*current)[key] = value;
    }

    if (!d.shadowTextures.empty())
    {
        const std::vector<std::string> fields = Split(d.shadowTextures, ",");
        shadowTextureFolder = Field(fields, 0);
        shadowTextureSuffix = Field(fields, 1);
        shadowEffectSuffix = Field(fields, 2);
        shadowTexturesActive = true;
    }

    CPRef root;
    const std::vector<std::string> parts = Split(d.model, ";");
    if (!parts.empty() && parts[0] == "anim")
        root = LoadAnimModel(d);
    else if (d.model == "empty")
    {
        auto* group = new CPGameObject(d.model);
        group->SetDrawable(nullptr, CPGameObject::kGroup);
        AddSprites(d, group, false);
        root = group;
    }
    else
        root = LoadMeshModel(d);

    auto* object = root.As<CPGameObject>();
    if (object && !d.description.empty())
    {
        object->SetDescriptionName(d.description);
        if (!object->LoadDescription())
            GetErrorLog()->Write(0, "Could not read the description Data\\Descriptions\\" +
                                        d.description);
    }
    return root;
}

CPRef CPResourceLoader::LoadMeshModel(Description& d)
{
    const bool p3d = d.model.size() >= 3 && Lower(d.model.substr(d.model.size() - 3)) == "p3d";
    meshName = Lower(d.model);

    CPFileReader file("Data\\Meshes\\" + d.model);
    if (LoadFile(file) < 0)
    {
        GetErrorLog()->Write(0, "Could not read the mesh Data\\Meshes\\" + d.model);
        return CPRef();
    }
    file.ReadInt();
    const int32_t count = file.ReadInt();
    if (file.ReadPastEnd() ||
        !meshdata::Fits(file, std::max(count, 0), p3d ? kMinP3dNode : kMinPlainNode))
    {
        GetErrorLog()->Write(0, "The mesh Data\\Meshes\\" + d.model + " is cut short");
        return CPRef();
    }

    CPGameObject* root = nullptr;
    if (count == 1)
    {
        root = (p3d ? LoadMeshNode(file, d.sections, d.typeBase)
                    : LoadMeshNodeOld(file, d.sections, d.typeBase))
                   .As<CPGameObject>();
        if (!root)
            return CPRef();
    }
    else
    {
        root = new CPGameObject(d.name);
        root->SetDrawable(nullptr, CPGameObject::kGroup);
        for (int32_t i = 0; i < count; ++i)
        {
            CPRef node = p3d ? LoadMeshNode(file, d.sections, d.typeBase)
                             : LoadMeshNodeOld(file, d.sections, d.typeBase);
            if (!node.IsValid())
                return Discard(root);
            root->AddChild(node);
        }
    }
    root->SetResourceName(d.name);
    if (!file.IsAtEnd())
    {
        SkipTrailer(file);
        root->UpdateTransforms();
    }

    for (const std::string& point : d.lineKeyPoints)
    {
        const std::vector<std::string> f = Split(point, ",");
        root->GetLineKeyPoints().push_back({Number(f, 0), Number(f, 1), Number(f, 2)});
    }
    if (!d.lineColour.empty())
        root->SetLineColour(ParseHex(d.lineColour));
    AddSprites(d, root, false);
    AddLights(d, root);
    AddLods(d, root);
    AddParticleSystems(d, root);
    return root;
}

CPRef CPResourceLoader::LoadAnimModel(Description& d)
{
    const std::vector<std::string> pairs = Split(d.model, ";");
    CPGameObject* root = nullptr;
    for (size_t i = 1; i < pairs.size(); ++i)
    {
        const std::vector<std::string> pair = Split(pairs[i], ",");
        const std::string clipName = Field(pair, 0);
        animationFileName = Field(pair, 1);
        CPFileReader file("Data\\Meshes\\" + animationFileName);
        if (LoadFile(file) < 0)
            continue;
        file.ReadInt();
        file.ReadInt();
        if (!root)
        {
            root = LoadAnimatedNode(file, d.sections, d.typeBase, clipName).As<CPGameObject>();
            if (!root)
                continue;
            root->SetResourceName(d.name);
        }
        else
        {
            meshdata::Skip(file, kNameBytes);
            // A corrupt further file adds what it could; the tree stays whole.
            AddNodeAnimation(root, file, clipName);
        }
        root->UpdateTransforms();
    }
    if (!root)
        return CPRef();
    AddLods(d, root);
    AddSprites(d, root, true);
    return root;
}

void CPResourceLoader::AddSprites(Description& d, CPGameObject* root, bool shortForm)
{
    const bool anim = shortForm;
    const bool mesh = !shortForm && d.model != "empty";
    for (const std::string& entry : d.sprites)
    {
        const std::vector<std::string> f = Split(entry, ",");
        const std::string name = Field(f, 0);
        const float size = Number(f, 4);
        auto* object = new CPGameObject(name);
        auto* sprite = new CPSprite(size);
        sprite->SetOwner(object);
        object->SetDrawable(sprite, CPGameObject::kSprite);
        object->SetCastsShadowTree(false);
        if (mesh)
            object->SetStaticTree(false);
        else
        {
            if (anim)
                object->SetStaticTree(false);
            object->CopyNodeTransform(CPBoundingBox({}, {size, size, size}));
        }
        if (!shortForm && !Field(f, 9).empty())
            sprite->SetDirection({Number(f, 6), Number(f, 7), Number(f, 8)}, Number(f, 9));
        object->SetPosition({Number(f, 1), Number(f, 2), Number(f, 3)});
        ApplySection(object, PartSection(d.sections, name), d.typeBase);

        const std::string parent = Field(f, 5);
        CPGameObject* attachTo = nullptr;
        if (anim)
            attachTo = root->GetName() == parent ? root : root->FindChild(parent).As<CPGameObject>();
        else if (parent.empty())
            attachTo = root;
        else if (CPGameObject* found = root->FindChild(parent).As<CPGameObject>())
            attachTo = found;
        else
            attachTo = root;
        if (attachTo)
            attachTo->AddChild(object);
        else
            DeleteObjectTree(object);
    }
}

void CPResourceLoader::AddLights(Description& d, CPGameObject* root)
{
    for (const std::string& entry : d.lights)
    {
        const std::vector<std::string> f = Split(entry, ",");
        const std::string parent = Field(f, 1);
        CPGameObject* attachTo =
            root->GetName() == parent ? root : root->FindChild(parent).As<CPGameObject>();
        if (!attachTo)
            continue;
        auto* object = new CPGameObject(Field(f, 0));
        auto* light = new CPLight;
        light->SetOwner(object);
        object->SetDrawable(light, CPGameObject::kLight);
        object->SetCastsShadowTree(false);
        plat::Light& record = light->GetRecord();
        record.type = plat::LightType::Point;
        const float r = Number(f, 6), g = Number(f, 7), b = Number(f, 8);
        for (plat::Color* colour : {&record.diffuse, &record.specular, &record.ambient})
        {
            colour->r = r;
            colour->g = g;
            colour->b = b;
        }
        record.range = Number(f, 10);
        record.attenuation0 = 0.0f;
        record.attenuation1 = Number(f, 9);
        record.attenuation2 = 0.0f;
        object->CopyNodeTransform(CPBoundingBox({}, {record.range, record.range, record.range}));
        object->SetPosition({Number(f, 3), Number(f, 4), Number(f, 5)});
        attachTo->AddChild(object);
    }
}

void CPResourceLoader::AddParticleSystems(Description& d, CPGameObject* root)
{
    for (const std::string& entry : d.particleSystems)
    {
        const std::vector<std::string> f = Split(entry, ",");
        const std::string name = Field(f, 0);
        if (cfg::weather == 0 && (name == "snow" || name == "snow2" || name == "snow3"))
            continue;
        const std::string parent = Field(f, 1);
        CPGameObject* attachTo =
            root->GetName() == parent ? root : root->FindPart(parent).As<CPGameObject>();
        if (!attachTo)
            continue;
        auto* object = new CPGameObject(name);
        const std::vector<std::string> emitters(f.begin() + std::min<size_t>(6, f.size()), f.end());
        auto* system = new CPParticleSystem(object, emitters);
        system->SetInterval(Number(f, 5));
        object->SetDrawable(system, CPGameObject::kParticleSystem);
        object->SetCastsShadowTree(false);
        object->CopyNodeTransform(CPBoundingBox({}, {0.5f, 0.5f, 0.5f}));
        object->SetPosition({Number(f, 2), Number(f, 3), Number(f, 4)});
        attachTo->AddChild(object);
    }
}

void CPResourceLoader::AddLods(Description& d, CPGameObject* root)
{
    root->AddLod(root, 0);
    for (const std::string& entry : d.lods)
    {
        const std::vector<std::string> f = Split(entry, ",");
        const std::string model = Field(f, 0);
        CPRef lod = model == "null" ? CPRef() : LoadDescription(model, d.typeBase);
        root->AddLod(lod, ParseInt(Field(f, 1)));
    }
}

CPRef CPResourceLoader::ReadMeshChildren(CPGameObject* object, CPFileReader& reader,
                                         SectionMap& sections, int32_t typeBase, bool p3d)
{
    int32_t count = 0;
    if (!ReadChildCount(reader, p3d ? kMinP3dNode : kMinPlainNode, count))
        return Discard(object);
    for (int32_t i = 0; i < count; ++i)
    {
        CPRef child = p3d ? LoadMeshNode(reader, sections, typeBase)
                          : LoadMeshNodeOld(reader, sections, typeBase);
        if (!child.IsValid())
            return Discard(object);
        object->AddChild(child);
    }
    ApplySection(object, PartSection(sections, object->GetName()), typeBase);
    return object;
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
    if (reader.ReadPastEnd())
        return CPRef();

    auto* object = new CPGameObject(name);
    auto* physics = new CPPhysicData(object);
    physics->SetBoxMass(body.width, body.height, body.depth, body.mass);
    object->SetPhysicData(physics);
    object->SetPosition(position);
    object->SetRotation(Opposite(rotation));

    CPPointBounds bounds;
    if (!ReadGeometry(reader, *object, vertexColour, &bounds))
        return Discard(object);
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
    if (!ReadGeometry(reader, *object, vertexColour, nullptr))
        return Discard(object);

    const int32_t boxes = reader.ReadInt();
    if (reader.ReadPastEnd() || !meshdata::Fits(reader, boxes, kPlainBoxBytes))
        return Discard(object);
    for (int32_t i = 0; i < boxes; ++i)
    {
        const plat::Vector3 centre = ReadVector(reader);
        reader.ReadInt();
        const plat::Vector3 halfExtents = ReadVector(reader);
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
    if (body.mass > 0.0f)
    {
        physics = new CPPhysicData(object);
        physics->SetBoxMass(body.width, body.height, body.depth, body.mass);
        object->SetPhysicData(physics);
    }
    auto* animated = new CPAnimatedObject;
    animated->SetOwner(object);
    object->SetDrawable(animated, CPGameObject::kAnimatedMesh);

    CPRef clip = cache->GetAnimation(name + "&" + animationFileName, reader, vertexColour);
    if (!clip.IsValid())
        return Discard(object);
    animated->AddAnimation(clipName, clip);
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
    if (!meshdata::Skip(reader, 28 + 2 * kPrimitiveBytes) || !CPAnimation::SkipBlock(reader))
        return false;
    const int32_t primitives = reader.ReadInt();
    if (reader.ReadPastEnd() || !meshdata::Skip(reader, int64_t{primitives} * kPrimitiveBytes))
        return false;
    int32_t count = 0;
    if (!ReadChildCount(reader, kMinAnimatedNode, count))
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

    if (!meshdata::Skip(reader, 28 + 2 * kPrimitiveBytes))
        return false;
    CPRef clip =
        cache->GetAnimation(node->GetName() + "&" + animationFileName, reader, vertexColour);
    if (!clip.IsValid())
        return false;
    animated->AddAnimation(clipName, clip);
    const int32_t primitives = reader.ReadInt();
    if (reader.ReadPastEnd() || !meshdata::Skip(reader, int64_t{primitives} * kPrimitiveBytes))
        return false;
    int32_t count = 0;
    if (!ReadChildCount(reader, kMinAnimatedNode, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        char field[kNameBytes] = {};
        reader.Read(field, kNameBytes);
        // Looked up as stored: the tree's names were lower-cased by the first file.
        const char* first = field;
        const std::string childName(first, std::find(first, first + kNameBytes, '\0'));
        if (!AddNodeAnimation(node->FindPart(childName).As<CPGameObject>(), reader, clipName))
            return false;
    }
    return true;
}
