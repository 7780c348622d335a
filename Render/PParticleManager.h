#pragma once

#include "Render/PEmitterDesc.h"
#include "Render/PEmitterTemplate.h"
#include "core/PObject.h"

#include <string>
#include <unordered_map>
#include <vector>

// Owns the emitter types and templates, hands each emission to the type it names and
// keeps the types that hold live particles. Also holds the flame prototypes: particle
// systems that game objects copy when they start burning.
class CPParticleManager
{
  public:
    CPParticleManager() = default;
    ~CPParticleManager();
    CPParticleManager(const CPParticleManager&) = delete;
    CPParticleManager& operator=(const CPParticleManager&) = delete;

    // Builds the particle record and gives it to the type the description names; an
    // unknown type drops it. The description is not changed.
    void AddEmitter(const CPEmitterDesc& description);
    // Resets every type and empties the active list (a level stops).
    void ResetAll();

    // The manager owns what is registered here.
    void AddEmitterType(const std::string& name, CPRef type);
    void AddTemplate(const std::string& name, const CPEmitterTemplate& emitterTemplate);
    void AddEmitterPrototype(CPRef system);

    const CPEmitterTemplate* FindTemplate(const std::string& name) const;
    // The template of that name as a particle system copies it: its direction is
    // normalised here first, in the kept template too. Null when there is none.
    const CPEmitterTemplate* TemplateForCopy(const std::string& name);
    IPParticleEmitter* FindEmitterType(const std::string& name) const;
    const std::vector<CPRef>& GetActiveEmitters() const { return activeEmitters; }
    // A copy of the flame prototype at that index, or null for an index the table lacks.
    CPRef CloneEmitter(int32_t index) const;

  private:
    std::unordered_map<std::string, CPRef> emitterTypes;
    std::vector<CPRef> activeEmitters;
    std::unordered_map<std::string, CPEmitterTemplate> emitterTemplates;
    std::vector<CPRef> emitterPrototypes;
};

CPParticleManager* GetParticleManager();
void SetParticleManager(CPParticleManager* manager);
