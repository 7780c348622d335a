#pragma once

#include "core/PConfig.h"
#include "core/PObject.h"
#include "platform/gfx/Effect.h"

#include <array>
#include <string>
#include <unordered_map>

class CPEffect;

// The single cache of effects by their exact description, with the pool that "shared"
// effects are compiled into and the handles of the parameters they all share.
class CPEffectManager
{
  public:
    static constexpr size_t kSharedHandleCount = 8;
    static const std::array<const char*, kSharedHandleCount> kSharedNames;

    CPEffectManager();
    virtual ~CPEffectManager();
    CPEffectManager(const CPEffectManager&) = delete;
    CPEffectManager& operator=(const CPEffectManager&) = delete;

    // A counted CPEffect; a description that fails to load maps to "error.fx" from then on.
    CPRef GetEffect(const std::string& description);
    // Forgets every cache entry of the effect, and the shared effect when it is this one.
    void RemoveEffect(const CPEffect* effect);

    // The pool is the driver's; the manager holds a reference while it keeps it.
    void SetEffectPool(plat::EffectPool* pool);
    plat::EffectPool* GetEffectPool() const { return effectPool; }

    // The first shared effect to load provides the shared handles.
    void AdoptSharedEffect(const CPEffect* effect);
    const CPEffect* GetSharedEffect() const { return sharedEffect; }
    const std::array<plat::EffectHandle, kSharedHandleCount>& GetSharedHandles() const
    {
        return sharedHandles;
    }

    CPEffect* FindEffect(const std::string& description) const;
    const std::unordered_map<std::string, CPEffect*, CPKeyHash>& GetCache() const { return cache; }

  private:
    std::unordered_map<std::string, CPEffect*, CPKeyHash> cache;
    plat::EffectPool* effectPool = nullptr;
    const CPEffect* sharedEffect = nullptr;
    std::array<plat::EffectHandle, kSharedHandleCount> sharedHandles{};
};

// The single manager, or null while none exists.
CPEffectManager* GetEffectManager();
