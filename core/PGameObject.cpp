#include "core/PGameObject.h"

#include "core/PCommandDispatcher.h"
#include "core/PDrawable.h"
#include "core/PEnemyBehaviour.h"
#include "core/PFileReader.h"
#include "core/PObjectAnimation.h"
#include "core/PObjectList.h"
#include "core/PPhysicBody.h"
#include "core/PProcess.h"
#include "core/PRayQuery.h"
#include "core/PShadowMatrix.h"
#include "core/PStringUtil.h"
#include "core/PTaskManager.h"

#include <algorithm>

namespace
{
CPGameObject::FlameSource flameSource;

// Entries of the object's own lists, checked when they were filed.
CPGameObject* AsObject(const CPRef& ref)
{
    return ref.As<CPGameObject>();
}

// Objects handed in from outside.
CPGameObject* CheckedObject(const CPRef& ref)
{
    return dynamic_cast<CPGameObject*>(ref.Get());
}

IPProcess* AsProcess(const CPRef& ref)
{
    return dynamic_cast<IPProcess*>(ref.Get());
}

void Post(const CPRef& receiver, const std::string& command, const std::string& params)
{
    if (CPCommandDispatcher* dispatcher = GetCommandDispatcher())
        dispatcher->SendToObject(receiver, command, params);
}

void AddToTasks(IPProcess* process, int32_t priority)
{
    process->SetPriority(priority);
    if (CPTaskManager* tasks = GetTaskManager())
        tasks->AddTask(process);
}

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

CPGameObject::CPGameObject(const std::string& name)
    : collisionBounds(EmptyBounds()), worldBounds(EmptyBounds()),
      localBox(plat::Vector3{}, plat::Vector3{}), name(name)
{
}

CPGameObject* CPGameObject::NewOfSameKind() const
{
    return new CPGameObject(name);
}

void DeleteObjectTree(CPGameObject* root)
{
    if (!root)
        return;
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
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        delete *it;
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
    drawable = nullptr;
    physicData = nullptr;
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
    object->parent = this;
    children.push_back(child);
}

CPRef CPGameObject::FindChild(const std::string& childName) const
{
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
    posed = false;
    matrixUpdated = false;
    transformDirty = true;
    if (auto* body = dynamic_cast<IPPhysicBody*>(physicData.Get()))
        body->SetPosition(value);
}

void CPGameObject::SetRotation(const plat::Quaternion& value)
{
    ForEachLod([&](CPGameObject* lod) { lod->SetRotation(value); });
    rotation = value;
    posed = false;
    matrixUpdated = false;
    transformDirty = true;
    if (auto* body = dynamic_cast<IPPhysicBody*>(physicData.Get()))
        body->SetRotation(value);
}

void CPGameObject::FollowBody(const plat::Vector3& bodyPosition,
                              const plat::Quaternion& bodyRotation)
{
    ForEachLod([&](CPGameObject* lod) { lod->FollowBody(bodyPosition, bodyRotation); });
    position = bodyPosition;
    rotation = bodyRotation;
    posed = false;
    matrixUpdated = false;
    transformDirty = true;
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

    worldBounds.FromOrientedBox(localBox);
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
        collisionBounds.Merge(object->collisionBounds);
        worldBounds.Merge(object->worldBounds);
    }

    if (castsShadow)
        if (const plat::Matrix* shadow = GetShadowMatrix())
            worldBounds.ExtendByShadow(*shadow);
    worldBounds.UpdateCentre();
    matrixUpdated = true;
    transformDirty = false;

    if (drawableKind == kMeshNode)
        if (auto* content = dynamic_cast<IPDrawable*>(drawable.Get()))
            content->SetWorldMatrix(worldMatrix);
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
    if (drawable.Get() != content.Get())
        DeleteHeld(drawable);
    drawable = content;
    drawableKind = kind;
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
    description = TiXmlDocument(reader.GetFileName());
    description.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    return !description.Error();
}

