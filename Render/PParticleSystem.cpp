/*
 * Spends frame time in intervals and emits particles for each one. The constructor copies the
 * named templates from the particle manager; Update adds a frame step to the clock, and for each
 * interval used up it damages the target and the root of the owner's tree, where they exist, then
 * calls Emit. Emit has SpawnParticle fill a chain of records, one per template, and hands the
 * chain to the manager in one call.
 */
#include "Render/PParticleSystem.h"

#include "Render/PParticleManager.h"
#include "core/PGameObject.h"
#include "core/PGeometryUtil.h"
#include "core/PTime.h"
#include "platform/gfx/math/Math.h"
#include "platform/random/Random.h"

#include <cmath>
#include <cstdlib>

namespace
{
float Unit()
{
    return static_cast<float>(plat::Random()) / static_cast<float>(plat::randomMax);
}

float Degrees(int32_t degrees)
{
    return static_cast<float>(degrees) * plat::kPi / 180.0f;
}

// The turn that carries +z onto the unit direction d.
plat::Matrix TurnFromZ(const plat::Vector3& d)
{
    // The cross product of +z and d. It vanishes when d lies along z, which leaves no axis to turn
    // about.
    const plat::Vector3 axis{-d.y, d.x, 0.0f};
    if (plat::Vec3LengthSq(axis) > 0.0f)
        return plat::MatrixRotationAxis(axis, ClampedAcos(d.z));
    // Straight up needs no turn; straight down is half a turn about any level axis.
    return d.z < 0.0f ? plat::MatrixRotationX(plat::kPi) : plat::Matrix::Identity();
}

plat::Matrix WithoutTranslation(plat::Matrix m)
{
    m.m[3][0] = m.m[3][1] = m.m[3][2] = 0.0f;
    return m;
}
} // namespace

CPParticleSystem::CPParticleSystem(CPGameObject* systemOwner,
                                   const std::vector<std::string>& names)
    : templateNames(names), owner(systemOwner)
{
    CPParticleManager* manager = GetParticleManager();
    if (!manager)
        return;
    for (const std::string& name : names)
        if (const CPEmitterTemplate* found = manager->TemplateForCopy(name))
            templates.push_back(*found);
}

void CPParticleSystem::SetDamage(float amount, CPRef target)
{
    damageAmount = amount;
    damageTarget = target;
}

bool CPParticleSystem::Start()
{
    emissionClock = 0.0f;
    age = 0.0f;
    return IPProcess::Start();
}

CPRef CPParticleSystem::Clone() const
{
    auto* copy = new CPParticleSystem(owner, templateNames);
    copy->emissionInterval = emissionInterval;
    copy->lifeTime = lifeTime;
    copy->damageAmount = damageAmount;
    copy->damageTarget = damageTarget;
    // Replaces what the constructor looked up, so the clone emits from this system's templates
    // whatever the manager holds now. Clock and age are not copied and start at 0.
    copy->templates = templates;
    return copy;
}

CPRef CPParticleSystem::CloneFor(CPGameObject* newOwner) const
{
    CPRef copy = Clone();
    copy.As<CPParticleSystem>()->owner = newOwner;
    return copy;
}

int32_t CPParticleSystem::Update()
{
    const float oldClock = emissionClock;
    emissionClock += FrameStep;
    const bool beforeHalfLife = age < lifeTime * 0.5f;

    // An interval that is not a positive number would never use the clock up: such a
    // system emits once a step.
    const bool timed = std::isfinite(emissionInterval) && emissionInterval > 0.0f;
    const float interval = timed ? emissionInterval : 0.0f;
    while (timed ? emissionClock > interval : emissionClock > 0.0f)
    {
        if (auto* target = damageTarget.As<CPGameObject>())
        {
            const plat::Vector3 offset{Unit() - 0.5f, Unit() - 0.5f, Unit() - 0.5f};
            target->Damage(target->GetPosition(), offset, damageAmount, false, false);
        }
        emissionClock = timed ? emissionClock - interval : 0.0f;
        age += interval;
        if (owner)
            if (auto* root = owner->GetRootObject().As<CPGameObject>())
                root->Damage({}, {}, damageAmount, false, false);
        Emit();
        // A lifeTime of 0 or less sets no end. Stop does not leave the loop, so intervals still on
        // the clock emit as well.
        if (lifeTime > 0.0f && age > lifeTime)
            Stop();
    }

    if (beforeHalfLife && age >= lifeTime * 0.5f && owner)
        if (auto* root = owner->GetRootObject().As<CPGameObject>())
            root->PushContentLink();
    // The loop added whole intervals; this brings a timed system's age back to the time that
    // passed. With an interval of 0.5, an old clock of 0.4 and a step of 0.2, the loop adds 0.5
    // and leaves 0.1 on the clock; 0.1 - 0.4 takes back 0.3, so the age grows by 0.2.
    age += emissionClock - oldClock;
    return 0;
}

void CPParticleSystem::Emit()
{
    CPParticleManager* manager = GetParticleManager();
    if (templates.empty() || !manager)
        return;
    CPEmitterDesc head;
    CPEmitterDesc* record = &head;
    for (size_t i = 0; i < templates.size(); ++i)
    {
        if (i > 0)
        {
            record->next = std::make_unique<CPEmitterDesc>();
            record = record->next.get();
        }
        SpawnParticle(templates[i], i == 0, *record);
    }
    manager->AddEmitter(head);
}

void CPParticleSystem::SpawnParticle(const CPEmitterTemplate& t, bool first,
                                     CPEmitterDesc& out) const
{
    out.name = t.typeName;
    out.acceleration = t.acceleration;
    out.param1 = t.param1Source;
    out.param2 = t.param2Source;
    out.param3 = t.param3Source;
    out.flag1 = t.flag1Source;

    const plat::Vector3& h = t.box;
    // Each coordinate falls between -h and h: h.x = 3 and a draw of 0.25 give 1.5 - 3 = -1.5. The
    // owner's rotation does not turn this box.
    out.position = {Unit() * 2.0f * h.x - h.x, Unit() * 2.0f * h.y - h.y,
                    Unit() * 2.0f * h.z - h.z};
    const plat::Matrix world = owner ? owner->GetWorldMatrix() : plat::Matrix::Identity();
    if (first)
        out.position += plat::Vector3{world.m[3][0], world.m[3][1], world.m[3][2]};

    const float phi = Degrees(plat::Random() % 360);
    // A cone of 1 degree would give a modulo by 0: it emits straight, like a cone of 0.
    const int32_t halfCone = std::abs(t.coneAngle / 2);
    // The remainder stays below halfCone: a coneAngle of 30 gives 15, hence whole degrees from 0
    // to 14 off the axis.
    const int32_t r = plat::Random();
    const float theta = halfCone == 0 ? 0.0f : Degrees(r % halfCone);
    const plat::Vector3 v = plat::Vector3{std::sin(theta) * std::cos(phi),
                                          std::sin(theta) * std::sin(phi), std::cos(theta)} *
                            t.speed;
    // The template's direction applies first, in the owner's space, and the owner's rotation
    // second. The direction needs unit length, because TurnFromZ reads its z as a cosine.
    const plat::Vector3 turned = plat::Vec3TransformNormal(v, TurnFromZ(t.direction));
    out.velocity = plat::Vec3TransformNormal(turned, WithoutTranslation(world));
}
