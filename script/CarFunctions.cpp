/*
 * Lua entry points that query and push the cars of the current level and read or write counters in
 * the game data. Most functions fetch the current car anew, act on it and return the number of
 * values pushed. Without a car, setters do nothing, while getters either push nothing, which a
 * script sees as nil, or push a default such as zero. Cars are moved by impulses rather than by
 * setting their position or velocity. Profile names and model names differ for some cars, so two
 * lookups over one table translate between them.
 */
#include "script/CarFunctions.h"

#include "game/PCar.h"
#include "game/PGameData.h"
#include "game/PPhysicData.h"
#include "script/PScriptArgs.h"
#include "script/RaceAccess.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>

namespace
{
using script::CurrentCar;

// Profile names and the car models they drive; anything else is its own model.
constexpr std::array<std::pair<const char*, const char*>, 6> kModelsOfPlayers = {{
    {"audi_tt", "audi_tt"},
    {"bmw", "bmw_i745"},
    {"gaz_3110_main", "gaz_z110"},
    {"volswagen_toureg", "volk_t"},
    {"uaz", "uaz_469"},
    {"zil_130_", "zil_130"},
}};

// Linear search by profile name: "bmw" gives "bmw_i745", while a name not in the table comes back
// unchanged.
std::string ModelOfPlayer(const std::string& name)
{
    for (const auto& [player, model] : kModelsOfPlayers)
        if (name == player)
            return model;
    return name;
}

// The reverse search: "uaz_469" gives "uaz". Each model must stay unique in the table, since the
// first match wins.
std::string PlayerOfModel(std::string_view name)
{
    for (const auto& [player, model] : kModelsOfPlayers)
        if (name == model)
            return player;
    return std::string(name);
}

// The game data's counts that scripts read and write whole.
template <int32_t CPGameData::*Count> int GetDataCount(lua_State* L)
{
    script::PushNumber(L, script::GameDataOf(L).*Count);
    return 1;
}

// The member is a template argument, so each counter's entry point below is a single call. The
// number is stored as the script gives it, with no clamping.
template <int32_t CPGameData::*Count> int SetDataCount(lua_State* L)
{
    script::GameDataOf(L).*Count = script::IntArg(L, 1);
    return 0;
}

// Judged by damage alone, with exactly 100 counting as destroyed. IsDead reads the separate dead
// flag instead, so the two can differ.
bool IsDestroyedCar(const CPPlayer& car)
{
    return car.damage >= 100.0f;
}

plat::Vector3 CarVelocity(const CPPlayer& car)
{
    const plat::Vector4 velocity = car.GetVelocity();
    return {velocity.x, velocity.y, velocity.z};
}

// Pushes a car that has come within the radius (in the ground plane) back along its velocity.
void RepelCarIfNear(CPPlayer& car, float x, float y, float radius)
{
    // Only cars on the Moonguard side are repelled.
    if ((car.participantFlags & CPPlayer::kMoonguard) == 0)
        return;
    const plat::Vector3& at = car.GetPosition();
    const float dx = x - at.x;
    const float dy = y - at.y;
    // Compares squares to spare a root. With radius 5, offsets of 3 and 4 give 25 against 25, so a
    // car exactly on the edge is still pushed.
    if (dx * dx + dy * dy > radius * radius)
        return;
    const plat::Vector3 velocity = CarVelocity(car);
    const float lengthSq = plat::Vec3LengthSq(velocity);
    // A car that is almost standing has no usable direction; the zero vector avoids dividing by a
    // length near zero and makes the impulse zero.
    const plat::Vector3 unit =
        lengthSq < 0.000001f ? plat::Vector3{} : velocity * (1.0f / std::sqrt(lengthSq));
    // The strength is fixed whatever the speed: a velocity of (10, 0, 0) gives an impulse of (-72,
    // 0, 0). The direction comes from the car's motion, not from where the centre lies.
    car.ApplyImpulse(at, unit * -72.0f);
}
} // namespace

