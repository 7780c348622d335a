// The resource loader's description walk: reads a description file and builds its model
// (through the mesh-file readers) with the sprites, lights, particle systems and levels of
// detail it lists.
#include "Render/PResourceLoader.h"

#include "Render/PLight.h"
#include "Render/PParticleSystem.h"
#include "Render/PSprite.h"
#include "core/PDator.h"
#include "core/PErrorLog.h"
#include "core/PFileFinder.h"
#include "core/PFileReader.h"
#include "core/PGameObject.h"
#include "core/PLexer.h"
#include "core/PResult.h"
#include "core/PSettings.h"
#include "core/PStringUtil.h"
#include "core/PTokenizer.h"

#include <algorithm>
#include <charconv>

namespace
{
CPResourceLoader* resourceLoader = nullptr;

// Limits how many descriptions can be in progress inside one another; with 16 open, a further one
// is refused.
constexpr size_t kMaxDescriptionDepth = 16;
// Must be lower case, because it is compared with a lowered name.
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
    // Lines may end early: a field that is not there reads as empty text instead of failing.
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

// Where a sprite hangs: an empty parent name means the root, for every kind. A parent
// name not found falls back to the root, except in an animated model, which drops the
// sprite (null).
CPGameObject* SpriteParent(CPGameObject* root, const std::string& parent, bool anim)
{
    if (parent.empty() || (anim && root->GetName() == parent))
        return root;
    if (CPGameObject* found = root->FindChild(parent).As<CPGameObject>())
        return found;
    return anim ? nullptr : root;
}

uint32_t ParseHex(const std::string& text)
{
    uint32_t value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes no 0x prefix for base 16 and would stop after the 0, so it is skipped:
    // "0xff8000" and "ff8000" give the same value. Text without leading hex digits, or too large
    // for 32 bits, leaves 0.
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

const CPResourceLoader::Section& CPResourceLoader::PartSection(const SectionMap& sections,
                                                               const std::string& part)
{
    // One shared empty section answers for every part without its own, so callers get a valid
    // reference and the map is not added to.
    static const Section kNoSection;
    const auto found = sections.find(part);
    return found == sections.end() ? kNoSection : found->second;
}

// A file read while a batch is open, with what its load answered.
struct CPResourceLoader::KeptFile
{
    CPFileReader reader;
    int32_t result = 0;
};

CPResourceLoader::CPResourceLoader() = default;
CPResourceLoader::~CPResourceLoader() = default;

// Batches may nest, and a null loader is allowed and does nothing. The kept files go only when the
// outermost batch ends.
CPResourceLoader::Batch::Batch(CPResourceLoader* batchLoader) : loader(batchLoader)
{
    if (loader)
        ++loader->openBatches;
}

CPResourceLoader::Batch::~Batch()
{
    if (loader && --loader->openBatches == 0)
    {
        loader->keptFiles.clear();
        // The file-existence answers may still serve a description being loaded, so they are
        // dropped only if none is.
        loader->ForgetFilesUnlessLoading();
    }
}

int32_t CPResourceLoader::LoadFile(CPFileReader& file)
{
    // Outside a batch each call reads the disk, so changed files are seen.
    if (openBatches == 0)
        return file.Load();
    auto found = keptFiles.find(file.GetFileName());
    if (found == keptFiles.end())
    {
        CPFileReader reader(file.GetFileName());
        const int32_t result = reader.Load();
        // A failed load is kept with its result as well, so a missing file is tried only once per
        // batch. The key is the name as given; another spelling of the same file is kept
        // separately.
        found = keptFiles.emplace(file.GetFileName(), KeptFile{std::move(reader), result}).first;
    }
    return file.LoadFrom(found->second.reader, found->second.result);
}

bool CPResourceLoader::FileExists(const std::string& pattern)
{
    // Answers are remembered only while a batch or a load is running, because files may appear or
    // vanish between loads. A "not there" is remembered too.
    const bool keep = openBatches > 0 || !loading.empty();
    if (keep)
        if (const auto found = filesFound.find(pattern); found != filesFound.end())
            return found->second;
    CPFileFinder finder(pattern);
    const bool exists = finder.FindFirst() == plat::kOk;
    if (keep)
        filesFound.emplace(pattern, exists);
    return exists;
}

void CPResourceLoader::ForgetFilesUnlessLoading()
{
    // Called both when a batch ends and when a description is finished; whichever comes last finds
    // both conditions met and clears the answers.
    if (openBatches == 0 && loading.empty())
        filesFound.clear();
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

// Loads one description and, through its levels of detail, others inside it. Null means a loop,
// too deep a nesting, a model that could not be built, or a fallback that could not be read
// either.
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
        // The fallback is not replaced by itself, which ends the recursion when it is missing too.
        if (key == kFallback)
            return CPRef();
        return LoadDescription(kFallback, typeBase);
    }
    // The name stays on the list while the model is built, so nested loads can see it, and is
    // removed whatever the result.
    loading.push_back(key);
    CPRef root = LoadReadDescription(name, typeBase, file);
    loading.pop_back();
    ForgetFilesUnlessLoading();
    // The shadow texture setting belongs to one description and must not carry over to the next.
    // Nested loads end here as well, so a parent's setting is gone once its levels of detail are
    // loaded.
    SetShadowTexturesActive(false);
    return root;
}

// Collects every line first and builds afterwards, so apart from the model in the first line the
// order of entries does not matter to the build steps.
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
        // The key of the first line is not checked, and the case of the model text is kept, unlike
        // the values below.
        d.model = Field(Split(first, "="), 1);
    }

    Section* current = nullptr;
    while (lexer.NextLine())
    {
        if (!lexer.IsValueLine())
        {
            // A section name that appears again continues the same section, and a repeated key
            // there takes the later value.
            current = &d.sections[Lower(std::string(lexer.GetLine()))];
            continue;
        }
        const std::vector<std::string> fields = Split(std::string(lexer.GetLine()), "=");
        const std::string key = Lower(Field(fields, 0));
        std::string value = Lower(Field(fields, 1));
        // These keys apply to the whole model even when they stand inside a section, and never
        // reach that section. The list entries add up; for the single values the last one wins.
        // Any other key before the first section is dropped.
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

    // Has to happen before the model is built, as the settings are members of the loader and not
    // passed to the mesh readers.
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
    // The model text picks one of three forms: "anim;..." for an animated model, "empty" for a
    // bare group, anything else for a mesh file. The comparison is case-sensitive, so "Empty"
    // would be taken as a file name.
    if (!parts.empty() && parts[0] == "anim")
        root = LoadAnimModel(d);
    else if (d.model == "empty")
    {
        auto* group = new CPGameObject(d.model);
        group->SetDrawable(nullptr, CPGameObject::kGroup);
        // An empty group takes sprites only; its lights, particle systems and levels of detail are
        // not used.
        AddSprites(d, group, false);
        root = group;
    }
    else
        root = LoadMeshModel(d);

    auto* object = root.As<CPGameObject>();
    if (object && !d.description.empty())
    {
        object->SetDescriptionName(d.description);
        // A description that cannot be read is only logged; the model is still returned.
        if (!object->LoadDescription())
            GetErrorLog()->Write(0, "Could not read the description Data\\Descriptions\\" +
                                        d.description);
    }
    return root;
}