void CPGameObject::Activate(int32_t priority)
{
    if (active)
        return;
    active = true;
    if (IPProcess* animation = AsProcess(currentAnimation))
        AddToTasks(animation, priority);
    if (drawableKind == kParticleSystem && visible)
        if (IPProcess* system = AsProcess(drawable); system && !system->IsRunning())
            AddToTasks(system, priority);
    for (const CPRef& child : children)
        if (CPGameObject* object = AsObject(child))
            object->Activate(priority);
    if (IPProcess* receiver = AsProcess(commandReceiver))
    {
        AddToTasks(receiver, priority);
        // The scripts keep the object alive by this reference; nothing gives it back.
        AddRef();
        Post(commandReceiver, "add_object", ObjectToText(this));
    }
}

void CPGameObject::Deactivate()
{
    if (!active)
        return;
    if (drawableKind == kParticleSystem)
        if (IPProcess* system = AsProcess(drawable))
            system->Stop();
    active = false;
    if (IPProcess* animation = AsProcess(currentAnimation))
        animation->Stop();
    for (const CPRef& child : children)
        if (CPGameObject* object = AsObject(child))
            object->Deactivate();
    if (commandReceiver.IsValid())
        Post(commandReceiver, "delete_object", ObjectToText(this));
}

void CPGameObject::OnAnimationEnd()
{
    if (commandReceiver.IsValid())
        Post(commandReceiver, "animation_end", ObjectToText(this));
}

void CPGameObject::CopyFrom(CPRef sourceRef)
{
    const CPGameObject* source = CheckedObject(sourceRef);
    // Copying onto itself would copy the children it is appending to.
    if (!source || source == this)
        return;

    localBox = source->localBox;
    worldBounds = source->worldBounds;
    drawableKind = source->drawableKind;
    description = source->description;

    SetDrawable(nullptr, drawableKind);
    if (drawableKind >= kMeshNode && drawableKind <= kParticleSystem)
        if (auto* content = dynamic_cast<const IPDrawable*>(source->drawable.Get()))
            drawable = content->CloneFor(this);

    // Whole boxes: a box placed by its local matrix stays where it was on the source.
    collisionBoxes = source->collisionBoxes;

    // Levels of detail are copied as trees of their own; the source's own entry becomes
    // the copy's.
    for (const Lod& entry : source->lods)
    {
        const CPGameObject* lod = AsObject(entry.object);
        CPRef copied;
        if (lod == source)
            copied = this;
        else if (lod)
        {
            CPGameObject* copy = lod->NewOfSameKind();
            copy->CopyFrom(entry.object);
            copied = copy;
        }
        lods.push_back(Lod{copied, entry.distance});
    }

    for (const auto& [animationName, animation] : source->animations)
        if (auto* original = dynamic_cast<const IPObjectAnimation*>(animation.Get()))
            AddAnimation(animationName, original->CloneFor(this));

    const std::vector<CPRef> sourceChildren = source->children;
    for (const CPRef& child : sourceChildren)
    {
        const CPGameObject* original = AsObject(child);
        if (!original)
            continue;
        CPGameObject* copy = original->NewOfSameKind();
        copy->parent = this;
        copy->CopyFrom(child);
        children.emplace_back(copy);
        childrenByName[original->name] = copy;
    }

    shadowMaterial = source->shadowMaterial;
    flameMaterial = source->flameMaterial;
    flameType = source->flameType;
    position = source->position;
    rotation = source->rotation;
    parentMatrix = source->parentMatrix;
    localMatrix = source->localMatrix;
    worldMatrix = source->worldMatrix;
    matrixUpdated = false;
    transformDirty = true;
    name = source->name;
    visible = source->visible;
    isStatic = source->isStatic;
    castsShadow = source->castsShadow;
    commandReceiver = source->commandReceiver;

    if (auto* body = dynamic_cast<const IPPhysicBody*>(source->physicData.Get()))
        physicData = body->CloneDescription(this);

    UpdateTransforms();
}

