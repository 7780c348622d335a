/*
 * Answers the mission scripts' questions about where an enemy may appear, which type it gets and
 * how the computer cars are doing, and lets scripts change a few values of those cars. Arguments
 * are taken by their place on the Lua stack, and a function's return value is the count of results
 * it pushed. The spawn functions measure from the player car and draw from plat::Random, so the
 * number and order of their draws decide what later draws give. Level and game data are looked up
 * afresh in the call that needs them; without a level, such a call pushes nothing and the script
 * sees nil.
 */
#include "script/EnemyFunctions.h"

#include "core/PGameObject.h"
#include "core/PSettings.h"
#include "game/PCar.h"
#include "game/PEnemyTypeTable.h"
#include "game/PGameData.h"
#include "game/PLevel.h"
#include "game/PPlayer.h"
#include "platform/gfx/math/Quaternion.h"
#include "platform/random/Random.h"
#include "script/PScriptArgs.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace
{
constexpr float kGivenSpread = 2.0f;
// Strip kept free along the level's edges: a level 1000 wide accepts x from -480 to 480.
constexpr float kBorder = 20.0f;
// Above this player speed a spawn point is mostly sought ahead of the car instead of around it.
constexpr float kAheadSpeed = 2.0f;
// A source is near when it lies in this shell around the player car.
constexpr float kNearSourceMin = 25.0f;
// Both limits of the shell are exclusive, see IsNearSource.
constexpr float kNearSourceMax = 40.0f;
constexpr float kRadarQuarterTurn = 1.5707964f;
// The longer side of the level spans this many pixels at the radar's scale.
constexpr float kRadarSize = 500.0f;
// The radar's centre, where the player car stands, is this far from the right edge of the screen
// and kRadarTop from the upper edge; kRadarLeft and kRadarBottom are the limits beyond which a
// mark is hidden.
constexpr int32_t kRadarRight = 109;
constexpr int32_t kRadarLeft = 205;
constexpr int32_t kRadarTop = 100;
constexpr int32_t kRadarBottom = 200;
constexpr int32_t kOffScreen = 50;

// In its own space the car looks along negative y; turned by the car's rotation this gives its
// heading.
const plat::Vector3 kCarForward{0.0f, -1.0f, 0.0f};

// The level's player car, or null.
const CPGameObject* PlayerCarObject(const CPLevel& level)
{
    // The cast gives null for an object of another type too, so callers need to test only the
    // pointer.
    return dynamic_cast<const CPGameObject*>(level.playerCar.Get());
}

// Without a car a default vector stands in, so the spawn functions go on instead of failing.
plat::Vector3 PlayerCarPosition(const CPLevel& level)
{
    const CPGameObject* car = PlayerCarObject(level);
    return car ? car->GetPosition() : plat::Vector3{};
}

// A draw of the generator below the modulus; a modulus of 0 (a spread too small to have
// room for one) gives 0, the draw is made either way.
int32_t RandomBelow(int32_t modulus)
{
    const int32_t value = plat::Random();
    return modulus == 0 ? 0 : value % modulus;
}

// A point D/2 ahead of the car, spread sideways over a quarter of D.
plat::Vector2 OffsetAhead(const CPGameObject* car, float spread)
{
    // With a spread of 80 the draw is 0 to 19 and the sideways part -10 to 9, at 40 ahead.
    const float r = static_cast<float>(RandomBelow(script::ToInt32(spread * 0.25f)));
    const plat::Vector3 local{r - spread * 0.125f, -0.5f * spread, 0.0f};
    const plat::Quaternion rotation = car ? car->GetRotation() : plat::Quaternion{};
    // Normalising and scaling again keeps the point at half the spread from the car, so the points
    // lie on an arc and not on a straight line. The height is dropped afterwards, which shortens
    // the flat distance when the car is tilted.
    const plat::Vector3 ahead =
        plat::Vec3Normalize(plat::QuaternionRotate(rotation, local)) * (spread * 0.5f);
    return {ahead.x, ahead.y};
}

// A point on the square of side D around the car.
plat::Vector2 OffsetOnSquare(float spread)
{
    const float half = spread * 0.5f;
    const int32_t side = script::ToInt32(spread);
    // The first draw picks the pair of sides, the second the place along them and the third which
    // of the two. With a spread of 80 the place runs from -40 to 39 in whole steps and the other
    // coordinate is -40 or 40.
    if (plat::Random() % 2 != 0)
    {
        const float x = static_cast<float>(RandomBelow(side)) - half;
        return {x, plat::Random() % 2 != 0 ? -half : half};
    }
    const float y = static_cast<float>(RandomBelow(side)) - half;
    return {plat::Random() % 2 != 0 ? -half : half, y};
}

// The name owning the share q of the weighted list; empty when no entry covers q.
std::string WeightedName(const std::vector<CPWeightedName>& list, int32_t q)
{
    // Shares are half open: with entries 0 to 30 and 30 to 100, a q of 30 belongs to the second.
    // Where shares overlap, the earlier entry wins.
    for (const CPWeightedName& entry : list)
        if (entry.start <= q && q < entry.end)
            return entry.name;
    return {};
}

bool IsNearSource(const CPEnemySource& source, const plat::Vector3& from)
{
    // The distance includes the height difference, and a source exactly 25 or 40 away is not near.
    const float distance = plat::Vec3Length(source.position - from);
    return distance > kNearSourceMin && distance < kNearSourceMax;
}

// The sources of the group with the side flag that are near the point.
std::vector<const CPEnemySource*> NearSources(const std::string& key, bool side,
                                              const plat::Vector3& from)
{
    // The pointers lead into the game data's own lists, so use them at once and do not keep them
    // across a change of those lists. Missing game data and an unknown key both give an empty
    // result.
    std::vector<const CPEnemySource*> nearby;
    const CPGameData* data = GetGameData();
    if (!data)
        return nearby;
    const auto group = data->enemySourceTypes.find(key);
    if (group == data->enemySourceTypes.end())
        return nearby;
    for (const CPEnemySource& source : group->second)
        if (source.side == side && IsNearSource(source, from))
            nearby.push_back(&source);
    return nearby;
}

// The participant name of the computer car a radar key stands for: the level keys its
// records by the car's index, so an index of a car participant names that car; any other
// key is taken as a name.
std::string RadarName(const CPLevel& level, const std::string& key)
{
    size_t index = 0;
    const char* end = key.data() + key.size();
    const auto [last, error] = std::from_chars(key.data(), end, index);
    // The whole key has to be a number: "2" stands for the third car, while "2a", "-1" and an
    // index past the list come back unchanged.
    if (error != std::errc() || last != end || index >= level.cars.size())
        return key;
    const auto* car = dynamic_cast<const CPPlayer*>(level.cars[index].Get());
    return car ? car->participantName : key;
}

// Which names count depends on the player's side flags; with neither flag set no mark is made.
// Names are compared in full, so "zil_130" without its underscore does not match.
bool IsRadarMark(uint32_t playerFlags, const std::string& name)
{
    static const std::array<std::string_view, 3> kSunguardFoes = {"gaz_3110_main", "uaz",
                                                                  "zil_130_"};
    static const std::array<std::string_view, 3> kMoonguardFoes = {"audi_tt", "bmw",
                                                                   "volswagen_toureg"};
    const auto has = [&name](const auto& names)
    { return std::find(names.begin(), names.end(), name) != names.end(); };
    return ((playerFlags & CPPlayer::kSunguard) != 0 && has(kSunguardFoes)) ||
           ((playerFlags & CPPlayer::kMoonguard) != 0 && has(kMoonguardFoes));
}

// The participant name behind a car model's name; other models are their own name.
std::string_view ParticipantOfModel(std::string_view model)
{
    static const std::array<std::pair<std::string_view, std::string_view>, 6> kModels = {{
        {"zil_130", "zil_130_"},
        {"uaz_469", "uaz"},
        {"gaz_z110", "gaz_3110_main"},
        {"audi_tt", "audi_tt"},
        {"bmw_i745", "bmw"},
        {"volk_t", "volswagen_toureg"},
    }};
    for (const auto& [from, to] : kModels)
        if (from == model)
            return to;
    // This view is the caller's own text, so the result must not outlive the argument.
    return model;
}
} // namespace

