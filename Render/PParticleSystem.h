#pragma once

#include "Render/PEmitterDesc.h"
#include "Render/PEmitterTemplate.h"
#include "core/PDrawable.h"
#include "core/PProcess.h"

#include <string>
#include <vector>

class CPGameObject;

// The particle source of a game object (smoke, flames, snow): a process that emits one
// particle of each of its templates every interval, damages what it is told to, and
// after half its life gives its owner's tree the burnt look.
class CPParticleSystem : public IPProcess, public IPDrawable
{
  public:
    CPParticleSystem(CPGameObject* owner, const std::vector<std::string>& templateNames);

    int32_t GetByteSize() const override { return 68; }
    std::string GetTypeName() const override { return "CPParticleSystem"; }

    // Restarts the clock and the age, also when it answers false for a running system.
    bool Start() override;
    int32_t Update() override;
    int32_t GetStatus() const override { return 1; }
    CPRef Clone() const override;

    void SetInterval(float seconds) { emissionInterval = seconds; }
    void SetLifeTime(float seconds) { lifeTime = seconds; }
    void SetDamage(float amount, CPRef target);
    void Emit();

    // IPDrawable: the game object's side.
    void SetOwner(CPGameObject* value) override { owner = value; }
    CPRef CloneFor(CPGameObject* newOwner) const override;

    CPGameObject* GetOwner() const { return owner; }
    const std::vector<CPEmitterTemplate>& GetTemplates() const { return templates; }
    float GetAge() const { return age; }
    float GetClock() const { return emissionClock; }
    float GetInterval() const { return emissionInterval; }

  private:
    void SpawnParticle(const CPEmitterTemplate& t, bool first, CPEmitterDesc& out) const;

    std::vector<CPEmitterTemplate> templates;
    std::vector<std::string> templateNames;
    float emissionClock = 0.0f;
    float emissionInterval = 0.5f;
    float lifeTime = -1.0f;
    float age = 0.0f;
    float damageAmount = 0.0f;
    CPRef damageTarget;
    CPGameObject* owner = nullptr;
};
