/*
 * Shared helpers for the script functions: they fetch the game data, the current car or an
 * object's physics data, and move vectors and car setups over the Lua stack. A missing car or
 * physics data comes back as null, while missing game data raises a Lua error.
 */
#include "script/RaceAccess.h"

#include "game/PGameData.h"
#include "game/PPhysicData.h"
#include "platform/gfx/math/Matrix.h"
#include "script/PScriptArgs.h"

namespace script
{
CPGameData& GameDataOf(lua_State* L)
{
    CPGameData* data = GetGameData();
    // luaL_error does not return, so the dereference below is reached only with data present.
    if (!data)
        luaL_error(L, "no game data");
    return *data;
}

int PushCarSetup(lua_State* L, const CPCarSetup& setup)
{
    for (const std::string* part :
         {&setup.weapon1, &setup.weapon2, &setup.weapon3, &setup.equipment1, &setup.equipment2,
          &setup.bumper, &setup.engine, &setup.armour, &setup.superWeapon})
        PushString(L, *part);
    PushNumber(L, setup.superWeaponCount);
    PushString(L, setup.mine);
    // Nine part names, the count and the mine; it must match the pushes above, since Lua takes
    // this as the number of results.
    return 11;
}

plat::Vector3 VectorArg(lua_State* L, int first)
{
    // Braces evaluate left to right, so with `first` 2 the arguments 2, 3 and 4 become x, y and z.
    return {FloatArg(L, first), FloatArg(L, first + 1), FloatArg(L, first + 2)};
}

void PushVector(lua_State* L, const plat::Vector3& v)
{
    PushNumber(L, v.x);
    PushNumber(L, v.y);
    PushNumber(L, v.z);
}

CPPlayer* CurrentCarOrNull()
{
    const CPLevel* level = GetCurrentLevel();
    return level ? CurrentCar(*level) : nullptr;
}

plat::Vector3 ForwardOf(const CPGameObject& object)
{
    const plat::Matrix turn = plat::MatrixRotationQuaternion(object.GetRotation());
    // An unrotated object gives (0, -1, 0).
    return plat::Vec3Normalize(plat::Vec3TransformNormal({0.0f, -1.0f, 0.0f}, turn));
}

CPPhysicData* PhysicDataOf(const CPGameObject& object)
{
    // The cast turns both missing data and data of another kind into null.
    return dynamic_cast<CPPhysicData*>(object.GetPhysicData().Get());
}
} // namespace script
