/*
 * Lets scripts find, switch, animate, place and load game objects. A script's object argument is
 * turned into a typed pointer first; when that gives null, the functions that change an object do
 * nothing, while the two lookups still push a null object so that the script gets its one result.
 * Loading is the one place where a new tree is made, and there the tree has to be adopted before
 * the local reference to it ends.
 */
#include "script/GameObjectFunctions.h"

#include "Render/PResourceLoader.h"
#include "core/PClipRequest.h"
#include "core/PCommandReceiver.h"
#include "core/PGameObject.h"
#include "script/PScriptArgs.h"
#include "script/PScriptObjects.h"

#include <string>
#include <vector>

namespace
{
// Depth first, the object itself first: a deeper match under an earlier child wins
// over a direct child further on.
IPObject* FindInSubtree(CPGameObject& root, std::string_view name)
{
    // The whole subtree is gathered before the first name is compared, so a lookup costs as much
    // as the tree is large even when the match comes early.
    std::vector<CPRef> subtree;
    root.CollectObjects(subtree);
    for (const CPRef& entry : subtree)
        if (auto* object = entry.As<CPGameObject>(); object && object->GetName() == name)
            return object;
    return nullptr;
}
} // namespace

namespace script
{
int GetChildObject(lua_State* L)
{
    auto* object = ObjectArgAs<CPGameObject>(L, 1);
    const std::string_view name = StringArg(L, 2);
    PushObject(L, object ? FindInSubtree(*object, name) : nullptr);
    return 1;
}

int GetParentObject(lua_State* L)
{
    auto* object = ObjectArgAs<CPGameObject>(L, 1);
    PushObject(L, object ? object->GetParentPointer() : nullptr);
    return 1;
}

int SetVisible(lua_State* L)
{
    if (auto* object = ObjectArgAs<CPGameObject>(L, 1))
        object->SetVisible(BoolArg(L, 2));
    return 0;
}

int SetCollision(lua_State* L)
{
    if (auto* object = ObjectArgAs<CPGameObject>(L, 1))
        object->SetCollidable(BoolArg(L, 2));
    return 0;
}

int ActivateObject(lua_State* L)
{
    if (auto* object = ObjectArgAs<CPGameObject>(L, 1))
        object->Activate(IntArg(L, 2));
    return 0;
}

int DeactivateObject(lua_State* L)
{
    if (auto* object = ObjectArgAs<CPGameObject>(L, 1))
        object->Deactivate();
    return 0;
}

int SetAnimation(lua_State* L)
{
    // Stack order: object, clip name, speed, loop limit, frame to report, receiver of the report.
    // Only the object is required; a receiver that is not there is passed on as null.
    auto* object = ObjectArgAs<CPGameObject>(L, 1);
    if (!object)
        return 0;
    const std::string_view name = StringArg(L, 2);
    const float speed = FloatArg(L, 3);
    const int32_t loops = IntArg(L, 4);
    const int32_t reportFrame = IntArg(L, 5);
    auto* receiver = ObjectArgAs<CPCommandReceiver>(L, 6);

    CPClipRequest request;
    request.name = std::string(name);
    request.speed = speed;
    request.loopLimit = loops;
    request.notifyTarget = receiver;
    request.reportFrame = reportFrame;
    request.startOffset = 0.0f;
    object->SetAnimation(request, false);
    return 0;
}
// Rotated by yaw, pitch and roll, then moved: the matrix the object's parent would hand down.
int SetPTransformation(lua_State* L)
{
    auto* object = ObjectArgAs<CPGameObject>(L, 1);
    const plat::Matrix translation =
        plat::MatrixTranslation(FloatArg(L, 2), FloatArg(L, 3), FloatArg(L, 4));
    const plat::Matrix rotation =
        plat::MatrixRotationYawPitchRoll(FloatArg(L, 5), FloatArg(L, 6), FloatArg(L, 7));
    if (!object)
        return 0;
    // The left factor applies first. Swapped, the rotation would also swing the offset around the
    // parent's origin.
    object->SetParentMatrix(rotation * translation);
    // The transforms depend on the parent matrix, so they are computed again as soon as it has
    // changed.
    object->UpdateTransforms();
    return 0;
}
// A refused name or a missing loader leaves the root empty, and the script then gets a null
// object.
int LoadRenderObject(lua_State* L)
{
    const std::string_view name = GameFileNameArg(L, 1);
    const int32_t typeBase = ToInt32(CheckNumberArg(L, 2));
    CPResourceLoader* loader = name.empty() ? nullptr : GetResourceLoader();
    // The tree is the script's; it reaches the script without a reference.
    const CPRef root = loader ? loader->LoadDescription(std::string(name), typeBase) : CPRef();
    // This has to happen while root still holds the tree: the script gets a plain pointer, and the
    // reference ends with this function.
    AdoptMadeObject(dynamic_cast<CPGameObject*>(root.Get()));
    PushObject(L, root.Get());
    return 1;
}
} // namespace script
