// The resource loader's section set-up and part-animation files.
#include "Render/PAnimatedObject.h"
#include "Render/PMaterialManager.h"
#include "Render/PPartAnimation.h"
#include "Render/PRender.h"
#include "Render/PRenderObject.h"
#include "Render/PResourceLoader.h"
#include "Render/PSprite.h"
#include "Render/PVertexEffect.h"
#include "core/PCommandDispatcher.h"
#include "core/PDator.h"
#include "core/PFileReader.h"
#include "core/PGameObject.h"
#include "core/PResult.h"
#include "core/PStringUtil.h"
#include "core/PTokenizer.h"

#include <algorithm>

namespace
{
// The bytes of one key: a duration and twelve matrix values.
constexpr int32_t kKeyBytes = 4 + 48;

const std::string* Find(const CPResourceLoader::Section& section, const char* key)
{
    auto found = section.find(key);
    return found == section.end() ? nullptr : &found->second;
}

std::string Value(const CPResourceLoader::Section& section, const char* key)
{
    const std::string* value = Find(section, key);
    return value ? *value : std::string();
}

std::vector<std::string> SplitSectionValue(const std::string& text, const char* delimiter)
{
    std::vector<std::string> fields;
    CPTokenizer tokens(text, delimiter, true);
    std::string field;
    while (tokens.NextToken(field))
        fields.push_back(field);
    return fields;
}

CPRef Material(int32_t type, const std::string& effect, const std::vector<std::string>& textures)
{
    CPMaterialManager* materials = GetMaterialManager();
    return materials ? materials->GetMaterial(type, effect, textures) : CPRef();
}

// The effect description with its last three characters (the ".fx" of a plain file name)
// replaced by the suffix.
std::string ShadowEffectName(const std::string& effect, const std::string& suffix)
{
    return effect.substr(0, effect.size() >= 3 ? effect.size() - 3 : 0) + suffix;
}

plat::Matrix ReadKeyMatrix(CPFileReader& reader)
{
    plat::Matrix m = plat::Matrix::Identity();
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 4; ++row)
            m.m[row][column] = reader.ReadFloat();
    return m;
}
} // namespace

