#pragma once

#include "core/PAxisBox.h"
#include "core/PBoundingBox.h"
#include "core/PClipRequest.h"
#include "core/PObject.h"
#include "platform/gfx/math/Matrix.h"
#include "platform/gfx/math/Quaternion.h"
#include "platform/gfx/math/Vector.h"

#include <tinyxml.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class IPDrawable;
class IPEnemyBehaviour;
class IPPhysicBody;
struct CPRayQuery;

// Scene object: a named node of a tree with a local position and rotation, the
// matrices derived from them, a drawable content, boxes for culling and picking,
// physics data, an XML description and a command receiver for its events.
class CPGameObject : public IPObject
{
  public:
    enum DrawableKind : int32_t
    {
        kMeshNode = 0,
        kAnimatedMesh = 1,
        kLight = 2,
        kSprite = 3,
        kParticleSystem = 4,
        kGroup = 5,
    };

    struct Lod
    {
        CPRef object; // the first entry is the object itself; others may be null
        int32_t distance = 0;
    };

    explicit CPGameObject(const std::string& name);
    ~CPGameObject() override;

    int32_t GetByteSize() const override { return 1052; }
    std::string GetTypeName() const override { return "CPGameObject - " + name; }

    // The subtree depth first, parents before children.
    virtual void CollectObjects(std::vector<CPRef>& objects);
    virtual void Activate(int32_t priority);
    virtual void Deactivate();
    virtual void CopyFrom(CPRef source);
    virtual void OnAnimationEnd();
    // An empty object of this object's own class and name: what a deep copy makes for
    // a child or a level of detail. Classes derived from the game object answer their own.
    virtual CPGameObject* NewOfSameKind() const;

    // Animations, flame and events.
    void AddAnimation(const std::string& name, CPRef animation);
    CPRef GetAnimation(const std::string& name) const;
    CPRef GetCurrentAnimation() const { return currentAnimation; }
    void SetAnimation(const CPClipRequest& request, bool restart);
    void PushContentLink();
    void StartFlame();
    // A hit: "damage" to the command receiver unless special, then the enemy's reaction.
    void Damage(const plat::Vector3& hitPoint, const plat::Vector3& direction, float amount,
                bool noEffect, bool special);
    void EndActionAnimation();
    void RunAttackStep();

    // Picking: keeps the nearest hit in the query.
    bool Pick(CPRayQuery& query);
    // The nearest object up the chain (itself included) with a command receiver, else
    // the topmost ancestor.
    CPRef GetRootObject();

    // Where flames come from: a copy of the particle emitter prototype at an index, or
    // null for an index the particle manager does not have.
    using FlameSource = std::function<CPRef(int32_t index)>;
    static void SetFlameSource(FlameSource source);

    // Tree.
    const std::string& GetName() const { return name; }
    // Renames an object that no parent files by name (an interface when it loads).
    void SetName(const std::string& value) { name = value; }
    CPRef GetParent() const { return CPRef(parent); }
    CPGameObject* GetParentPointer() const { return parent; }
    const std::vector<CPRef>& GetChildren() const { return children; }
    void AddChild(CPRef child);
    // Files a child in the children list only: not by name and without making this object
    // its parent. Interfaces keep their texts and cursors so, all of one name; such a child
    // does not leave the list when it dies, so its holder cuts the links before deleting it.
    void AppendChild(CPRef child);
    // The child filed under the name, else the first match deeper down, else null.
    CPRef FindChild(const std::string& name) const;
    // Direct children only; an unknown name is filed with a null entry.
    CPRef GetPart(const std::string& name);
    // Direct children only, without filing anything.
    CPRef FindPart(const std::string& name) const;

