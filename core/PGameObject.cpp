#include "core/PGameObject.h"

#include "core/PDrawable.h"
#include "core/PFileReader.h"
#include "core/PGameObjectRefs.h"
#include "core/PObjectList.h"
#include "core/PPhysicBody.h"
#include "core/PProcess.h"
#include "core/PShadowMatrix.h"

#include <algorithm>

namespace
{
// Bounds that hold nothing: they merge away and meet no segment.
CPAxisBox EmptyBounds()
{
    CPAxisBox box;
    box.min = {1000000.0f, 1000000.0f, 1000000.0f};
    box.max = {-1000000.0f, -1000000.0f, -1000000.0f};
    box.UpdateCentre();
    return box;
}
} // namespace

using gameobjectref::AsObject;
using gameobjectref::AsProcess;
using gameobjectref::CheckedObject;

CPGameObject::CPGameObject(const std::string& name)
    : collisionBounds(EmptyBounds()), worldBounds(EmptyBounds()),
      localBox(plat::Vector3{}, plat::Vector3{}), name(name)
{
}

CPGameObject* CPGameObject::NewOfSameKind() const
{
    return new CPGameObject(name);
}

std::vector<CPGameObject*> CutObjectTree(CPGameObject* root)
{
    std::vector<CPRef> refs;
    root->CollectObjects(refs);
    std::vector<CPGameObject*> objects;
    for (const CPRef& ref : refs)
        objects.push_back(ref.As<CPGameObject>());
    refs.clear();
    // The whole tree goes, so its links are cut at once: a child taken out of its parent's
    // lists one by one would search them each time, quadratic in a level's thousands of parts.
    // Only the root's own parent still has to forget it.
    for (CPGameObject* object : objects)
        object->CutChildLinks();
    return objects;
}

void DeleteObjectTree(CPGameObject* root)
{
    if (!root)
        return;
    const std::vector<CPGameObject*> objects = CutObjectTree(root);
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        delete *it;
}

void DeleteObjectTreeAtFrameEnd(CPGameObject* root)
{
    if (!root)
        return;
    const std::vector<CPGameObject*> objects = CutObjectTree(root);
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        PendingObjects().push_back(*it);
}

void CPGameObject::CutChildLinks()
{
    for (const CPRef& child : children)
        if (CPGameObject* object = AsObject(child))
            object->parent = nullptr;
    children.clear();
    childrenByName.clear();
}

CPGameObject::~CPGameObject()
{
    Deactivate();
    if (parent)
        parent->ForgetChild(this);
    for (const CPRef& child : children)
        if (CPGameObject* object = AsObject(child))
            object->parent = nullptr;
    if (drawableKind == kParticleSystem)
        if (IPProcess* system = AsProcess(drawable))
            system->Stop();
    DeleteContent();
}

void CPGameObject::DeleteContent()
{
    // The object owns its content, its physics data and its part animations.
    std::vector<IPObject*> owned;
    for (const auto& [animationName, animation] : animations)
        owned.push_back(animation.Get());
    // Levels of detail are whole trees of their own; the first entry is the object itself.
    for (const Lod& entry : lods)
        if (entry.object.Get() != this)
            owned.push_back(entry.object.Get());
    lods.clear();
    owned.push_back(drawable.Get());
    owned.push_back(physicData.Get());
    animations.clear();
    currentAnimation = nullptr;
    HoldDrawable(nullptr);
    HoldPhysicData(nullptr);
    std::sort(owned.begin(), owned.end());
    owned.erase(std::unique(owned.begin(), owned.end()), owned.end());
    for (IPObject* object : owned)
    {
        if (auto* tree = dynamic_cast<CPGameObject*>(object))
            DeleteObjectTree(tree);
        else
            delete object;
    }
}

void CPGameObject::ForgetChild(const CPGameObject* child)
{
    // Every entry goes: a child added twice must not be left behind dangling.
    std::erase_if(children, [child](const CPRef& entry) { return entry.Get() == child; });
    // The name map must not hand out a destroyed object; an earlier child of the same
    // name takes the entry back.
    auto named = childrenByName.find(child->name);
    if (named == childrenByName.end() || named->second.Get() != child)
        return;
    auto same = std::find_if(children.rbegin(), children.rend(),
                             [child](const CPRef& entry)
                             { return entry.As<CPGameObject>()->name == child->name; });
    if (same != children.rend())
        named->second = *same;
    else
        childrenByName.erase(named);
}

