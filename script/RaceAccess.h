#pragma once

#include "game/PLevel.h"
#include "game/PPlayer.h"
#include "platform/gfx/math/Vector.h"

#include <lua.hpp>

class CPGameData;
struct CPCarSetup;
class CPGameObject;
class CPPhysicData;

// What the car and race script functions reach of the running level: its current car, its
// player car and its opponents, each only when it really is a car participant.
namespace script
{
inline CPPlayer* CurrentCar(const CPLevel& level)
{
    return dynamic_cast<CPPlayer*>(level.activeCar);
}

inline CPPlayer* PlayerCar(const CPLevel& level)
{
    return dynamic_cast<CPPlayer*>(level.playerCar.Get());
}

// The opponent at an index of the level's list, or null past its end or for another kind.
inline CPPlayer* Opponent(const CPLevel& level, size_t index)
{
    return index < level.cars.size() ? dynamic_cast<CPPlayer*>(level.cars[index].Get()) : nullptr;
}

// The game data; raises a Lua error when the driver made none, so call it before anything
// that needs destroying is built.
CPGameData& GameDataOf(lua_State* L);
// The nine part names, the super weapon count and the mine, in record order; answers 11.
int PushCarSetup(lua_State* L, const CPCarSetup& setup);
// Three float arguments from `first` on, and three numbers pushed.
plat::Vector3 VectorArg(lua_State* L, int first);
void PushVector(lua_State* L, const plat::Vector3& v);
// The current car of the current level, or null without either.
CPPlayer* CurrentCarOrNull();
// A car drives along minus Y of its body: that axis turned by the object's rotation, unit length.
plat::Vector3 ForwardOf(const CPGameObject& object);
// The object's physics data, or null.
CPPhysicData* PhysicDataOf(const CPGameObject& object);
} // namespace script
