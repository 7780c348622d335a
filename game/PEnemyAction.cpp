/*
 * Runs an enemy's clips, its attacks on the player's car, and its damage and death.
 * SwitchAnimation stores a request in currentAction, and the name kept there decides both what
 * NextActionAnimation does next and which attack PerformAttack makes. Losing all health, or
 * blowing itself up, leads to the dead state through the same stateClock and stateValue that the
 * firing clips use to return to idle.
 */
#include "game/PEnemyAction.h"

#include "Sound/NSound.h"
#include "Sound/PSoundManager.h"
#include "core/PCommandDispatcher.h"
#include "core/PFrame.h"
#include "core/PGameObject.h"
#include "core/PGeometryUtil.h"
#include "core/PObjectPool.h"
#include "core/PRayQuery.h"
#include "core/PStringUtil.h"
#include "game/PGameData.h"
#include "game/PLevel.h"
#include "game/PPhysicData.h"
#include "game/PShotMath.h"
#include "platform/gfx/math/Math.h"
#include "platform/physics/RigidBody.h"
#include "platform/random/Random.h"

#include <algorithm>
#include <cmath>

namespace
{
void SpawnEffect(const std::string& name, const plat::Vector3& at, const plat::Vector3& along)
{
    if (CPObjectPool* pool = GetObjectPool())
        pool->Spawn(name, at, along, -1.0f, CPRef(), 0.0f);
}

// (cos, sin) of the yaw: the turn about z that Turn applies.
plat::Vector3 Turn(const plat::Vector3& yaw, const plat::Vector3& v)
{
    // A plain turn about z: with yaw (0, 1), a quarter turn, (1, 0, 0) becomes (0, 1, 0).
    return {v.x * yaw.x - v.y * yaw.y, v.x * yaw.y + v.y * yaw.x, v.z};
}

void PlayAgain(const std::string& soundName)
{
    CPSoundManager* sounds = GetSoundManager();
    auto* sound = dynamic_cast<CNSound*>(sounds ? sounds->GetSound(soundName).Get() : nullptr);
    if (sound == nullptr)
        return;
    // A sound still running is cut short and rewound, so that quick blows are all heard from the
    // start.
    if (sound->IsPlaying())
    {
        sound->Stop();
        sound->Rewind();
    }
    sound->Play(0, 0);
}
} // namespace

void CPEnemyAction::SwitchAnimation(std::string animation, bool once, bool restart,
                                    int32_t reportFrame)
{
    // Asking again for the running clip changes nothing unless a restart is wanted, so callers may
    // repeat the request freely.
    if (animation == currentAction.name && !restart)
        return;
    currentAction = CPClipRequest{};
    currentAction.name = std::move(animation);
    currentAction.loopLimit = once ? 1 : 0;
    // A report frame is kept only for clips that play once; looping ones get -1.
    currentAction.reportFrame = once ? reportFrame : -1;
    if (owner)
        owner->SetAnimation(currentAction, false);
}

void CPEnemyAction::NextActionAnimation()
{
    // This is a reference, so SwitchAnimation changes it. The branch is chosen before that and
    // must not read the name afterwards.
    const std::string& current = currentAction.name;
    if (current == "melee1" || current == "melee2")
    {
        StartNextBlow();
    }
    else if (current == "fire")
    {
        // Firing repeats for as long as the flag is 1. Once it is cleared, no further shot is
        // started here.
        if (firing == 1)
        {
            SwitchAnimation("fire", true, true, fireReportFrame);
            if (attackCycle)
                attackCycle->OnNextAttack();
        }
    }
    else if (current == "fire_in")
    {
        SwitchAnimation("fire", true, true, fireReportFrame);
        firing = 1;
    }
    else if (current == "fire_out")
    {
        // The closing clip of the firing sequence hands the enemy back to idle with a fresh clock.
        stateClock = 0.0f;
        stateValue = stateTable[kStateIdle];
        firing = 0;
    }
    else if (current == "death1" || current == "death2")
    {
        if (owner)
            owner->SetCollidable(false); // rays no longer hit the body
        deathAnimation = 0;
    }
    actionBusy = 0;
}

void CPEnemyAction::StartNextBlow()
{
    // There are two blow records: a count outside 1..2 uses the nearest one that exists.
    const int32_t variants = std::clamp(meleeCount, 1, 2);
    const int32_t blow = plat::Random() % variants + 1;
    currentMelee = "melee" + std::to_string(blow);
    // The same blow may be drawn twice running, so the restart is forced; otherwise
    // SwitchAnimation would ignore the second one.
    SwitchAnimation(currentMelee, true, true, melee[blow - 1].reportFrame);
    if (attackCycle)
        attackCycle->OnNextAttack();
}

