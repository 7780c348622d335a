/*
 * Turns physics contacts into dents, sparks and sound. OnBodyCollision sorts a contact by its
 * material ids and finds the game objects behind the bodies, then the world or car handler applies
 * the effects. A timer shared across the file spaces out the bursts between cars, and the sparks
 * are paid from CPEffectBudget.
 */
#include "game/PCollision.h"

#include "Render/PEmitterDesc.h"
#include "Render/PParticleManager.h"
#include "Sound/NSound.h"
#include "Sound/PSoundManager.h"
#include "core/PDrawable.h"
#include "core/PGameObject.h"
#include "core/PObjectList.h"
#include "core/PSettings.h"
#include "core/PTime.h"
#include "game/PCar.h"
#include "game/PEffectBudget.h"
#include "game/PPlayer.h"
#include "platform/physics/RigidBody.h"
#include "platform/random/Random.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kDegrees = 3.14159265358979f / 180.0f;

float impactTimer = 0.0f;
int32_t impactSerial = 0;
bool impactSerialSeen = false;

float SafeLength(const plat::Vector3& v)
{
    const float squared = plat::Vec3LengthSq(v);
    // Lengths under 0.001 count as zero, which keeps SafeNormalize from dividing by almost
    // nothing.
    return squared < 0.000001f ? 0.0f : std::sqrt(squared);
}

CPPlayer* ParticipantOf(CPGameObject* object)
{
    return dynamic_cast<CPPlayer*>(object);
}

CPCar* CarOf(const CPGameObject* object)
{
    return object ? dynamic_cast<CPCar*>(object->GetCar().Get()) : nullptr;
}

void Dent(CPGameObject& car, const plat::Vector3& point, float amount)
{
    // The dent is pressed from the contact point towards the car's position.
    if (auto* mesh = dynamic_cast<IPDrawable*>(car.GetDrawable().Get()))
        mesh->Deform(point, SafeNormalize(car.GetPosition() - point), amount);
}

void PlaySlam()
{
    CPSoundManager* sounds = GetSoundManager();
    if (!sounds)
        return;
    auto* slam = dynamic_cast<CNSound*>(sounds->GetSound("slam").Get());
    if (slam && !slam->IsPlaying())
    {
        slam->Rewind();
        slam->Play(0, 0);
    }
}

bool IsLevelPlayer(CPGameObject* object)
{
    const CPPlayer* participant = ParticipantOf(object);
    return participant && participant->levelPlayer != 0;
}

void SetCollided(CPGameObject* object)
{
    if (CPPlayer* participant = ParticipantOf(object))
        participant->collided = 1;
}

void CarAgainstWorld(CPGameObject& car, const plat::physics::CollisionInfo& info)
{
    const plat::Vector3& normal = info.collisionNormal;
    // Resting on level ground is no impact.
    if (!(normal.x == 0.0f && normal.y == 0.0f && normal.z != 0.0f))
        SetCollided(&car);

    // A tenth of the factor used between cars: a relative speed of 20 dents by 0.16 here and by
    // 1.6 there.
    const float amount = SafeLength(info.relativeSpeed) * 0.008f;
    Dent(car, info.worldContactPointA, amount);

    const CPPlayer* participant = ParticipantOf(&car);
    // CarOf is not null here, since OnBodyCollision has already turned away objects without a car.
    const plat::Vector4 velocity = participant ? participant->GetVelocity() : CarOf(&car)->velocity;
    // Sparks fly back against the motion and upwards: a velocity of (10, -4) gives (-10, 4, 4.5).
    const plat::Vector3 away{-velocity.x, -velocity.y,
                             0.45f * std::max(std::fabs(velocity.x), std::fabs(velocity.y))};
    // Cut down to a whole number, so a light touch throws no sparks. With psystems at 100 and a
    // relative speed of 21 the result is 8.
    const int32_t count = static_cast<int32_t>(static_cast<float>(cfg::psystems) * amount * 0.5f);
    SpawnSparks(info.worldContactPointA, SafeNormalize(away) * 10.0f, count);
    if (IsLevelPlayer(&car))
        PlaySlam();
}

