/*
 * Lua functions that act on one car or scene object, mostly the one given as the first argument.
 * Each turns its stack arguments into engine objects, does its work and returns how many results
 * it pushed. An argument that yields no object is tolerated: the call changes nothing on it. News
 * of damage goes out through the command dispatcher, so the race menu and the main scripts learn
 * of it by command name and not by return value.
 */
#include "script/RaceCarFunctions.h"

#include "core/PCommandDispatcher.h"
#include "core/PCommandReceiver.h"
#include "game/PGameData.h"
#include "game/PPhysicData.h"
#include "game/PPhysicWorld.h"
#include "interface/PInterface.h"
#include "interface/PWindow.h"
#include "script/PScriptArgs.h"
#include "script/RaceAccess.h"

#include <string>

namespace
{
using namespace script;

// Below this health the race warns that the car is in a bad way.
constexpr float kCriticalHealth = 20.0f;
// The weapon kind that burns while its trigger is held.
constexpr int32_t kFlamethrower = 8;

// Sends nothing when there is no dispatcher, so callers need not check for one.
void SendRaceCommand(const char* receiver, const char* command)
{
    if (CPCommandDispatcher* dispatcher = GetCommandDispatcher())
        dispatcher->SendByName(receiver, command, "");
}

// Null at any of three gaps: no object, no physics data or no body. Jump and IsRigid lean on this
// one test.
plat::physics::RigidBody* RigidBodyOfObject(const CPGameObject* object)
{
    const CPPhysicData* data = object ? PhysicDataOf(*object) : nullptr;
    return data ? data->rigidBody : nullptr;
}
} // namespace

namespace script
{
int SetBrake(lua_State* L)
{
    if (auto* car = ObjectArgAs<CPPlayer>(L, 1))
        car->SetBrake(BoolArg(L, 2));
    return 0;
}

int PlayerShot(lua_State*)
{
    if (CPLevel* level = GetCurrentLevel())
        level->playerShot = true;
    return 0;
}

int Jump(lua_State* L)
{
    auto* object = ObjectArgAs<CPGameObject>(L, 1);
    // A body is found only for a real object, so the position can be read here without another
    // null check.
    if (plat::physics::RigidBody* body = RigidBodyOfObject(object))
        body->ApplyImpulse({FloatArg(L, 2), FloatArg(L, 3), FloatArg(L, 4)}, object->GetPosition());
    return 0;
}

// The engine's icon of the race display is the window named after the committed engine.
int EngineState(lua_State* L)
{
    const CPGameData& data = GameDataOf(L);
    auto* display = ObjectArgAs<CPInterface>(L, 1);
    const std::string& engine = data.currentSetup.engine;
    // With no engine in the committed setup there is no window name to look up.
    if (!display || engine.empty())
        return 0;
    if (CPWindow* icon = display->FindWindow(engine))
        icon->SetVisible(BoolArg(L, 2));
    return 0;
}

// Hides the car, stops its collisions, removes its body and then deactivates it in the physics
// world. An object without physics data is left wholly untouched, still visible.
int KillPlayer(lua_State* L)
{
    auto* car = ObjectArgAs<CPGameObject>(L, 1);
    CPPhysicData* data = car ? PhysicDataOf(*car) : nullptr;
    if (!data)
        return 0;
    car->SetVisible(false);
    car->SetCollidable(false);
    data->RemoveBody();
    if (CPPhysicWorld* world = GetPhysicWorld())
        world->Deactivate(CPRef(car));
    return 0;
}

// True while the car has health left; the first fall below nothing tells every main script.
int DamagePlayer(lua_State* L)
{
    const float coefficient = GameDataOf(L).difficultyCoefficients[2];
    auto* car = ObjectArgAs<CPPlayer>(L, 1);
    if (!car)
    {
        // A missing car is answered as alive, so a script does not take it for a death.
        PushBool(L, true);
        return 1;
    }
    const float amount = coefficient * FloatArg(L, 2);
    // Warns only on the hit that crosses the threshold. With a coefficient of 1.5 and damage 10
    // the amount is 15: health 30 falls to 15 and warns, while the next hit starts below 20 and
    // stays quiet.
    if (car->health > kCriticalHealth && car->health - amount <= kCriticalHealth)
        SendRaceCommand("main", "say_critical");
    car->health -= amount;
    // Decided before the clamp below, because a health reset to 0 would pass this test.
    const bool alive = car->health >= 0.0f;
    if (!alive)
        car->health = 0.0f;
    SendRaceCommand("gamemenu", "update_game_interface");
    // playerDeadSent is a latch: later hits on a dead car do not announce the death again.
    if (!alive && car->playerDeadSent == 0)
    {
        if (CPCommandDispatcher* dispatcher = GetCommandDispatcher())
            dispatcher->SendByCategory("main", "player_dead", "");
        car->playerDeadSent = 1;
    }
    PushBool(L, alive);
    return 1;
}

int SetShot(lua_State* L)
{
    auto* car = ObjectArgAs<CPPlayer>(L, 1);
    if (!car)
        return 0;
    // The trigger holds only with a weapon slot chosen and ammunition left; otherwise a request to
    // fire releases it.
    const bool firing = BoolArg(L, 2) && car->weaponSlot >= 0 && car->outOfAmmo == 0;
    car->trigger = firing ? 1 : 0;
    if (firing && car->weaponKind == kFlamethrower)
        car->flameTickClock = 0.0f;
    return 0;
}

int SetMineShot(lua_State* L)
{
    auto* car = ObjectArgAs<CPPlayer>(L, 1);
    if (car)
        car->mineTrigger = BoolArg(L, 2) && car->mineLauncher != 0 && car->outOfMines == 0;
    return 0;
}

int IsRigid(lua_State* L)
{
    PushBool(L, RigidBodyOfObject(ObjectArgAs<CPGameObject>(L, 1)) != nullptr);
    return 1;
}

int StartAnimation(lua_State* L)
{
    auto* object = ObjectArgAs<CPGameObject>(L, 1);
    if (!object)
        return 0;
    const std::string_view name = StringArg(L, 2);
    const int32_t loops = IntArg(L, 3);
    auto* receiver = ObjectArgAs<CPCommandReceiver>(L, 4);

    CPClipRequest request;
    // Copies the characters, so the request does not depend on the Lua string behind the view.
    request.name = std::string(name);
    request.speed = 1.0f;
    request.loopLimit = loops;
    request.notifyTarget = receiver;
    request.reportFrame = -1;
    request.startOffset = 0.0f;
    object->SetAnimation(request, false);
    return 0;
}

// The script gets no reference of its own to what is found.
int FindObject(lua_State* L)
{
    auto* parent = ObjectArgAs<CPGameObject>(L, 1);
    const std::string name(StringArg(L, 2));
    PushObject(L, parent ? parent->FindChild(name).Get() : nullptr);
    return 1;
}

int SetCurrentWeapon(lua_State* L)
{
    auto* car = ObjectArgAs<CPPlayer>(L, 1);
    const std::string name(StringArg(L, 2));
    // The search result is stored unchecked, so it replaces the former part whatever was found.
    if (car)
        car->weaponPart = car->FindChild(name);
    return 0;
}

int GetRealCarInfo(lua_State* L)
{
    return PushCarSetup(L, GameDataOf(L).currentSetup);
}

int SetObjectVisible(lua_State* L)
{
    if (auto* object = ObjectArgAs<CPGameObject>(L, 1))
        object->SetVisible(BoolArg(L, 2));
    return 0;
}
} // namespace script