void CPEnemyAction::PerformAttack()
{
    CPLevel* level = GetCurrentLevel();
    auto* player = level ? dynamic_cast<CPGameObject*>(level->playerCar.Get()) : nullptr;
    if (frame == nullptr || owner == nullptr || player == nullptr)
        return;

    plat::Vector3 facing = frame->GetAxisZ();
    facing.z = 0.0f;
    const float length = plat::Vec3Length(facing);
    if (length > 0.0f)
        facing /= length;
    const float c = plat::Vec3Dot(facing, referenceForward);
    float yaw = std::fabs(c) < 0.0001f ? 0.0f : ClampedAcos(c);
    // The arc cosine gives only the size of the angle; the cross product's z tells the side.
    // Facing 60 degrees clockwise of referenceForward gives 1.05, turned into -1.05.
    if (plat::Vec3Cross(referenceForward, facing).z < 0.0f)
        yaw = -yaw;
    const plat::Vector3 yawTurn{std::cos(yaw), std::sin(yaw), 0.0f};

    const plat::Vector3 origin = frame->GetOrigin();
    const plat::Vector3 target = player->GetPosition();
    const plat::Vector3 toPlayer = plat::Vec3Normalize(target - origin);

    const std::string& current = currentAction.name;
    if (current == "melee1" || current == "melee2")
    {
        MeleeBlow(current == "melee1" ? 1 : 2, origin, toPlayer, yawTurn, *player);
    }
    else if (current == "fire")
    {
        // Muzzle, reach and push are given for an enemy facing referenceForward, so they are
        // turned by the yaw before use.
        const plat::Vector3 from = origin + Turn(yawTurn, muzzle);
        // The aim is taken from the muzzle, not from the enemy's origin, to a point 0.3 above the
        // player's position.
        Shoot(from, plat::Vec3Normalize(target + plat::Vector3{0.0f, 0.0f, 0.3f} - from));
    }
}

void CPEnemyAction::MeleeBlow(int32_t blow, const plat::Vector3& origin,
                              const plat::Vector3& toPlayer, const plat::Vector3& yawTurn,
                              CPGameObject& player)
{
    const CPMeleeBlow& record = melee[blow - 1];
    CPLevel* level = GetCurrentLevel();
    CPRayQuery query;
    query.excluded = owner;
    query.start = {origin.x, origin.y, 1.5f}; // a blow is tested at a fixed height
    query.direction = plat::Vec3Normalize({toPlayer.x, toPlayer.y, 0.0f});
    // The length of the reach vector serves as the ray's range, while its direction only places
    // the blow point.
    query.distance = plat::Vec3Length(record.reach);
    // The ray must end on the player's own object; anything else, a missing level or a zero
    // direction is a miss.
    const bool reached = level != nullptr && plat::Vec3LengthSq(query.direction) > 0.0f &&
                         level->TraceRay(query) && query.hitRoot.Get() == &player;

    const plat::Vector3 blowPoint = origin + Turn(yawTurn, record.reach);
    const plat::Vector3 push = Turn(yawTurn, record.push);
    // Tested before the reach, so the explosion goes off even when the player is too far away. No
    // damage is dealt by this branch itself.
    if (blow == 1 && attackType == "explosion")
    {
        // Self-destruction: dead and announced, but no reward (death handled stays clear).
        SpawnEffect("rocket_exp2", blowPoint, toPlayer);
        stateClock = 0.0f;
        stateValue = stateTable[kStateDead];
        AnnounceDeath();
        return;
    }
    if (!reached)
        return;
    PlayAgain(sounds[blow == 1 ? "hit1" : "hit2"]);
    const auto* data = dynamic_cast<const CPPhysicData*>(player.GetPhysicData().Get());
    if (data != nullptr && data->rigidBody != nullptr)
        data->rigidBody->ApplyImpulse(push * record.pushScale, blowPoint);
    // The blow point is the direction of the hit too.
    player.Damage(blowPoint, blowPoint, record.damage, false, false);
}