CPRef CPResourceLoader::LoadMeshModel(Description& d)
{
    // The length check keeps the subtraction from wrapping on short names. The ending is lowered,
    // so "CAR.P3D" counts as well.
    const bool p3d = d.model.size() >= 3 && Lower(d.model.substr(d.model.size() - 3)) == "p3d";
    meshName = Lower(d.model);
    CPGameObject* root =
        ReadMeshFile(d.model, p3d, d.name, d.sections, d.typeBase).As<CPGameObject>();
    if (!root)
        return CPRef();

    for (const std::string& point : d.lineKeyPoints)
    {
        const std::vector<std::string> f = Split(point, ",");
        root->GetLineKeyPoints().push_back({Number(f, 0), Number(f, 1), Number(f, 2)});
    }
    if (!d.lineColour.empty())
        root->SetLineColour(ParseHex(d.lineColour));
    AddSprites(d, root, false);
    AddLights(d, root);
    // Loads other descriptions through this same loader, which overwrites meshName and the shadow
    // settings. The root's own mesh must therefore have been read by now.
    AddLods(d, root);
    AddParticleSystems(d, root);
    return root;
}

CPRef CPResourceLoader::LoadAnimModel(Description& d)
{
    std::vector<ClipFile> clipFiles;
    const std::vector<std::string> pairs = Split(d.model, ";");
    // Entry 0 is the word "anim" itself: "anim;a,b;c,d" gives the pairs a, b and c, d.
    for (size_t i = 1; i < pairs.size(); ++i)
    {
        const std::vector<std::string> pair = Split(pairs[i], ",");
        clipFiles.push_back({Field(pair, 0), Field(pair, 1)});
    }
    CPGameObject* root =
        ReadAnimatedFiles(clipFiles, d.name, d.sections, d.typeBase).As<CPGameObject>();
    if (!root)
        return CPRef();
    AddLods(d, root);
    AddSprites(d, root, true);
    return root;
}