namespace script
{
int GetPlayerPosition(lua_State* L)
{
    const CPPlayer* car = CurrentCarOrNull();
    // Pushes the origin when there is no car, so a script gets three numbers in either case.
    PushVector(L, car ? car->GetPosition() : plat::Vector3{});
    return 3;
}

int GetPlayerSpeed(lua_State* L)
{
    const CPLevel* level = GetCurrentLevel();
    PushNumber(L, level ? level->playerSpeed : 0.0f);
    return 1;
}

int GetPlayerSlide(lua_State* L)
{
    PushNumber(L, 1.0);
    return 1;
}

int GetPlayerDirection(lua_State* L)
{
    const CPPlayer* car = CurrentCarOrNull();
    if (!car)
        return 0;
    PushVector(L, ForwardOf(*car));
    return 3;
}

int GetPlayerMass(lua_State* L)
{
    if (!GetCurrentLevel())
        return 0;
    // With an argument the mass of that object is read, otherwise that of the current car. An
    // argument that yields no object, or an object without physics data, gives 0; no argument and
    // no car gives no result.
    const CPGameObject* object =
        lua_gettop(L) >= 1 ? ObjectArgAs<CPGameObject>(L, 1) : CurrentCarOrNull();
    if (!object && lua_gettop(L) == 0)
        return 0;
    const CPPhysicData* data = object ? PhysicDataOf(*object) : nullptr;
    PushNumber(L, data ? data->mass : 0.0f);
    return 1;
}

int GetPlayerDamage(lua_State* L)
{
    const CPPlayer* car = CurrentCarOrNull();
    if (!car)
        return 0;
    PushNumber(L, car->damage);
    return 1;
}

int IsDead(lua_State* L)
{
    const CPPlayer* car = CurrentCarOrNull();
    // A missing car counts as dead.
    PushBool(L, !car || car->dead != 0);
    return 1;
}

int IsInGloom(lua_State* L)
{
    const auto* car = ObjectArgAs<CPPlayer>(L, 1);
    PushBool(L, car && car->inGloom != 0);
    return 1;
}

int IsDamageMsg(lua_State* L)
{
    const CPLevel* level = GetCurrentLevel();
    const CPPlayer* player = level ? PlayerCar(*level) : nullptr;
    // True once the race is over or the player's loss has been shown; false without a level.
    PushBool(L, level && (level->raceOver || (player && player->lossShown != 0)));
    return 1;
}

int GetNitro(lua_State* L)
{
    const CPPlayer* car = CurrentCarOrNull();
    const CPCar* physical = car ? car->GetCarObject() : nullptr;
    if (!physical)
        return 0;
    PushNumber(L, physical->nitroTank);
    return 1;
}

int IsNitro(lua_State* L)
{
    const CPPlayer* car = CurrentCarOrNull();
    const CPCar* physical = car ? car->GetCarObject() : nullptr;
    if (!physical)
        return 0;
    // Needs both fuel in the tank and a request above zero, so holding the request on an empty
    // tank reads as false.
    PushBool(L, physical->nitroTank > 0.0f && physical->nitroRequest > 0.0f);
    return 1;
}

int PlayerNitro(lua_State* L)
{
    const float request = FloatArg(L, 1);
    const CPLevel* level = GetCurrentLevel();
    // Requests are ignored once the race is over.
    if (!level || level->raceOver)
        return 0;
    if (CPPlayer* car = CurrentCar(*level))
        car->SetNitro(request);
    return 0;
}

int ActivateAbilities(lua_State* L)
{
    const CPGameData& data = GameDataOf(L);
    const CPPlayer* car = CurrentCarOrNull();
    if (!car)
        return 0;
    // Two results, the car's ability count and then the limit from the game data; neither is
    // changed.
    PushNumber(L, car->abilities);
    PushNumber(L, data.abilityLimit);
    return 2;
}

int SetAbilitiesCount(lua_State* L)
{
    if (CPPlayer* car = CurrentCarOrNull())
        car->abilities = IntArg(L, 1);
    return 0;
}

int SetMaxAbilityCount(lua_State* L)
{
    return SetDataCount<&CPGameData::abilityLimit>(L);
}

int GetPlayerMana(lua_State* L)
{
    return GetDataCount<&CPGameData::mana>(L);
}

int SetPlayerMana(lua_State* L)
{
    return SetDataCount<&CPGameData::mana>(L);
}

int GetPoints(lua_State* L)
{
    return GetDataCount<&CPGameData::points>(L);
}

int SetPoints(lua_State* L)
{
    return SetDataCount<&CPGameData::points>(L);
}

int SetKills(lua_State* L)
{
    return SetDataCount<&CPGameData::kills>(L);
}

// The participant flags the level gives the player's car: the player bit with the side.
int SetPlayerType(lua_State* L)
{
    // The side matters to the pushes below: CheckIntersection moves only Moonguard cars and
    // ThrowPlayer only Sunguard ones.
    GameDataOf(L).playerType = BoolArg(L, 1) ? CPPlayer::kHumanPlayer | CPPlayer::kMoonguard
                                             : CPPlayer::kHumanPlayer | CPPlayer::kSunguard;
    return 0;
}

int GetActiveCar(lua_State* L)
{
    const std::string model = ModelOfPlayer(GameDataOf(L).playerName);
    PushString(L, model);
    return 1;
}

// Without an argument this tests the current car; with one, the car of the given model. A current
// car is required in both cases, otherwise nothing is pushed.
int IsPlayerDead(lua_State* L)
{
    const bool named = lua_gettop(L) >= 1;
    const std::string_view model = named ? StringArg(L, 1) : std::string_view();
    const CPLevel* level = GetCurrentLevel();
    const CPPlayer* current = level ? CurrentCar(*level) : nullptr;
    if (!current)
        return 0;
    if (!named)
    {
        PushBool(L, IsDestroyedCar(*current));
        return 1;
    }
    // Cars are identified by profile name, so the model is translated first: "zil_130" is looked
    // for as "zil_130_".
    const std::string name = PlayerOfModel(model);
    // Opponents are searched before the current car and the first match decides, so an opponent of
    // the same name hides the current car. A name nobody bears ends in false.
    for (size_t i = 0; i < level->cars.size(); ++i)
        if (const CPPlayer* car = Opponent(*level, i); car && car->participantName == name)
        {
            PushBool(L, IsDestroyedCar(*car));
            return 1;
        }
    PushBool(L, current->participantName == name && IsDestroyedCar(*current));
    return 1;
}

int SetCarParams(lua_State* L)
{
    if (auto* car = ObjectArgAs<CPPlayer>(L, 1))
        car->SetControls(FloatArg(L, 2), FloatArg(L, 3));
    return 0;
}

int LockPlayer(lua_State* L)
{
    if (CPPlayer* car = CurrentCarOrNull())
        car->SetLocked(BoolArg(L, 1));
    return 0;
}

int LockPlayers(lua_State* L)
{
    const bool locked = BoolArg(L, 1);
    const CPLevel* level = GetCurrentLevel();
    if (!level)
        return 0;
    if (CPPlayer* car = CurrentCar(*level))
        car->SetLocked(locked);
    // Opponent can give null for a slot, so each one is checked.
    for (size_t i = 0; i < level->cars.size(); ++i)
        if (CPPlayer* car = Opponent(*level, i))
            car->SetLocked(locked);
    return 0;
}

int PlayerApplyImpulse(lua_State* L)
{
    CPPlayer* car = CurrentCarOrNull();
    if (!car)
        return 0;
    // With more than three arguments, the first three are the point of application and the next
    // three the impulse. With three, they are the impulse, applied at the car's position.
    if (lua_gettop(L) > 3)
        car->ApplyImpulse(VectorArg(L, 1), VectorArg(L, 4));
    else
        car->ApplyImpulse(car->GetPosition(), VectorArg(L, 1));
    return 0;
}

int ApplyImpulse(lua_State* L)
{
    if (auto* car = ObjectArgAs<CPPlayer>(L, 1))
        car->ApplyImpulse(car->GetPosition(), VectorArg(L, 2));
    return 0;
}

int StopPlayerCar(lua_State* L)
{
    // Brakes with one impulse against the motion rather than zeroing the velocity: (10, 0, 0)
    // gives (-40, 0, 0). Mass is not taken into account.
    if (CPPlayer* car = CurrentCarOrNull())
        car->ApplyImpulse(car->GetPosition(), CarVelocity(*car) * -4.0f);
    return 0;
}

// A Sunguard car is thrown up from behind its centre; the heavy truck from twice as far back
// with half the push.
int ThrowPlayer(lua_State* L)
{
    auto* car = ObjectArgAs<CPPlayer>(L, 1);
    if (!car || (car->participantFlags & CPPlayer::kSunguard) == 0)
        return 0;
    const plat::Vector3 forward = ForwardOf(*car);
    const CPPhysicData* data = PhysicDataOf(*car);
    // The push grows with the mass: at 1000 it is 62500, or 31250 for the truck. Without physics
    // data the mass is 0 and so is the impulse.
    const float mass = data ? data->mass : 0.0f;
    if (car->participantName == "zil_130_")
        car->ApplyImpulse(car->GetPosition() - forward * 2.0f, {0.0f, 0.0f, 31.25f * mass});
    else
        car->ApplyImpulse(car->GetPosition() - forward, {0.0f, 0.0f, 62.5f * mass});
    return 0;
}

int CheckIntersection(lua_State* L)
{
    const float x = FloatArg(L, 1);
    const float y = FloatArg(L, 2);
    // The radius is the fourth argument; the third is not read, as the distance is measured in x
    // and y only.
    const float radius = FloatArg(L, 4);
    const CPLevel* level = GetCurrentLevel();
    if (!level)
        return 0;
    if (CPPlayer* car = CurrentCar(*level))
        RepelCarIfNear(*car, x, y, radius);
    for (size_t i = 0; i < 5; ++i)
        if (CPPlayer* car = Opponent(*level, i))
            RepelCarIfNear(*car, x, y, radius);
    return 0;
}
} // namespace script