template <class Action> void CPGameObject::ForEachLod(Action action)
{
    // The first entry is the object itself.
    for (size_t i = 1; i < lods.size(); ++i)
        if (CPGameObject* lod = AsObject(lods[i].object); lod && lod != this)
            action(lod);
}

void CPGameObject::CollectObjects(std::vector<CPRef>& objects)
{
    objects.emplace_back(this);
    for (const CPRef& child : children)
        if (CPGameObject* object = AsObject(child))
            object->CollectObjects(objects);
}

void CPGameObject::AddChild(CPRef child)
{
    CPGameObject* object = CheckedObject(child);
    if (!object)
        return;
    // An ancestor (or the object itself) as a child would make the tree a cycle that
    // every walk of it follows forever.
    for (const CPGameObject* up = this; up; up = up->parent)
        if (up == object)
            return;
    // The child moves: its old parent must not keep a link that outlives it.
    if (object->parent)
        object->parent->ForgetChild(object);
    object->parent = this;
    children.push_back(child);
    childrenByName[object->name] = child;
}

void CPGameObject::AppendChild(CPRef child)
{
    CPGameObject* object = CheckedObject(child);
    if (!object || object->parent)
        return;
    for (const CPGameObject* up = this; up; up = up->parent)
        if (up == object)
            return;
    children.push_back(child);
}

CPRef CPGameObject::FindChild(const std::string& childName) const
{
    // An empty entry is what an earlier GetPart that missed left behind, not a child: taken as
    // the answer, it would turn every later search for that name into null even when a deeper
    // part carries it. The search goes on past it.
    auto named = childrenByName.find(childName);
    if (named != childrenByName.end() && named->second.IsValid())
        return named->second;
    for (const CPRef& child : children)
        if (CPGameObject* object = AsObject(child))
            if (CPRef found = object->FindChild(childName); found.IsValid())
                return found;
    return CPRef();
}

CPRef CPGameObject::GetPart(const std::string& partName)
{
    return childrenByName[partName];
}

CPRef CPGameObject::FindPart(const std::string& partName) const
{
    auto found = childrenByName.find(partName);
    return found == childrenByName.end() ? CPRef() : found->second;
}

void CPGameObject::SetPosition(const plat::Vector3& value)
{
    ForEachLod([&](CPGameObject* lod) { lod->SetPosition(value); });
    position = value;
    MarkPlaced();
    if (physicBody)
        physicBody->SetPosition(value);
}

// Position and rotation are what the matrices follow now, from the next transform update.
void CPGameObject::MarkPlaced()
{
    posed = false;
    matrixUpdated = false;
    transformDirty = true;
}

void CPGameObject::SetRotation(const plat::Quaternion& value)
{
    ForEachLod([&](CPGameObject* lod) { lod->SetRotation(value); });
    rotation = value;
    MarkPlaced();
    if (physicBody)
        physicBody->SetRotation(value);
}

void CPGameObject::SetRotationAndPosition(const plat::Quaternion& rotationValue,
                                          const plat::Vector3& positionValue)
{
    ForEachLod([&](CPGameObject* lod) { lod->SetRotationAndPosition(rotationValue, positionValue); });
    rotation = rotationValue;
    position = positionValue;
    MarkPlaced();
    if (physicBody)
    {
        physicBody->SetRotation(rotationValue);
        physicBody->SetPosition(positionValue);
    }
}

void CPGameObject::FollowBody(const plat::Vector3& bodyPosition,
                              const plat::Quaternion& bodyRotation)
{
    ForEachLod([&](CPGameObject* lod) { lod->FollowBody(bodyPosition, bodyRotation); });
    position = bodyPosition;
    rotation = bodyRotation;
    MarkPlaced();
}

void CPGameObject::SetPoseMatrix(const plat::Matrix& pose)
{
    poseMatrix = pose;
    posed = true;
    matrixUpdated = false;
    transformDirty = true;
}

void CPGameObject::SetParentMatrix(const plat::Matrix& matrix)
{
    parentMatrix = matrix;
    matrixUpdated = false;
    transformDirty = true;
}

void CPGameObject::RebuildBox(CPBoundingBox& box) const
{
    box.worldMatrix = box.localMatrix * worldMatrix;
    box.BuildOriented();
}

