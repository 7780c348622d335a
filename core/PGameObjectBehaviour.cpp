/*
 * Runs what a game object does once it stands in the tree: starting and stopping its processes,
 * posting events to its command receiver, deep copying, flames and picking. Most operations act on
 * the object itself and then recurse into its children, so a call on the root reaches the whole
 * subtree. Events travel as text commands through the dispatcher, while animations and particle
 * systems are queued with the task manager. Activate and Deactivate form a pair guarded by one
 * flag, and a copy is finished only after its children, transforms and physics data have been
 * filled in.
 */
#include "core/PGameObject.h"

#include "core/PCommandDispatcher.h"
#include "core/PDrawable.h"
#include "core/PEnemyBehaviour.h"
#include "core/PGameObjectRefs.h"
#include "core/PObjectAnimation.h"
#include "core/PObjectList.h"
#include "core/PPhysicBody.h"
#include "core/PProcess.h"
#include "core/PRayQuery.h"
#include "core/PStringUtil.h"
#include "core/PTaskManager.h"

#include <algorithm>

// The game object's behaviour: activation, the events it posts, part animations, flames,
// deep copies and picking. Its structure, tree and transforms are in PGameObject.cpp.

namespace
{
// One source shared by all game objects. While it is empty, StartFlame creates no emitter.
CPGameObject::FlameSource flameSource;

void Post(const CPRef& receiver, const std::string& command, const std::string& params)
{
    if (CPCommandDispatcher* dispatcher = GetCommandDispatcher())
        dispatcher->SendToObject(receiver, command, params);
}

// The priority is set before the process is handed over. With no task manager the process keeps
// its priority but is not queued.
void AddToTasks(IPProcess* process, int32_t priority)
{
    process->SetPriority(priority);
    if (CPTaskManager* tasks = GetTaskManager())
        tasks->AddTask(process);
}
} // namespace

using gameobjectref::AsObject;
using gameobjectref::AsProcess;
using gameobjectref::CheckedObject;

// The flag is raised before anything is queued, so a second call does nothing until Deactivate
// clears it. Children are activated before this object's own receiver is told, so their
// "add_object" commands are posted ahead of the parent's.
void CPGameObject::Activate(int32_t priority)
{
    if (active)
        return;
    active = true;
    if (IPProcess* animation = AsProcess(currentAnimation))
        AddToTasks(animation, priority);
    // A hidden system is not queued, and making it visible later does not queue it by itself; one
    // already running is left alone.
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
    // Unlike the start, the stop ignores visibility, because a system may have been hidden after
    // it was queued.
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

// Makes a deep copy: content, animations, children and physics data are cloned, while materials
// and the command receiver stay shared with the source. Copied children are appended to those
// already here. A null source or the object itself changes nothing.
void CPGameObject::CopyFrom(CPRef sourceRef)
{
    const CPGameObject* source = CheckedObject(sourceRef);
    // Copying onto itself would copy the children it is appending to.
    if (!source || source == this)
        return;

    localBox = source->localBox;
    worldBounds = source->worldBounds;
    drawableKind = source->drawableKind;
    description =
        source->description ? std::make_unique<TiXmlDocument>(*source->description) : nullptr;

    // The old content goes before the clone is held. Kinds 0 to 4 can carry a drawable, so a
    // sprite (3) is cloned and a group (5) stays empty.
    SetDrawable(nullptr, drawableKind);
    if (drawableKind >= kMeshNode && drawableKind <= kParticleSystem)
        if (auto* content = dynamic_cast<const IPDrawable*>(source->drawable.Get()))
            HoldDrawable(content->CloneFor(this));

    // Whole boxes: a box placed by its local matrix stays where it was on the source.
    collisionBoxes = source->collisionBoxes;

    // Filing goes through AddAnimation, so a cloned "idle" becomes the copy's current animation
    // whatever the source was playing. That call also clears isStatic, which is why the source's
    // flag is copied further down.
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
        // The parent link is set before the nested copy, which ends by updating its transforms. If
        // two children share a name, both stay in the list but the later one takes the name entry.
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
    // The fields were written directly, so the object is marked dirty by hand for the
    // UpdateTransforms call at the end.
    transformDirty = true;
    name = source->name;
    visible = source->visible;
    isStatic = source->isStatic;
    castsShadow = source->castsShadow;
    commandReceiver = source->commandReceiver;

    if (auto* body = dynamic_cast<const IPPhysicBody*>(source->physicData.Get()))
        HoldPhysicData(body->CloneDescription(this));

    UpdateTransforms();
}

// Files a clip under a name and takes ownership of it. Filing the same clip again under its name
// deletes nothing.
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
        // The entry has already been overwritten, so this search finds only other names. A clip
        // filed as both "walk" and "run" survives the replacement of "walk" and is deleted once
        // "run" is replaced too.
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

// Plays a clip on the animated meshes of the subtree; the named part animations and
// currentAnimation are not touched.
void CPGameObject::SetAnimation(const CPClipRequest& request, bool restart)
{
    if (drawableKind == kAnimatedMesh)
        if (auto* content = dynamic_cast<IPDrawable*>(drawable.Get()))
            content->PlayClip(request, restart);
    for (const CPRef& child : children)
        if (CPGameObject* object = AsObject(child))
            object->SetAnimation(request, restart);
}

// Each object applies its own flame material, so a mesh without one keeps the material it has.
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
            // Queued here directly, since an object that is already active would not pass Activate
            // on to a new child.
            AddToTasks(system, 200);
            auto* flame = new CPGameObject("flame");
            flame->SetDrawable(emitter, kParticleSystem);
            if (auto* content = dynamic_cast<IPDrawable*>(emitter.Get()))
                content->SetOwner(flame);
            AddChild(flame);
            SetPosition(position);
            UpdateTransforms();
        }
        // Makes the flame a one-shot: type 2 asks the source for index 2, then becomes -1, so a
        // second call only walks the children.
        flameType = -1;
    }
    // The copied list includes the flame just added; its own type is -1 by default, so it starts
    // nothing further.
    const std::vector<CPRef> current = children;
    for (const CPRef& child : current)
        if (CPGameObject* object = AsObject(child))
            object->StartFlame();
}

// A special hit skips the receiver but still reaches the enemy behaviour, which gets both flags
// unchanged.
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
    // Returning here skips the children too, so excluding an object excludes its whole subtree.
    if (!collidable || query.excluded.Get() == this)
        return false;
    // A miss also prunes the children, so these bounds must enclose the collision boxes of the
    // whole subtree.
    if (!collisionBounds.IntersectsSegment(query.start, query.direction, query.distance))
        return false;

    bool hit = false;
    // The loop does not stop at the first hit, as a later box may be nearer. It relies on the box
    // test accepting only hits within query.distance and shortening it: after a hit at 30, one at
    // 12 replaces it and one at 40 does not.
    for (const CPBoundingBox& box : collisionBoxes)
        if (box.RayHitOriented(query.start, query.direction, query.distance, query.hitPlane))
            hit = true;
    if (hit)
    {
        query.hitObject = this;
        query.hitRoot = GetRootObject();
    }
    // Children are tested even after a hit here, and a nearer one overwrites hitObject and
    // hitRoot.
    for (const CPRef& child : children)
        if (CPGameObject* object = AsObject(child); object && object->Pick(query))
            hit = true;
    return hit;
}

// Climbs by the parent link, so a child filed with AppendChild alone, having no parent, answers
// itself.
CPRef CPGameObject::GetRootObject()
{
    if (!commandReceiver.IsValid() && parent)
        return parent->GetRootObject();
    return CPRef(this);
}