// Fields: 0 name, 1 to 3 position, 4 size, 5 parent, 6 to 8 direction, 9 the value passed with the
// direction. "glow,0,1,2,0.5,w0" makes a sprite "glow" of size 0.5 at (0, 1, 2) under "w0".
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
        // The direction is used only when the tenth field is present, and never for animated
        // models.
        if (!shortForm && !Field(f, 9).empty())
            sprite->SetDirection({Number(f, 6), Number(f, 7), Number(f, 8)}, Number(f, 9));
        object->SetPosition({Number(f, 1), Number(f, 2), Number(f, 3)});
        // Section names and sprite names were both lowered while reading, so they match whatever
        // case the file used.
        ApplySection(object, PartSection(d.sections, name), d.typeBase);

        if (CPGameObject* attachTo = SpriteParent(root, Field(f, 5), anim))
            attachTo->AddChild(object);
        else
            DeleteObjectTree(object);
    }
}

// Fields: 0 name, 1 parent, 3 to 5 position, 6 to 8 colour, 9 linear attenuation, 10 range; field
// 2 is not read.
void CPResourceLoader::AddLights(Description& d, CPGameObject* root)
{
    for (const std::string& entry : d.lights)
    {
        const std::vector<std::string> f = Split(entry, ",");
        const std::string parent = Field(f, 1);
        CPGameObject* attachTo =
            root->GetName() == parent ? root : root->FindChild(parent).As<CPGameObject>();
        // Unlike a sprite, a light without a matching parent does not fall back to the root. It is
        // skipped before anything is allocated.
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
        // With the constant and quadratic terms at 0, brightness falls as 1 / (attenuation1 *
        // distance): a value of 0.5 gives half strength at distance 4.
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
        // With weather set to 0, systems with these three names are left out of the model.
        if (cfg::weather == 0 && (name == "snow" || name == "snow2" || name == "snow3"))
            continue;
        const std::string parent = Field(f, 1);
        CPGameObject* attachTo =
            root->GetName() == parent ? root : root->FindPart(parent).As<CPGameObject>();
        if (!attachTo)
            continue;
        auto* object = new CPGameObject(name);
        // Fields from 6 on are the emitters. The minimum keeps the start inside the list: a line
        // of 4 fields gives no emitters instead of an iterator past the end.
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
    // The root is its own level 0, also when the description lists no others.
    root->AddLod(root, 0);
    for (const std::string& entry : d.lods)
    {
        const std::vector<std::string> f = Split(entry, ",");
        const std::string model = Field(f, 0);
        // "null" adds a level without a model on purpose. A description that loops back also
        // arrives as null, while an unreadable one brings the fallback model.
        CPRef lod = model == "null" ? CPRef() : LoadDescription(model, d.typeBase);
        root->AddLod(lod, ParseInt(Field(f, 1)));
    }
}
