/*
 * Routes emissions to registered emitter types by name and keeps templates and prototype systems
 * for lookup and cloning. AddEmitter converts a description into a particle record, finds the
 * type, puts it on the active list at its first emission and passes the record on. The list and
 * each type's inActiveList flag change together, and ResetAll clears both. Types must be
 * registered before emissions name them, since an emission with an unknown name is dropped.
 */
#include "Render/PParticleManager.h"

#include "Render/PParticleSystem.h"
#include "platform/gfx/math/Math.h"
#include "platform/random/Random.h"

#include <unordered_set>

namespace
{
CPParticleManager* particleManager = nullptr;

// Chained particles keep their look and motion; the value and callback stay with the head.
std::unique_ptr<CPEmitterDesc> CopyChain(const CPEmitterDesc* description)
{
    // Null ends the recursion, which goes one level deep per chained description. The result is a
    // separate chain, so the record does not depend on the caller's description staying alive.
    if (!description)
        return nullptr;
    auto copy = std::make_unique<CPEmitterDesc>();
    copy->name = description->name;
    copy->position = description->position;
    copy->velocity = description->velocity;
    copy->acceleration = description->acceleration;
    copy->param1 = description->param1;
    copy->param2 = description->param2;
    copy->param3 = description->param3;
    copy->flag1 = description->flag1;
    copy->flag2 = description->flag2;
    copy->next = CopyChain(description->next.get());
    return copy;
}
} // namespace

CPParticleManager* GetParticleManager()
{
    return particleManager;
}

void SetParticleManager(CPParticleManager* manager)
{
    // Only the pointer is stored. The manager's constructor and destructor leave it alone, so
    // setting and clearing it is up to the callers.
    particleManager = manager;
}

CPParticleManager::~CPParticleManager()
{
    // The set holds each object once, so a type registered under two names is deleted a single
    // time. The pointers are gathered first because clearing the containers below drops the
    // references they come from.
    std::unordered_set<IPObject*> owned;
    for (const auto& [name, type] : emitterTypes)
        owned.insert(type.Get());
    for (const CPRef& prototype : emitterPrototypes)
        owned.insert(prototype.Get());
    // The references go before the objects, so no container still refers to something already
    // deleted.
    activeEmitters.clear();
    emitterTypes.clear();
    emitterPrototypes.clear();
    for (IPObject* object : owned)
        delete object;
}

void CPParticleManager::AddEmitter(const CPEmitterDesc& description)
{
    CPParticleRecord record;
    record.position = description.position;
    record.velocity = description.velocity;
    record.acceleration = description.acceleration;
    record.param2 = description.param2;
    record.param1 = description.param1;
    record.param3 = description.param3;
    record.flag1 = description.flag1;
    // Picks a whole number of degrees and converts it to radians: 90 becomes about 1.571.
    record.spin = static_cast<float>(plat::Random() % 360) * plat::kPi / 180.0f;
    record.flag2 = description.flag2;
    record.next = CopyChain(description.next.get());
    record.value = description.value;
    record.onParticle = description.onParticle;
    record.callback = description.callback;

    IPParticleEmitter* type = FindEmitterType(description.name);
    if (!type)
        return;
    // The manager marks what it listed, so a type is listed once whatever it does itself.
    if (!type->inActiveList)
    {
        // The list needs the reference itself, while FindEmitterType gives only the interface
        // pointer, hence the second lookup. It cannot miss, because the same name was just found.
        activeEmitters.emplace_back(emitterTypes.find(description.name)->second);
        type->inActiveList = true;
    }
    type->AddParticle(record);
}

void CPParticleManager::ResetAll()
{
    for (const auto& [name, type] : emitterTypes)
        if (auto* emitter = dynamic_cast<IPParticleEmitter*>(type.Get()))
        {
            // The flag must fall along with the list: if it stayed true, the next emission would
            // not list the type again.
            emitter->Reset();
            emitter->inActiveList = false;
        }
    activeEmitters.clear();
}

void CPParticleManager::AddEmitterType(const std::string& name, CPRef type)
{
    // An object that is not a particle emitter is ignored and not taken over, so it stays the
    // caller's.
    if (!dynamic_cast<IPParticleEmitter*>(type.Get()))
        return;
    CPRef& entry = emitterTypes[name];
    // Registering the same object again under its name must not delete it. A new name starts with
    // an empty entry here.
    if (entry.Get() != type.Get())
        DeleteHeld(entry);
    entry = type;
}

void CPParticleManager::AddTemplate(const std::string& name,
                                    const CPEmitterTemplate& emitterTemplate)
{
    emitterTemplates[name] = emitterTemplate;
}

void CPParticleManager::AddEmitterPrototype(CPRef system)
{
    // Other kinds of object are dropped here, which lets CloneEmitter cast without checking.
    // Indices follow the order of the accepted calls.
    if (dynamic_cast<CPParticleSystem*>(system.Get()))
        emitterPrototypes.push_back(system);
}

const CPEmitterTemplate* CPParticleManager::FindTemplate(const std::string& name) const
{
    auto found = emitterTemplates.find(name);
    return found == emitterTemplates.end() ? nullptr : &found->second;
}

const CPEmitterTemplate* CPParticleManager::TemplateForCopy(const std::string& name)
{
    auto found = emitterTemplates.find(name);
    if (found == emitterTemplates.end())
        return nullptr;
    CPEmitterTemplate& kept = found->second;
    // The result is written back to the stored template, so later FindTemplate calls see the unit
    // direction too. The returned pointer refers to that stored entry, not to a copy.
    kept.direction = plat::Vec3Normalize(kept.direction);
    return &kept;
}

IPParticleEmitter* CPParticleManager::FindEmitterType(const std::string& name) const
{
    auto found = emitterTypes.find(name);
    return found == emitterTypes.end() ? nullptr
                                       : dynamic_cast<IPParticleEmitter*>(found->second.Get());
}

CPRef CPParticleManager::CloneEmitter(int32_t index) const
{
    // The negative test comes first, because converting -1 to size_t would give a huge number.
    if (index < 0 || static_cast<size_t>(index) >= emitterPrototypes.size())
        return CPRef();
    return emitterPrototypes[static_cast<size_t>(index)].As<CPParticleSystem>()->Clone();
}
