/*
 * Keeps one effect per description and hands it out counted, loading on the first request. The
 * cache takes no reference of its own: an effect lives by its users, and its destructor calls
 * RemoveEffect to clear the entry. An effect loading as shared calls back into AdoptSharedEffect,
 * so the manager must exist before such a load.
 */
#include "Render/PEffectManager.h"

#include "Render/PEffect.h"

#include <memory>

namespace
{
CPEffectManager* currentEffectManager = nullptr;
}

// The order is that of sharedHandles: the handle at an index belongs to the name at the same
// index.
const std::array<const char*, CPEffectManager::kSharedHandleCount> CPEffectManager::kSharedNames = {
    "g_mViewInv",        "g_vLight",     "g_vLightColor", "g_mWorldViewProjection",
    "g_mViewProjection", "g_mWorldView", "g_vAmbient",    "g_vCameraPos"};

CPEffectManager* GetEffectManager()
{
    return currentEffectManager;
}

CPEffectManager::CPEffectManager()
{
    currentEffectManager = this;
}

CPEffectManager::~CPEffectManager()
{
    // Effects that outlive the manager find no manager and leave the cache alone.
    if (currentEffectManager == this)
        currentEffectManager = nullptr;
    if (effectPool)
        effectPool->Release();
}

void CPEffectManager::SetEffectPool(plat::EffectPool* pool)
{
    // The new reference is taken before the old one is dropped, so setting the same pool again
    // cannot free it in between.
    if (pool)
        pool->AddRef();
    if (effectPool)
        effectPool->Release();
    effectPool = pool;
}

CPRef CPEffectManager::GetEffect(const std::string& description)
{
    if (CPEffect* cached = FindEffect(description))
        return CPRef(cached);
    auto effect = std::make_unique<CPEffect>();
    if (!effect->Load(description))
    {
        effect = std::make_unique<CPEffect>();
        effect->Load("error.fx");
    }
    CPEffect* made = effect.release();
    cache[description] = made;
    return CPRef(made);
}

CPEffect* CPEffectManager::FindEffect(const std::string& description) const
{
    auto found = cache.find(description);
    return found == cache.end() ? nullptr : found->second;
}

void CPEffectManager::RemoveEffect(const CPEffect* effect)
{
    // Compares pointers because the key may differ from the effect's own description, as it does
    // for "error.fx".
    std::erase_if(cache, [effect](const auto& entry) { return entry.second == effect; });
    if (sharedEffect == effect)
    {
        // The handles belong to the effect; none may be used once it is gone.
        sharedEffect = nullptr;
        sharedHandles.fill(nullptr);
    }
}

void CPEffectManager::AdoptSharedEffect(const CPEffect* effect)
{
    if (sharedEffect || !effect || !effect->GetEffect())
        return;
    sharedEffect = effect;
    for (size_t i = 0; i < kSharedHandleCount; ++i)
        sharedHandles[i] = effect->GetEffect()->GetParameterByName(kSharedNames[i]);
}