void CPResourceLoader::ApplySection(CPRef partRef, const Section& section, int32_t typeBase)
{
    auto* part = partRef.As<CPGameObject>();
    if (!part)
        return;

    std::string effect = Value(section, "effectfile");
    std::vector<std::string> textures{Value(section, "texturefile1")};
    for (const char* key : {"texturefile2", "texturefile3", "texturefile4"})
        if (const std::string* texture = Find(section, key))
            textures.push_back(*texture);

    if (shadowTexturesActive)
    {
        const std::string shadowTexture =
            shadowTextureFolder + "\\" + part->GetName() + shadowTextureSuffix;
        if (FileExists("Data\\Textures\\" + shadowTexture))
        {
            const std::string shadowEffect = ShadowEffectName(effect, shadowEffectSuffix);
            if (FileExists("Data\\Effects\\" + shadowEffect))
            {
                textures.push_back(shadowTexture);
                effect = shadowEffect;
            }
        }
    }

    const CPRef material = Material(ParseInt(Value(section, "type")) + typeBase, effect, textures);
    if (part->CastsShadow())
    {
        CPRender* render = GetRenderer();
        part->SetShadowMaterial(effect == "holey.fx" ? Material(16, "holey_shadow.fx", textures)
                                : render             ? render->GetDefaultShadowMaterial()
                                                     : CPRef());
    }

    IPObject* content = part->GetDrawable().Get();
    const int32_t kind = part->GetDrawableKind();
    if (kind == CPGameObject::kMeshNode || kind == CPGameObject::kAnimatedMesh ||
        kind == CPGameObject::kSprite)
        if (auto* drawable = dynamic_cast<IPDrawable*>(content))
            drawable->SetMaterial(material);

    if (const std::string* v = Find(section, "visible"))
        part->SetVisible(ParseInt(*v) != 0);
    if (const std::string* v = Find(section, "shadow"))
        part->SetCastsShadow(ParseInt(*v) != 0);
    if (const std::string* v = Find(section, "param"))
        part->SetParam(*v);
    if (const std::string* v = Find(section, "collision"))
        part->SetCollidable(ParseInt(*v) != 0);
    if (const std::string* v = Find(section, "flametype"))
        part->SetFlameType(ParseInt(*v));

    // "_fire.tga" beside the first texture marks a part that can burn; a part without a
    // first texture looks for the bare "_fire.tga".
    const std::string first = Value(section, "texturefile1");
    const std::string fire = first.substr(0, first.find('.')) + "_fire.tga";
    if (FileExists("Data\\Textures\\" + fire))
        part->SetFlameMaterial(Material(20, "holey.fx", {fire}));

    if (const std::string* receiver = Find(section, "script"))
        if (CPCommandDispatcher* dispatcher = GetCommandDispatcher())
            part->SetCommandReceiver(dispatcher->FindObject(*receiver));

    if (const std::string* effects = Find(section, "vertexeffect"))
    {
        for (const std::string& entry : SplitSectionValue(*effects, ";"))
        {
            const std::vector<std::string> words = SplitSectionValue(entry, " ");
            const std::string keyword = words.empty() ? std::string() : words[0];
            const std::vector<std::string> arguments =
                SplitSectionValue(words.size() > 1 ? words[1] : std::string(), ",");
            std::unique_ptr<IPVertexEffect> made = CreateVertexEffect(keyword, arguments);
            if (!made)
                continue;
            if (auto* mesh = dynamic_cast<CPRenderObject*>(content))
            {
                mesh->AddVertexEffect(std::move(made));
                part->SetStaticTree(false);
            }
            else if (auto* animated = dynamic_cast<CPAnimatedObject*>(content))
            {
                animated->AddVertexEffect(std::move(made));
                part->SetStaticTree(false);
            }
            else if (auto* sprite = dynamic_cast<CPSprite*>(content))
                sprite->AddVertexEffect(std::move(made));
            // Other kinds take no effects: the unique pointer deletes it.
        }
    }
    // A part that a script moves later is filed too: the draw path gives a static mesh whose
    // owner moves a world copy of its own.
    else if (kind == CPGameObject::kMeshNode)
        if (auto* mesh = dynamic_cast<CPRenderObject*>(content); mesh && !mesh->IsStatic())
            mesh->MakeStatic(meshName + part->GetName());

    if (const std::string* animations = Find(section, "animation"))
    {
        std::vector<CPRef> objects;
        part->CollectObjects(objects);
        for (const std::string& entry : SplitSectionValue(*animations, ";"))
        {
            const std::vector<std::string> pair = SplitSectionValue(entry, ",");
            if (pair.size() < 2)
                continue;
            PartAnimationMap tracks;
            LoadPartAnimation(pair[1], tracks);
            for (const CPRef& objectRef : objects)
            {
                auto* object = objectRef.As<CPGameObject>();
                auto found = tracks.find(object->GetName());
                if (found == tracks.end() || !found->second.IsValid())
                    continue;
                // Each part runs its own copy: one process cannot move two parts.
                auto* track = found->second.As<CPPartAnimation>();
                CPRef own = track->GetPart() ? track->CloneFor(object) : found->second;
                own.As<CPPartAnimation>()->SetPart(object);
                object->AddAnimation(pair[0], own);
            }
            for (auto& [name, track] : tracks)
                if (auto* animation = track.As<CPPartAnimation>(); animation && !animation->GetPart())
                    DeleteHeld(track);
        }
    }
}

void CPResourceLoader::LoadPartAnimation(const std::string& fileName, PartAnimationMap& animations)
{
    CPFileReader file("Data\\Animations\\" + fileName);
    if (LoadFile(file) < 0)
        return;
    const int32_t tracks = file.ReadInt();
    for (int32_t t = 0; t < tracks && !file.ReadPastEnd(); ++t)
    {
        std::string name = file.ReadString();
        ToLower(name);
        // A key count below 0 reads no keys: the track is filed without any (it plays
        // nothing) and the next track follows at once. A count beyond the bytes left marks a
        // broken file: taken as it stands, a huge count would read and allocate that many keys
        // of zeros past the data's end (out of a file of a few bytes), and after such a count
        // nothing more stands where the format puts it, so this track and the rest are dropped.
        const int32_t keys = std::max(file.ReadInt(), 0);
        if (file.ReadPastEnd() ||
            static_cast<int64_t>(keys) * kKeyBytes > file.GetLength() - file.GetCursor())
            return;
        std::vector<plat::Matrix> matrices;
        std::vector<float> durations;
        matrices.reserve(static_cast<size_t>(keys));
        durations.reserve(static_cast<size_t>(keys));
        for (int32_t k = 0; k < keys; ++k)
        {
            durations.push_back(file.ReadFloat());
            matrices.push_back(ReadKeyMatrix(file));
        }
        auto* animation = new CPPartAnimation;
        animation->SetKeys(matrices, durations);
        CPRef& entry = animations[name];
        DeleteHeld(entry);
        entry = animation;
    }
}
