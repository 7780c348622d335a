/*
 * Lua functions that read or change where a game object stands, measure it, test it against the
 * camera or copy it. Each takes the object as argument 1 and tolerates its absence: setters then
 * do nothing, and getters still push their full number of results, so a script can unpack them
 * without checking first.
 */
#include "script/PlacementFunctions.h"

#include "game/PCamera.h"
#include "game/PLevel.h"
#include "game/PPhysicData.h"
#include "platform/gfx/math/Matrix.h"
#include "script/PScriptArgs.h"
#include "script/PScriptObjects.h"
#include "script/RaceAccess.h"

namespace script
{
int GetPosition(lua_State* L)
{
    const auto* object = ObjectArgAs<CPGameObject>(L, 1);
    // Without an object the script gets a default vector, which it cannot tell from an object
    // really standing there.
    const plat::Vector3 at = object ? object->GetPosition() : plat::Vector3{};
    PushNumber(L, at.x);
    PushNumber(L, at.y);
    PushNumber(L, at.z);
    return 3;
}

int SetPosition(lua_State* L)
{
    auto* object = ObjectArgAs<CPGameObject>(L, 1);
    if (!object)
        return 0;
    object->SetPosition({FloatArg(L, 2), FloatArg(L, 3), FloatArg(L, 4)});
    object->UpdateTransforms();
    return 0;
}

// Turned about x first, then y, then z.
int SetRotation(lua_State* L)
{
    const plat::Matrix turn = plat::MatrixRotationX(FloatArg(L, 2)) *
                              plat::MatrixRotationY(FloatArg(L, 3)) *
                              plat::MatrixRotationZ(FloatArg(L, 4));
    auto* object = ObjectArgAs<CPGameObject>(L, 1);
    if (!object)
        return 0;
    // The three turns are combined into one matrix first, so the object receives a single rotation
    // that replaces its old one.
    object->SetRotation(plat::QuaternionRotationMatrix(turn));
    object->UpdateTransforms();
    return 0;
}

int GetBBoxInfo(lua_State* L)
{
    const auto* object = ObjectArgAs<CPGameObject>(L, 1);
    const CPAxisBox box = object ? object->GetWorldBounds() : CPAxisBox{};
    // The order is centre, minimum, maximum, each as x, y, z: results 1 to 3, 4 to 6 and 7 to 9.
    for (const plat::Vector3* v : {&box.centre, &box.min, &box.max})
    {
        PushNumber(L, v->x);
        PushNumber(L, v->y);
        PushNumber(L, v->z);
    }
    return 9;
}

int GetObjectSpeed(lua_State* L)
{
    const auto* object = ObjectArgAs<CPGameObject>(L, 1);
    const CPPhysicData* data = object ? PhysicDataOf(*object) : nullptr;
    float speed = 0.0f;
    if (data && data->rigidBody)
    {
        const plat::Vector3 velocity = data->rigidBody->GetVelocity();
        // The limit is on the squared length, so speeds below 0.001 are reported as exactly 0; a
        // body creeping at 0.0005 counts as standing.
        if (plat::Vec3LengthSq(velocity) >= 0.000001f)
            speed = plat::Vec3Length(velocity);
    }
    PushNumber(L, speed);
    return 1;
}

int CheckVisible(lua_State* L)
{
    const auto* object = ObjectArgAs<CPGameObject>(L, 1);
    const CPLevel* level = GetCurrentLevel();
    // Stays false when the object, the level or its camera is missing, so false does not prove
    // that the object is out of view.
    bool visible = false;
    if (object && level && level->camera)
    {
        // This tests the collision bounds, not the world bounds that GetBBoxInfo reports.
        const CPAxisBox& box = object->GetCollisionBounds();
        visible = level->camera->MainView().BoxInFrustum(box.min, box.max);
    }
    PushBool(L, visible);
    return 1;
}

// The copy is the script's, reached without a reference like every object handed over.
int Clone(lua_State* L)
{
    auto* source = ObjectArgAs<CPGameObject>(L, 1);
    if (!source)
    {
        PushObject(L, nullptr);
        return 1;
    }
    auto* copy = new CPGameObject(source->GetName());
    copy->CopyFrom(CPRef(source));
    // Recorded by handle before it is handed over, since the script's value holds no reference:
    // from here on ReleaseMadeObject or DeleteMadeObjects can find the copy and free it.
    AdoptMadeObject(copy);
    PushObject(L, copy);
    return 1;
}
} // namespace script