namespace script
{
// Scripts unpack the five results by position, and the order is not that of the field names: first
// number, second text, second number, first text, third text. Without a table the values of a
// default entry are answered.
int GetEnemyData(lua_State* L)
{
    const std::string_view name = StringArg(L, 1);
    CPEnemyTypeTable* table = GetEnemyTypeTable();
    const CPEnemyType type = table ? table->Get(std::string(name)) : CPEnemyType{};
    PushNumber(L, type.firstNumber);
    PushString(L, type.secondText);
    PushNumber(L, type.secondNumber);
    PushString(L, type.firstText);
    PushString(L, type.thirdText);
    return 5;
}

int AddEnemy(lua_State*)
{
    return 0;
}

// Answers whether the point lies inside the level, then its x and y. A string as argument 3 means
// that arguments 4 and 5 name the place, and Lua counts a number as a string here; otherwise a
// point is drawn near the player car, with argument 2 as the spread.
int GetPositionForEnemy(lua_State* L)
{
    const bool given = lua_isstring(L, 3) != 0;
    const float spread = given ? kGivenSpread : FloatArg(L, 2);
    const float x = FloatArg(L, 4);
    const float y = FloatArg(L, 5);
    const CPLevel* level = GetCurrentLevel();
    if (!level)
        return 0;

    // The level is centred on the origin, so one limit serves both signs. A side shorter than 40
    // makes its limit negative, and then no point passes.
    const float hx = level->levelWidth * 0.5f - kBorder;
    const float hy = level->levelHeight * 0.5f - kBorder;
    const CPGameObject* car = PlayerCarObject(*level);
    const plat::Vector3 from = PlayerCarPosition(*level);
    plat::Vector2 candidate;
    bool ok = false;
    // A point outside the limits is drawn once more. If that fails too, the last point is still
    // answered with false before it, so the script has to look at the flag.
    for (int attempt = 0; attempt < 2 && !ok; ++attempt)
    {
        if (given)
            candidate = {x + 2.0f, y + 2.0f};
        else
        {
            // A fast car looks ahead in four draws of five. The speed is tested first, so a slow
            // car does not use up this draw.
            const bool ahead = level->playerSpeed > kAheadSpeed && plat::Random() % 5 != 0;
            const plat::Vector2 offset = ahead ? OffsetAhead(car, spread) : OffsetOnSquare(spread);
            candidate = {from.x + offset.x, from.y + offset.y};
        }
        ok = -hx <= candidate.x && candidate.x <= hx && -hy <= candidate.y && candidate.y <= hy;
    }
    PushBool(L, ok);
    PushNumber(L, candidate.x);
    PushNumber(L, candidate.y);
    return 3;
}

// Answers a type name, whether it came from a nearby source, and the place: that of the source, or
// the player car's when no source is near. Argument 1 serves twice, as the key of a source group
// and as the number of a mission step.
int GetEnemyType(lua_State* L)
{
    // Scripts count mission steps from 1, so step 3 reads record 2.
    const int32_t index = ToInt32(NumberArg(L, 1) - 1.0);
    const bool side = BoolArg(L, 2);
    const std::string_view keyText = StringArg(L, 1);
    const CPLevel* level = GetCurrentLevel();
    if (!level)
        return 0;

    plat::Vector3 position = PlayerCarPosition(*level);
    std::string type;
    bool found = false;
    const std::vector<const CPEnemySource*> nearby =
        NearSources(std::string(keyText), side, position);
    if (!nearby.empty())
    {
        found = true;
        const CPEnemySource& chosen = *nearby[static_cast<size_t>(plat::Random()) % nearby.size()];
        // The draw of 0 to 99 is matched against the source's shares. If they leave a gap, the
        // type can be empty although found is true.
        const int32_t q = plat::Random() % 100;
        position = chosen.position;
        type = WeightedName(chosen.enemyTypes, q);
    }
    else
    {
        const int32_t q = plat::Random() % 100;
        // A mission step without a record has no enemy type.
        const CPGameData* data = GetGameData();
        if (data && index >= 0 && static_cast<size_t>(index) < data->missionStages.size())
            type = WeightedName(data->missionStages[static_cast<size_t>(index)].enemyTypes, q);
    }
    PushString(L, type);
    PushBool(L, found);
    PushNumber(L, position.x);
    PushNumber(L, position.y);
    return 4;
}

// Makes the same search as GetEnemyType but draws nothing, so it can be asked freely beforehand.
// The arguments come the other way round here: the side first, then the key.
int IsEnemySourceNear(lua_State* L)
{
    const bool side = BoolArg(L, 1);
    const std::string_view key = StringArg(L, 2);
    const CPLevel* level = GetCurrentLevel();
    if (!level)
        return 0;
    PushBool(L, !NearSources(std::string(key), side, PlayerCarPosition(*level)).empty());
    return 1;
}

// Counts no cars itself; the answer is made from the script's own arguments.
int GetAICount(lua_State* L)
{
    return ReturnLastArgument(L);
}

// Answers the length of a flat list and then the list, with three entries for each opponent:
// screen x, screen y and whether the player's side sees it as a foe. Four opponents give a length
// of 12.
int GetAIPositions(lua_State* L)
{
    const CPLevel* level = GetCurrentLevel();
    const CPGameData* data = GetGameData();
    if (!level || !data)
        return 0;

    const float size = std::max(level->levelWidth, level->levelHeight);
    const float width = static_cast<float>(cfg::screenWidth);
    const plat::Vector3 from = PlayerCarPosition(*level);
    const auto* player = dynamic_cast<const CPPlayer*>(level->playerCar.Get());
    const uint32_t flags = player ? player->participantFlags : 0;
    // Without a camera the angle comes to minus half a turn.
    const float angle = (level->camera ? level->camera->yaw : -kRadarQuarterTurn) - kRadarQuarterTurn;
    const float sinA = std::sin(angle), cosA = std::cos(angle);

    PushNumber(L, 3.0 * static_cast<double>(data->opponentPositions.size()));
    NewList(L);
    int key = 0;
    for (const auto& [name, position] : data->opponentPositions)
    {
        const float dx = position.x - from.x;
        // Taken the other way round than dx, because screen y grows downwards.
        const float dy = from.y - position.y;
        // With a longer side of 1000 the scale is 0.5, so a car 100 away is marked 50 pixels from
        // the centre. A level without size puts the marks on the centre instead of dividing by
        // zero.
        const float scale = size > 0.0f ? kRadarSize / size : 0.0f;
        float markX = (width - kRadarRight) + (dx * cosA - dy * sinA) * scale;
        const float markY = kRadarTop + (dx * sinA + dy * cosA) * scale;
        // A hidden mark keeps its three list entries, so the length stays right, and is moved past
        // the right edge: on a screen 800 wide, x below 595 becomes 850. Right and top need no
        // test, since marks too far that way leave the screen by themselves.
        if (!(markX >= width - kRadarLeft && markY <= kRadarBottom))
            markX = width + kOffScreen;
        SetListItem(L, ++key, markX);
        SetListItem(L, ++key, markY);
        SetListFlag(L, ++key, IsRadarMark(flags, RadarName(*level, name)));
    }
    return 2;
}

// The model name is first turned into a participant name, and the first car bearing it answers. A
// name that no car bears gives 0, which the script cannot tell from a car whose damage is 0.
int GetAIDamage(lua_State* L)
{
    const std::string_view model = StringArg(L, 1);
    const CPLevel* level = GetCurrentLevel();
    if (!level)
        return 0;
    const std::string_view name = ParticipantOfModel(model);
    float damage = 0.0f;
    for (const CPRef& ref : level->cars)
        if (const auto* car = dynamic_cast<const CPPlayer*>(ref.Get());
            car && car->participantName == name)
        {
            damage = car->damage;
            break;
        }
    PushNumber(L, damage);
    return 1;
}

// Only reads the abilities value and activates nothing; 0 stands in for a missing car.
int ActivateAbilitiesAI(lua_State* L)
{
    const auto* car = ObjectArgAs<CPPlayer>(L, 1);
    PushNumber(L, car ? car->abilities : 0);
    return 1;
}

// The speed is kept by the physical car, not by the participant, so 0 is answered when either is
// missing.
int GetPlayerSpeedAI(lua_State* L)
{
    const auto* car = ObjectArgAs<CPPlayer>(L, 1);
    const CPCar* physical = car ? car->GetCarObject() : nullptr;
    PushNumber(L, physical ? physical->speed : 0.0f);
    return 1;
}

int PlayerNitroAI(lua_State* L)
{
    auto* car = ObjectArgAs<CPPlayer>(L, 1);
    if (!car)
        return 0;
    // The number of arguments decides, not their values: even a nil or false passed second
    // releases the input.
    if (lua_gettop(L) > 1)
        car->ReleaseInput();
    else
        car->SetNitro(0.0f);
    return 0;
}

int SetAbilitiesCountAI(lua_State* L)
{
    const int32_t count = IntArg(L, 2);
    if (auto* car = ObjectArgAs<CPPlayer>(L, 1))
        car->abilities = count;
    return 0;
}

// A car that is not turned answers 0, -1, 0; without a car a default vector is answered.
int GetPlayerDirectionAI(lua_State* L)
{
    const auto* car = ObjectArgAs<CPPlayer>(L, 1);
    const plat::Vector3 direction =
        car ? plat::Vec3Normalize(plat::QuaternionRotate(car->GetRotation(), kCarForward))
            : plat::Vector3{};
    PushNumber(L, direction.x);
    PushNumber(L, direction.y);
    PushNumber(L, direction.z);
    return 3;
}
} // namespace script