void CPGameObject::UpdateTransforms()
{
    if (!transformDirty)
        return;
    ForEachLod([&](CPGameObject* lod) { lod->UpdateTransforms(); });

    localMatrix = posed ? poseMatrix
                        : plat::MatrixRotationQuaternion(rotation) * plat::MatrixTranslation(position);
    worldMatrix = localMatrix * parentMatrix;
    for (CPBoundingBox& box : collisionBoxes)
        RebuildBox(box);
    RebuildBox(localBox);

    // Only the extremes are gathered here; the centres follow from them once, at the end.
    worldBounds.min = localBox.min;
    worldBounds.max = localBox.max;
    collisionBounds = EmptyBounds();
    if (!collisionBoxes.empty())
        collisionBounds.FromBoxes(collisionBoxes);

    for (const CPRef& child : children)
    {
        CPGameObject* object = AsObject(child);
        if (!object)
            continue;
        object->matrixUpdated = false;
        object->parentMatrix = worldMatrix;
        object->transformDirty = true;
        object->UpdateTransforms();
        collisionBounds.MergeExtremes(object->collisionBounds);
        worldBounds.MergeExtremes(object->worldBounds);
    }

    if (castsShadow)
        if (const plat::Matrix* shadow = GetShadowMatrix())
            worldBounds.ExtendByShadow(*shadow);
    collisionBounds.UpdateCentre();
    worldBounds.UpdateCentre();
    matrixUpdated = true;
    transformDirty = false;

    if (drawableKind == kMeshNode && drawableContent)
        drawableContent->SetWorldMatrix(worldMatrix);
}

void CPGameObject::CopyNodeTransform(const CPBoundingBox& box)
{
    localBox = box;
    worldBounds.FromOrientedBox(localBox);
}

void CPGameObject::SetStaticTree(bool value)
{
    isStatic = value;
    ForEachLod([&](CPGameObject* lod) { lod->SetStaticTree(value); });
}

void CPGameObject::ClearStaticOnDescendants()
{
    for (const CPRef& child : children)
        if (CPGameObject* object = AsObject(child))
        {
            object->isStatic = false;
            object->ClearStaticOnDescendants();
        }
}

void CPGameObject::ClearStaticTree()
{
    ClearStaticOnDescendants();
}

void CPGameObject::SetCastsShadowOnDescendants(bool value)
{
    for (const CPRef& child : children)
        if (CPGameObject* object = AsObject(child))
        {
            object->castsShadow = value;
            object->SetCastsShadowOnDescendants(value);
        }
}

void CPGameObject::SetCastsShadowTree(bool value)
{
    castsShadow = value;
    SetCastsShadowOnDescendants(value);
    ForEachLod([&](CPGameObject* lod) { lod->SetCastsShadowTree(value); });
}

void CPGameObject::SetCommandReceiver(CPRef receiver)
{
    if (!receiver.IsValid())
        return;
    isStatic = false;
    ClearStaticOnDescendants();
    commandReceiver = receiver;
}

void CPGameObject::SetDrawable(CPRef content, int32_t kind)
{
    if (IPObject* replaced = drawable.Get(); replaced != content.Get())
    {
        HoldDrawable(nullptr);
        delete replaced;
    }
    HoldDrawable(content);
    drawableKind = kind;
}

void CPGameObject::HoldDrawable(CPRef content)
{
    drawable = content;
    drawableContent = dynamic_cast<IPDrawable*>(content.Get());
}

void CPGameObject::HoldPhysicData(CPRef data)
{
    physicData = data;
    physicBody = dynamic_cast<IPPhysicBody*>(data.Get());
}

void CPGameObject::DeletePhysicData()
{
    IPObject* data = physicData.Get();
    HoldPhysicData(nullptr);
    delete data;
}

void CPGameObject::AddLod(CPRef object, int32_t distance)
{
    // A missing level of detail is kept as a null entry.
    lods.push_back(Lod{CheckedObject(object), distance});
}

bool CPGameObject::LoadDescription()
{
    CPFileReader reader("Data\\Descriptions\\" + descriptionName);
    if (reader.Load() < 0)
        return false;
    const std::string text(reader.GetData(), static_cast<size_t>(reader.GetLength()));
    description = std::make_unique<TiXmlDocument>(reader.GetFileName());
    description->Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    return !description->Error();
}

TiXmlDocument& CPGameObject::GetDescription()
{
    if (!description)
        description = std::make_unique<TiXmlDocument>();
    return *description;
}