void CarAgainstCar(CPGameObject& carA, CPGameObject& carB, const plat::physics::CollisionInfo& info)
{
    SetCollided(&carA);
    SetCollided(&carB);
    // A body that is not a rigid body counts as standing still.
    const plat::Vector3 velocityA =
        info.bodyA->AsRigidBody() ? info.bodyA->AsRigidBody()->GetVelocity() : plat::Vector3{};
    const plat::Vector3 velocityB =
        info.bodyB->AsRigidBody() ? info.bodyB->AsRigidBody()->GetVelocity() : plat::Vector3{};
    const float speedA = SafeLength(velocityA);
    const float speedB = SafeLength(velocityB);

    const float amount = SafeLength(info.relativeSpeed) * 0.08f;
    Dent(carA, info.worldContactPointA, amount);
    Dent(carB, info.worldContactPointB, amount);

    // Cars that stay pressed together report contacts frame after frame. Dents are applied to all
    // of them, but sparks and sound wait until more than 0.038 seconds have gathered: two frames
    // of 0.02.
    if (impactTimer <= 0.038f)
        return;
    // At equal speeds car B is taken as the faster one.
    const bool aFaster = speedA > speedB;
    const plat::Vector3 u = SafeNormalize(aFaster ? velocityA : velocityB);
    SpawnSparks(info.worldContactPointA, {-2.0f * u.x, -2.0f * u.y, 2.0f * (u.z + 1.0f)},
                cfg::psystems);
    if (IsLevelPlayer(aFaster ? &carA : &carB))
        PlaySlam();
    impactTimer = 0.0f;
}
} // namespace

plat::Vector3 SafeNormalize(const plat::Vector3& v)
{
    const float length = SafeLength(v);
    return length == 0.0f ? plat::Vector3{} : v / length;
}

void EmitEffect(const CPEmitterDesc& desc)
{
    if (CPParticleManager* particles = GetParticleManager())
        particles->AddEmitter(desc);
}

float RandomFraction()
{
    return static_cast<float>(plat::Random()) / static_cast<float>(plat::randomMax);
}

CPGameObject* ObjectOfBody(const plat::physics::Body* body)
{
    if (body == nullptr)
        return nullptr;
    // The user data is looked up among the live objects before the cast, so a body that outlived
    // its object gives null.
    return dynamic_cast<CPGameObject*>(FindLiveObject(body->GetUserData()));
}

float GetImpactTimer()
{
    return impactTimer;
}

void ResetCollisionState()
{
    impactTimer = 0.0f;
    // Without this, a first contact under the same serial as the last one would not move the
    // timer.
    impactSerialSeen = false;
}

void OnBodyCollision(const plat::physics::CollisionInfo& info)
{
    // However many contacts a frame brings, its time is added once. This comes before the material
    // checks, so contacts without a car move the timer too, while frames without contacts do not.
    if (!impactSerialSeen || impactSerial != FrameSerial)
    {
        impactSerialSeen = true;
        impactSerial = FrameSerial;
        impactTimer += FrameStep;
    }
    if (info.materialIdA != 1)
        return;
    CPGameObject* carA = ObjectOfBody(info.bodyA);
    if (carA == nullptr || CarOf(carA) == nullptr)
        return;
    if (info.materialIdB == 0)
    {
        CarAgainstWorld(*carA, info);
    }
    else if (info.materialIdB == 1)
    {
        CPGameObject* carB = ObjectOfBody(info.bodyB);
        if (carB != nullptr && CarOf(carB) != nullptr)
            CarAgainstCar(*carA, *carB, info);
    }
}

void SpawnSparks(const plat::Vector3& position, const plat::Vector3& direction, int32_t count)
{
    // The grant may be smaller than the request, down to 0; a negative count also becomes 0.
    count = CPEffectBudget::Take(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const float g = RandomFraction();
        const float f = RandomFraction();
        // a turns the spark anywhere around the vertical and b opens the spread up to 44 degrees.
        // The scatter is added to x and y only, so the height speed stays as given.
        const float a = static_cast<float>(plat::Random() % 360) * kDegrees;
        const float b = static_cast<float>(plat::Random() % 45) * kDegrees;
        const float r = 0.5f + 5.5f * RandomFraction();

        CPEmitterDesc spark;
        spark.name = "iskra";
        spark.position = position;
        spark.velocity = {direction.x + r * std::cos(a) * std::sin(b),
                          direction.y + r * std::sin(a) * std::sin(b), direction.z};
        // Gravity, plus a random share of the spark's own direction.
        spark.acceleration = {f * direction.x, f * direction.y, f * direction.z - 9.8f};
        spark.param1 = 0.01f + 0.02f * g;
        spark.param2 = 0.0f;
        spark.param3 = 1;
        spark.flag1 = 1;
        spark.flag2 = 1;
        EmitEffect(spark);
    }
}