    // Transforms.
    void SetPosition(const plat::Vector3& position);
    void SetRotation(const plat::Quaternion& rotation);
    // SetRotation then SetPosition, looking up the physics body once.
    void SetRotationAndPosition(const plat::Quaternion& rotation, const plat::Vector3& position);
    const plat::Vector3& GetPosition() const { return position; }
    const plat::Quaternion& GetRotation() const { return rotation; }
    void UpdateTransforms();
    // A part animation's pose, used as the local matrix in place of the one built from
    // position and rotation until the position or rotation is set again.
    void SetPoseMatrix(const plat::Matrix& pose);
    // Takes the pose the simulator gave the object's body, leaving the body where it is.
    void FollowBody(const plat::Vector3& bodyPosition, const plat::Quaternion& bodyRotation);
    void CopyNodeTransform(const CPBoundingBox& box);
    const plat::Matrix& GetLocalMatrix() const { return localMatrix; }
    const plat::Matrix& GetWorldMatrix() const { return worldMatrix; }
    const plat::Matrix& GetParentMatrix() const { return parentMatrix; }
    // Places the object under a matrix of the caller's in place of its parent's.
    void SetParentMatrix(const plat::Matrix& matrix);
    bool IsTransformDirty() const { return transformDirty; }
    bool IsMatrixUpdated() const { return matrixUpdated; }
    void SetMatrixUpdated(bool value) { matrixUpdated = value; }

    // Boxes.
    const CPBoundingBox& GetLocalBox() const { return localBox; }
    const CPAxisBox& GetWorldBounds() const { return worldBounds; }
    const CPAxisBox& GetCollisionBounds() const { return collisionBounds; }
    std::vector<CPBoundingBox>& GetCollisionBoxes() { return collisionBoxes; }
    const std::vector<CPBoundingBox>& GetCollisionBoxes() const { return collisionBoxes; }

    // Flags spread over the tree.
    void SetVisible(bool value) { visible = value; }
    bool IsVisible() const { return visible; }
    void SetStaticTree(bool value);
    void ClearStaticTree();
    bool IsStatic() const { return isStatic; }
    void SetCastsShadowTree(bool value);
    void SetCastsShadow(bool value) { castsShadow = value; }
    bool CastsShadow() const { return castsShadow; }
    // The level code's names for the shadow flag and material: a shadow caster's shadow
    // material is linked to its mesh, so the level's tree counts it among a node's materials.
    void SetLinkedMaterialFlagTree(bool value) { SetCastsShadowTree(value); }
    CPRef GetLinkedMaterial() const { return shadowMaterial; }
    void SetCollidable(bool value) { collidable = value; }
    bool IsCollidable() const { return collidable; }
    bool IsActive() const { return active; }

    // Command receiver: a null receiver changes nothing.
    void SetCommandReceiver(CPRef receiver);
    CPRef GetCommandReceiver() const { return commandReceiver; }

    // Content. The object owns its drawable, physics data and part animations and
    // deletes them with itself; a replaced drawable is deleted at once.
    void SetDrawable(CPRef content, int32_t kind);
    CPRef GetDrawable() const { return drawable; }
    int32_t GetDrawableKind() const { return drawableKind; }
    void SetPhysicData(CPRef data) { HoldPhysicData(data); }
    void DeletePhysicData();
    CPRef GetPhysicData() const { return physicData; }
    void SetCar(CPRef value) { car = value; }
    CPRef GetCar() const { return car; }
    IPObject* GetCarPointer() const { return car.Get(); }

    // Levels of detail, the object itself first.
    void AddLod(CPRef object, int32_t distance);
    const std::vector<Lod>& GetLods() const { return lods; }

    // Materials, flame and the rest of the loader's settings.
    void SetShadowMaterial(CPRef material) { shadowMaterial = material; }
    CPRef GetShadowMaterial() const { return shadowMaterial; }
    void SetFlameMaterial(CPRef material) { flameMaterial = material; }
    CPRef GetFlameMaterial() const { return flameMaterial; }
    void SetFlameType(int32_t type) { flameType = type; }
    int32_t GetFlameType() const { return flameType; }
    void SetParam(const std::string& text) { param = text; }
    const std::string& GetParam() const { return param; }
    void SetResourceName(const std::string& text) { resourceName = text; }
    const std::string& GetResourceName() const { return resourceName; }
    void SetEnemyAction(IPEnemyBehaviour* action) { enemyAction = action; }
    IPEnemyBehaviour* GetEnemyAction() const { return enemyAction; }
    std::vector<plat::Vector3>& GetLineKeyPoints() { return lineKeyPoints; }
    void SetLineColour(uint32_t colour) { lineColour = colour; }
    uint32_t GetLineColour() const { return lineColour; }
    bool IsAnimated() const { return hasAnimations; }