void CPGameObject::AddAnimation(const std::string& animationName, CPRef animation)
{
    hasAnimations = true;
    isStatic = false;
    CPRef& entry = animations[animationName];
    IPObject* replaced = entry.Get();
    entry = animation;
    if (replaced && replaced != animation.Get())
    {
        if (currentAnimation.Get() == replaced)
            currentAnimation = nullptr;
        const bool filedElsewhere =
            std::any_of(animations.begin(), animations.end(),
                        [replaced](const auto& other) { return other.second.Get() == replaced; });
        if (!filedElsewhere)
            delete replaced;
    }
    if (animationName == "idle")
    {
        currentAnimation = animation;
        if (auto* clip = dynamic_cast<IPObjectAnimation*>(animation.Get()))
            clip->SetLoop(true);
    }
}

CPRef CPGameObject::GetAnimation(const std::string& animationName) const
{
    auto found = animations.find(animationName);
    return found == animations.end() ? CPRef() : found->second;
}

void CPGameObject::SetAnimation(const CPClipRequest& request, bool restart)
{
    if (drawableKind == kAnimatedMesh)
        if (auto* content = dynamic_cast<IPDrawable*>(drawable.Get()))
            content->PlayClip(request, restart);
    for (const CPRef& child : children)
        if (CPGameObject* object = AsObject(child))
            object->SetAnimation(request, restart);
}

void CPGameObject::PushContentLink()
{
    if (flameMaterial.IsValid() && (drawableKind == kMeshNode || drawableKind == kAnimatedMesh))
        if (auto* content = dynamic_cast<IPDrawable*>(drawable.Get()))
            content->SetMaterial(flameMaterial);
    for (const CPRef& child : children)
        if (CPGameObject* object = AsObject(child))
            object->PushContentLink();
}

void CPGameObject::SetFlameSource(FlameSource source)
{
    flameSource = std::move(source);
}

void CPGameObject::StartFlame()
{
    if (flameType >= 0)
    {
        // An index the particle manager does not know gives no flame, and is consumed.
        CPRef emitter = flameSource ? flameSource(flameType) : CPRef();
        if (IPProcess* system = AsProcess(emitter))
        {
            AddToTasks(system, 200);
            auto* flame = new CPGameObject("flame");
            flame->SetDrawable(emitter, kParticleSystem);
            if (auto* content = dynamic_cast<IPDrawable*>(emitter.Get()))
                content->SetOwner(flame);
            AddChild(flame);
            SetPosition(position);
            UpdateTransforms();
        }
        flameType = -1;
    }
    const std::vector<CPRef> current = children;
    for (const CPRef& child : current)
        if (CPGameObject* object = AsObject(child))
            object->StartFlame();
}

void CPGameObject::Damage(const plat::Vector3& hitPoint, const plat::Vector3& direction,
                          float amount, bool noEffect, bool special)
{
    if (commandReceiver.IsValid() && !special)
    {
        Post(commandReceiver, "damage", FormatFixed(amount, 2));
    }
    if (enemyAction)
        enemyAction->TakeDamage(hitPoint, direction, amount, noEffect, special);
}

void CPGameObject::EndActionAnimation()
{
    if (enemyAction)
        enemyAction->OnActionAnimationEnd();
}

void CPGameObject::RunAttackStep()
{
    if (enemyAction)
        enemyAction->PerformAttack();
}

bool CPGameObject::Pick(CPRayQuery& query)
{
    if (!collidable || query.excluded.Get() == this)
        return false;
    if (!collisionBounds.IntersectsSegment(query.start, query.direction, query.distance))
        return false;

    bool hit = false;
    for (const CPBoundingBox& box : collisionBoxes)
        if (box.RayHitOriented(query.start, query.direction, query.distance, query.hitPlane))
            hit = true;
    if (hit)
    {
        query.hitObject = this;
        query.hitRoot = GetRootObject();
    }
    for (const CPRef& child : children)
        if (CPGameObject* object = AsObject(child); object && object->Pick(query))
            hit = true;
    return hit;
}

CPRef CPGameObject::GetRootObject()
{
    if (!commandReceiver.IsValid() && parent)
        return parent->GetRootObject();
    return CPRef(this);
}