void CPEnemyAction::Shoot(const plat::Vector3& from, const plat::Vector3& aim)
{
    // The draws get names because the order in which call arguments are evaluated is not fixed,
    // and the random sequence would depend on it.
    const auto inCone = [&aim](float angle)
    {
        const float u1 = RandomUnit();
        const float u2 = RandomUnit();
        return RandomInCone(aim, angle, u1, u2);
    };
    if (attackType == "hmgun")
    {
        SpawnEffect("trasser22", from, inCone(0.1f));
    }
    else if (attackType == "rocket")
    {
        ++shotCounter;
        const char* shot = "plazma_shot2";
        // Counts in threes: two plasma shots, then a third that is a rocket half of the time.
        if (shotCounter >= 3)
        {
            shotCounter = 0;
            if (plat::Random() % 2 == 0)
                shot = "srocket2";
        }
        SpawnEffect(shot, from, aim);
    }
    else if (attackType == "plasma")
    {
        SpawnEffect("plazma_shot2", from, aim);
    }
    else if (attackType == "mgun" || attackType == "lgun")
    {
        SpawnEffect("trasser21", from, aim);
    }
    else if (attackType == "shotgun")
    {
        // Each of the eight pellets draws its own direction within the cone.
        for (int i = 0; i < 8; ++i)
            SpawnEffect("trasser23", from, inCone(0.4f));
    }
}

void CPEnemyAction::TakeDamage(const plat::Vector3& hitPoint, const plat::Vector3& direction,
                               float amount, bool noEffect, bool special)
{
    if (dead != 0)
        return;
    if (auto* data = owner ? dynamic_cast<CPPhysicData*>(owner->GetPhysicData().Get()) : nullptr)
        data->hold = 0; // a held body can be pushed
    hit = 1;
    // Special damage costs health only where the hit effect is "oil1". Other enemies are still
    // marked as hit and released from their hold.
    if (!special || hitEffect == "oil1")
    {
        health -= amount;
        if (!noEffect)
            SpawnEffect(hitEffect, hitPoint, -direction * amount);
    }
    if (health > 0.0f)
        return;
    // Reward, kill count, gibs and announcement happen once: EnterDeathState sets the flag that
    // closes this branch.
    if (deathHandled == 0)
    {
        if (CPGameData* data = GetGameData())
        {
            data->money += static_cast<float>(reward);
            PostByName("gamemenu", "change_money", FormatFixed(data->money, 2));
            ++data->kills;
        }
        if (gibs != 0 && hitEffect == "blood1")
            BurstIntoGibs();
        AnnounceDeath();
    }
    // Outside the check above, so a further hit before dead is set starts the state clock again.
    EnterDeathState();
}

void CPEnemyAction::BurstIntoGibs()
{
    if (owner == nullptr)
        return;
    owner->SetVisible(false);
    const plat::Vector3 from = owner->GetPosition() + plat::Vector3{0.0f, 0.0f, gibHeight};
    // From 5 to 9 pieces.
    const int32_t count = plat::Random() % 5 + 5;
    plat::Vector3 along{0.0f, 0.0f, 1.0f};
    for (int32_t i = 0; i < count; ++i)
    {
        const float u1 = RandomUnit();
        const float u2 = RandomUnit();
        const float u3 = RandomUnit();
        const float tau = 2.0f * plat::kPi;
        // Each piece turns the previous direction further by three random angles. Rotation keeps
        // the length, so the vector stays a unit one.
        along = plat::Vec3TransformNormal(
            along, plat::MatrixRotationYawPitchRoll(tau * u3, tau * u2, tau * u1));
        SpawnEffect(plat::Random() % 2 == 1 ? "gib1" : "gib2", from, along);
    }
}

void CPEnemyAction::AnnounceDeath()
{
    if (silentDeath != 0 || deathAnnounced != 0)
        return;
    const plat::Vector3 at = owner ? owner->GetPosition() : plat::Vector3{};
    // The receiver gets name and position as one comma-separated text, such as
    // "name,1.50,-2.00,0.00".
    const std::string text =
        name + "," + FormatFixed(at.x, 2) + "," + FormatFixed(at.y, 2) + "," + FormatFixed(at.z, 2);
    if (CPCommandDispatcher* dispatcher = GetCommandDispatcher())
        dispatcher->SendByCategory("level", "enemy_death", text);
    // Set even when there was no dispatcher to send through, so the message is not tried again
    // later.
    deathAnnounced = 1;
}

void CPEnemyAction::EnterDeathState()
{
    deathHandled = 1;
    // The clock starts from zero, so time spent in the former state does not count towards the
    // dead one.
    stateClock = 0.0f;
    stateValue = stateTable[kStateDead];
}