    // XML description under "Data\Descriptions".
    void SetDescriptionName(const std::string& text) { descriptionName = text; }
    const std::string& GetDescriptionName() const { return descriptionName; }
    bool LoadDescription();
    // Made empty on first use: most objects never have one.
    TiXmlDocument& GetDescription();

  protected:
    // Children leave the object, and the object stops being their parent.
    void CutChildLinks();
    // A plain store for objects that name their own receiver: a null receiver is kept, and
    // the static flags of the object and its children stay as they are.
    void StoreCommandReceiver(CPRef receiver) { commandReceiver = receiver; }

  private:
    friend std::vector<CPGameObject*> CutObjectTree(CPGameObject* root);

    template <class Action> void ForEachLod(Action action);
    void ClearStaticOnDescendants();
    void SetCastsShadowOnDescendants(bool value);
    void ForgetChild(const CPGameObject* child);
    void DeleteContent();
    void RebuildBox(CPBoundingBox& box) const;
    void MarkPlaced();
    // The content and the physics data are held only through these, which find their
    // interfaces once: the transforms reach them on every move.
    void HoldDrawable(CPRef content);
    void HoldPhysicData(CPRef data);

    std::vector<Lod> lods;
    // What each frame's scene walk reads, kept together.
    CPRef drawable;
    IPDrawable* drawableContent = nullptr; // the drawable's interface, when it has one
    int32_t drawableKind = kGroup;
    bool visible = true;
    bool isStatic = true;
    bool matrixUpdated = true;
    bool castsShadow = true;
    std::vector<CPRef> children;
    CPRef shadowMaterial;
    std::unique_ptr<TiXmlDocument> description;
    int32_t flameType = -1;
    bool active = false;
    bool hasAnimations = false;
    std::unordered_map<std::string, CPRef> animations;
    CPRef currentAnimation;
    CPAxisBox collisionBounds;
    CPAxisBox worldBounds;
    CPBoundingBox localBox;
    std::vector<CPBoundingBox> collisionBoxes;
    plat::Matrix parentMatrix = plat::Matrix::Identity();
    plat::Matrix localMatrix = plat::Matrix::Identity();
    plat::Matrix worldMatrix = plat::Matrix::Identity();
    plat::Vector3 position;
    plat::Quaternion rotation;
    bool transformDirty = true;
    plat::Matrix poseMatrix = plat::Matrix::Identity();
    bool posed = false;
    std::unordered_map<std::string, CPRef> childrenByName;
    CPGameObject* parent = nullptr;
    std::string name;
    CPRef commandReceiver;
    bool collidable = true;
    std::string param;
    std::string descriptionName;
    IPEnemyBehaviour* enemyAction = nullptr;
    CPRef flameMaterial;
    std::vector<plat::Vector3> lineKeyPoints;
    uint32_t lineColour = 0xFF4E4E4E;
    std::string resourceName;
    CPRef physicData;
    IPPhysicBody* physicBody = nullptr; // the physics data's interface, when it has one
    CPRef car;
};

// The tree's objects, root first, with the links between them cut.
std::vector<CPGameObject*> CutObjectTree(CPGameObject* root);
// Deletes the object and everything under it, children first.
void DeleteObjectTree(CPGameObject* root);
// The same, at the end of the frame (DeleteAllPending): the frame's batches may still point at
// the tree. It is cut apart at once, so nothing reaches it through its links any more.
void DeleteObjectTreeAtFrameEnd(CPGameObject* root);
