#include "script/EffectFunctions.h"

#include "core/PCommandDispatcher.h"
#include "core/PGameObject.h"
#include "core/PObjectPool.h"
#include "game/PGameData.h"
#include "platform/clock/Clock.h"
#include "platform/gfx/math/Matrix.h"
#include "platform/random/Random.h"
#include "script/PScriptArgs.h"
#include "script/RaceAccess.h"

#include <string>

namespace
{
using namespace script;

// Effects run on their own: no owner, no length.
void SpawnPooledEffect(const std::string& name, const plat::Vector3& point,
                       const plat::Vector3& direction)
{
    if (CPObjectPool* pool = GetObjectPool())
        pool->Spawn(name, point, direction, -1.0f, CPRef(), 0.0f);
}

// A draw of 0 to 99 from the engine's generator.
int32_t PercentDraw()
{
    return plat::Random() % 100;
}
} // namespace

namespace script
{
// The point is given in the frame object's space; nothing is fired while the level stands.
int Shot(lua_State* L)
{
    const std::string name(StringArg(L, 1));
    const auto* frame = ObjectArgAs<CPGameObject>(L, 2);
    const CPLevel* level = GetCurrentLevel();
    if (!frame || !level || level->stopped)
        return 0;
    const plat::Vector3 point = plat::Vec3TransformCoord(VectorArg(L, 3), frame->GetWorldMatrix());
    SpawnPooledEffect(name, point, {});
    return 0;
}

// A destroyed object of the source drops, by its chance, the bonus its drop table names.
int SetBonus(lua_State* L)
{
    const CPGameData& data = GameDataOf(L);
    const float x = FloatArg(L, 1);
    const float y = FloatArg(L, 2);
    const int32_t source = IntArg(L, 3);
    // A source outside the game data's list would read a record that is not there: nothing
    // drops.
    if (source < 0 || static_cast<size_t>(source) >= data.bonusSources.size())
        return 0;
    const CPBonusSource& record = data.bonusSources[static_cast<size_t>(source)];
    const int32_t limit =
        ToInt32(double(data.difficultyCoefficients[1] * float(record.dropChance)));
    // Reseeded at every call: two drops within one millisecond draw alike.
    plat::SeedRandom(plat::GetMilliseconds());
    if (PercentDraw() > limit)
        return 0;
    const int32_t draw = PercentDraw();
    for (const CPBonusDrop& drop : record.drops)
        if (drop.low <= draw && draw < drop.high)
        {
            if (!drop.objectName.empty())
                SpawnPooledEffect(drop.objectName, {x, y, 0.0f}, {x, y, 0.0f});
            break;
        }
    return 0;
}

// The super weapon goes off where the player's car is.
int SmartBomb(lua_State* L)
{
    CPGameData& data = GameDataOf(L);
    if (data.currentSetup.superWeaponCount <= 0)
        return 0;
    const CPLevel* level = GetCurrentLevel();
    const CPPlayer* player = level ? PlayerCar(*level) : nullptr;
    SpawnPooledEffect("super", player ? player->GetPosition() : plat::Vector3{}, {});
    --data.currentSetup.superWeaponCount;
    if (CPCommandDispatcher* dispatcher = GetCommandDispatcher())
        dispatcher->SendByName("gamemenu", "update_game_interface", "");
    return 0;
}

int Explosion(lua_State* L)
{
    const std::string name(StringArg(L, 1));
    SpawnPooledEffect(name, VectorArg(L, 2), {});
    return 0;
}

int DirectionalExplosion(lua_State* L)
{
    const std::string name(StringArg(L, 1));
    SpawnPooledEffect(name, VectorArg(L, 2), VectorArg(L, 5));
    return 0;
}
} // namespace script
